/*
 * Performs a blocking HTTPS GET through libcurl functions looked up at run time. https_get loads
 * the library once, builds a Transfer on its own stack, hands it to curl as the write target, and
 * runs the request. on_data fills the body up to the byte limit and reports progress through the
 * options' callbacks. The Transfer's started flag makes on_start fire at most once: at the first
 * accepted chunk or, for an empty body, after a 2xx status.
 */
#include "host/facilities/updater/https_fetch.h"

#include <curl/curl.h>

#include <memory>

#include "host/facilities/updater/opened_library.h"

namespace zun::host {
namespace {

// libcurl is opened at the first fetch (opened_library.h).
struct Curl {
  CURLcode (*global_init)(long);
  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_perform)(CURL*);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  const char* (*easy_strerror)(CURLcode);
  void (*easy_cleanup)(CURL*);
};

// Never unloaded: curl's global state lives as long as the process.
Result<const Curl*> load_curl() {
  // A static local is initialised once even when threads race, and its result, failure included,
  // is kept for the life of the process, so a library that fails to load is not retried.
  static const Result<const Curl*> loaded = []() -> Result<const Curl*> {
    void* library = dlopen(ZUN_LIBCURL_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!library) return fail(std::string("the network library could not be loaded: ") + dlerror());
    static Curl curl;
    auto find = [library](auto*& function, const char* name) { return find_function(library, function, name); };
    if (!find(curl.global_init, "curl_global_init") || !find(curl.easy_init, "curl_easy_init") ||
        !find(curl.easy_setopt, "curl_easy_setopt") || !find(curl.easy_perform, "curl_easy_perform") ||
        !find(curl.easy_getinfo, "curl_easy_getinfo") || !find(curl.easy_strerror, "curl_easy_strerror") ||
        !find(curl.easy_cleanup, "curl_easy_cleanup"))
      return fail("the network library lacks a function the updater needs");
    if (curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return fail("the network library could not be started");
    return &curl;
  }();
  return loaded;
}

struct Transfer {
  const Curl* curl = nullptr;
  const FetchOptions* options = nullptr;
  CURL* handle = nullptr;
  std::string body;
  bool started = false;
  bool too_large = false;
};

void start_once(Transfer& transfer) {
  if (transfer.started) return;
  transfer.started = true;
  if (!transfer.options->on_start) return;
  // -1 stays when curl has no Content-Length, and on_start then gets nullopt.
  curl_off_t length = -1;
  transfer.curl->easy_getinfo(transfer.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  transfer.options->on_start(length >= 0 ? std::optional<std::size_t>(static_cast<std::size_t>(length))
                                         : std::nullopt);
}

std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  std::size_t length = size * count;
  // This check comes before start_once, so a first chunk already over the limit ends the transfer
  // without on_start. A body may reach max_bytes exactly: with a limit of 100 and 90 bytes held, a
  // 20-byte chunk gives 110 and is refused.
  if (transfer.body.size() + length > transfer.options->limits.max_bytes) {
    transfer.too_large = true;
    return 0;  // curl ends the transfer with a write error
  }
  start_once(transfer);
  transfer.body.append(data, length);
  if (transfer.options->on_chunk) transfer.options->on_chunk(length);
  return length;
}

// Both the first URL and every redirect must be https, at most 5 redirects are followed, and the
// certificate and host name are checked. The limit's seconds go to CURLOPT_TIMEOUT, where libcurl
// reads 0 as no limit. CURLOPT_MAXFILESIZE_LARGE lets curl refuse up front when the announced size
// is already too large.
void configure(CURL* handle, const std::string& url, const FetchOptions& options, Transfer& transfer) {
  auto* set = transfer.curl->easy_setopt;
  set(handle, CURLOPT_URL, url.c_str());
  set(handle, CURLOPT_PROTOCOLS_STR, "https");
  set(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  set(handle, CURLOPT_FOLLOWLOCATION, 1L);
  set(handle, CURLOPT_MAXREDIRS, 5L);
  set(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  set(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  if (options.ca_file) set(handle, CURLOPT_CAINFO, options.ca_file->c_str());
  set(handle, CURLOPT_CONNECTTIMEOUT, 15L);
  set(handle, CURLOPT_TIMEOUT, static_cast<long>(options.limits.total_time.count()));
  set(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.limits.max_bytes));
  set(handle, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for name look-ups
  set(handle, CURLOPT_USERAGENT, "tnw-zun-desktop updater");
  set(handle, CURLOPT_WRITEFUNCTION, on_data);
  set(handle, CURLOPT_WRITEDATA, &transfer);
}

}  // namespace

Result<std::string> https_get(const std::string& url, const FetchOptions& options) {
  auto loaded = load_curl();
  if (!loaded) return loaded.error();
  const Curl& curl = *loaded.value();
  std::unique_ptr<CURL, void (*)(CURL*)> handle(curl.easy_init(), curl.easy_cleanup);
  if (!handle) return fail("the network library could not be started");
  // The Transfer lives on this stack for the whole easy_perform, which the WRITEDATA pointer
  // needs.
  Transfer transfer{&curl, &options, handle.get(), {}, false, false};
  configure(handle.get(), url, options, transfer);

  CURLcode code = curl.easy_perform(handle.get());
  // This is checked before the curl code because refusing data in on_data surfaces as a write
  // error; too_large tells a size overrun apart from other failures.
  if (transfer.too_large || code == CURLE_FILESIZE_EXCEEDED)
    return fail("the answer is larger than " + std::to_string(options.limits.max_bytes) + " bytes");
  if (code != CURLE_OK) return fail(curl.easy_strerror(code));
  long status = 0;
  curl.easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299) return fail("the server answered HTTP " + std::to_string(status));
  start_once(transfer);  // an empty body still starts and ends
  return std::move(transfer.body);
}

}  // namespace zun::host
