#include "host/facilities/updater/https_fetch.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace zun::host {
namespace {

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

struct Transfer {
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
  curl_off_t length = -1;
  curl_easy_getinfo(transfer.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  transfer.options->on_start(length >= 0 ? std::optional<std::size_t>(static_cast<std::size_t>(length))
                                         : std::nullopt);
}

std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  std::size_t length = size * count;
  if (transfer.body.size() + length > transfer.options->limits.max_bytes) {
    transfer.too_large = true;
    return 0;  // curl ends the transfer with a write error
  }
  start_once(transfer);
  transfer.body.append(data, length);
  if (transfer.options->on_chunk) transfer.options->on_chunk(length);
  return length;
}

void configure(CURL* handle, const std::string& url, const FetchOptions& options, Transfer& transfer) {
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  if (options.ca_file) curl_easy_setopt(handle, CURLOPT_CAINFO, options.ca_file->c_str());
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 15L);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, static_cast<long>(options.limits.total_time.count()));
  curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.limits.max_bytes));
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for name look-ups
  curl_easy_setopt(handle, CURLOPT_USERAGENT, "tnw-zun-desktop updater");
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_data);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
}

}  // namespace

Result<std::string> https_get(const std::string& url, const FetchOptions& options) {
  static std::once_flag global_init;
  std::call_once(global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  CurlHandle handle(curl_easy_init());
  if (!handle) return fail("the network library could not be started");
  Transfer transfer{&options, handle.get(), {}, false, false};
  configure(handle.get(), url, options, transfer);

  CURLcode code = curl_easy_perform(handle.get());
  if (transfer.too_large || code == CURLE_FILESIZE_EXCEEDED)
    return fail("the answer is larger than " + std::to_string(options.limits.max_bytes) + " bytes");
  if (code != CURLE_OK) return fail(curl_easy_strerror(code));
  long status = 0;
  curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299) return fail("the server answered HTTP " + std::to_string(status));
  start_once(transfer);  // an empty body still starts and ends
  return std::move(transfer.body);
}

}  // namespace zun::host
