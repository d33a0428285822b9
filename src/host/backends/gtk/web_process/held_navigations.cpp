// The program's web-process extension, loaded by WebKit into every content
// process of the web context. It reports the frames' origins
// (frame_documents.cpp) and stops the requests of held navigations
// (web_process_messages.h): the window names a held URL before it lets the
// navigation start; when that navigation's request is about to be sent, it is
// rewritten to a URL that fails at once, and the window hears whether the
// page's own frame made it, which the request's Sec-Fetch-Dest says.
#include <webkit2/webkit-web-extension.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "host/backends/gtk/web_process/frame_documents.h"
#include "host/backends/gtk/web_process_messages.h"

namespace {

using zun::host::gtk::forget_holds_message;
using zun::host::gtk::held_navigation_message;
using zun::host::gtk::held_request_uri;
using zun::host::gtk::hold_navigation_message;

// The held URLs of one page, in the order the window named them. The page's
// requests are looked at only while one is held: every request of the page
// comes through send-request, each bridge call too.
struct HeldUrls {
  std::vector<std::string> urls;
  gulong send_request_handler = 0;
};

constexpr const char* held_key = "zun-held-urls";

HeldUrls& held_of(WebKitWebPage* page) {
  return *static_cast<HeldUrls*>(g_object_get_data(G_OBJECT(page), held_key));
}

std::string_view header(WebKitURIRequest* request, const char* name) {
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  const char* value = headers ? soup_message_headers_get_one(headers, name) : nullptr;
  return value ? std::string_view(value) : std::string_view();
}

gboolean on_send_request(WebKitWebPage* page, WebKitURIRequest* request, WebKitURIResponse*, gpointer);

// Looks at the page's requests exactly while a URL is held.
void watch_requests_while_held(WebKitWebPage* page) {
  HeldUrls& held = held_of(page);
  if (!held.urls.empty() && !held.send_request_handler) {
    held.send_request_handler = g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), nullptr);
  } else if (held.urls.empty() && held.send_request_handler) {
    g_signal_handler_disconnect(page, held.send_request_handler);
    held.send_request_handler = 0;
  }
}

gboolean on_send_request(WebKitWebPage* page, WebKitURIRequest* request, WebKitURIResponse*, gpointer) {
  // Asking a request for its headers makes the engine copy them out and back
  // in, so the address is compared first.
  std::vector<std::string>& urls = held_of(page).urls;
  const char* uri = webkit_uri_request_get_uri(request);
  auto held = std::find(urls.begin(), urls.end(), std::string_view(uri ? uri : ""));
  if (held == urls.end()) return FALSE;
  // Only a navigation's own request: an image of the same address is not held.
  if (header(request, "Sec-Fetch-Mode") != "navigate") return FALSE;
  const bool top_level = header(request, "Sec-Fetch-Dest") == "document";
  webkit_web_page_send_message_to_view(
      page, webkit_user_message_new(held_navigation_message, g_variant_new("(sb)", held->c_str(), top_level)),
      nullptr, nullptr, nullptr);
  urls.erase(held);
  watch_requests_while_held(page);
  // Cancelling a top-level request would commit an empty page; a request that
  // fails keeps the page as it was, in the page and in a frame alike.
  webkit_uri_request_set_uri(request, held_request_uri);
  return FALSE;
}

// The window bounds the holds (it refuses a navigation it cannot hold) and
// says when they are moot, so this list is exactly the window's.
gboolean on_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  const std::string_view name = webkit_user_message_get_name(message);
  std::vector<std::string>& urls = held_of(page).urls;
  if (name == forget_holds_message) {
    urls.clear();
    watch_requests_while_held(page);
    return TRUE;
  }
  if (name != hold_navigation_message) return FALSE;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)) return TRUE;
  urls.emplace_back(g_variant_get_string(parameters, nullptr));
  watch_requests_while_held(page);
  return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_object_set_data_full(G_OBJECT(page), held_key, new HeldUrls, [](gpointer held) {
    delete static_cast<HeldUrls*>(held);
  });
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_message), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
  zun::host::gtk::report_frame_documents();
}
