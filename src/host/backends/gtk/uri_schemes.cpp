#include "host/backends/gtk/uri_schemes.h"

#include <libsoup/soup.h>

#include <memory>
#include <string_view>
#include <utility>

#include "host/backends/gtk/bridge_body.h"
#include "host/backends/gtk/gobject_ptr.h"

namespace zun::host::gtk {
namespace {

// ---- answers ----

GInputStream* stream_of(std::string_view bytes) {
  GBytes* copy = g_bytes_new(bytes.data(), bytes.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(copy);
  g_bytes_unref(copy);
  return stream;
}

void refuse(WebKitURISchemeRequest* request, const char* why) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, why);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// The bridge answers every call with the caller's own origin allowed, so that
// the page may read the answer; which caller may run what is the admission's
// matter, decided on that same origin.
void answer_bridge(WebKitURISchemeRequest* request, guint status, const std::string& origin, std::string_view json) {
  GObjectPtr<GInputStream> stream(stream_of(json));
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(json.size())));
  webkit_uri_scheme_response_set_status(response.get(), status, nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), "application/json");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", origin.empty() ? "null" : origin.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Runs a job on the UI thread: at once when there, else queued to it.
void on_ui_thread(std::function<void()> job) {
  auto* heap = new std::function<void()>(std::move(job));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// One bridge request waiting for its answer. WebKit needs every request
// finished, so one whose answer never comes is finished with an error.
class PendingCall {
 public:
  PendingCall(WebKitURISchemeRequest* request, std::string origin)
      : request_(GObjectPtr<WebKitURISchemeRequest>::share(request)), origin_(std::move(origin)) {}
  PendingCall(const PendingCall&) = delete;
  PendingCall& operator=(const PendingCall&) = delete;
  ~PendingCall() {
    if (!request_) return;
    // May run on any thread; WebKit is touched on the UI thread only.
    on_ui_thread([request = std::make_shared<GObjectPtr<WebKitURISchemeRequest>>(std::move(request_))] {
      refuse(request->get(), "the command was not answered");
    });
  }

  // UI thread only.
  void finish(bool ok, const std::string& json) {
    if (!request_) return;
    answer_bridge(request_.get(), ok ? 200 : 400, origin_, json);
    request_.reset();
  }

 private:
  GObjectPtr<WebKitURISchemeRequest> request_;
  std::string origin_;
};

// ---- requests ----

bool addressed_to_our_host(WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* scheme = webkit_uri_scheme_request_get_scheme(request);
  return uri && scheme && is_scheme_host_url(uri, scheme);
}

std::optional<std::string> command_of(WebKitURISchemeRequest* request) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (!path || path[0] != '/' || path[1] == '\0') return std::nullopt;
  char* decoded = g_uri_unescape_string(path + 1, nullptr);
  if (!decoded) return std::nullopt;  // an escaped NUL or a broken escape
  std::string command(decoded);
  g_free(decoded);
  return command;
}

// The Origin header is that of the frame that called, set by the engine.
std::string origin_of(WebKitURISchemeRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  return origin ? origin : "";
}

void handle_bridge(WebKitURISchemeRequest* request, gpointer data) {
  auto& routes = *static_cast<WebContextRoutes*>(data);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (!method || std::string_view(method) != "POST" || !addressed_to_our_host(request))
    return refuse(request, "not a command call");
  auto label = routes.label_of(webkit_uri_scheme_request_get_web_view(request));
  auto command = command_of(request);
  if (!label || !command) return refuse(request, "not a command call");

  std::string origin = origin_of(request);
  auto pending = std::make_shared<PendingCall>(request, origin);
  GObjectPtr<GInputStream> body(webkit_uri_scheme_request_get_http_body(request));
  IncomingCall call{*label, *command, read_command_body(body.get()), std::move(origin),
                    [pending](bool ok, std::string json) {
                      on_ui_thread([pending, ok, json = std::move(json)] { pending->finish(ok, json); });
                    }};
  routes.events->on_command(std::move(call));
}

void handle_local_page(WebKitURISchemeRequest* request, gpointer data) {
  auto& routes = *static_cast<WebContextRoutes*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (!path || !addressed_to_our_host(request)) return refuse(request, "not a built-in page");
  auto page = routes.events->on_local_page(path);
  if (!page) return refuse(request, "not a built-in page");
  GObjectPtr<GInputStream> stream(stream_of(page->bytes));
  webkit_uri_scheme_request_finish(request, stream.get(), static_cast<gint64>(page->bytes.size()),
                                   page->content_type.c_str());
}

}  // namespace

bool is_scheme_host_url(std::string_view uri, std::string_view scheme) {
  // WebKit hands over the URL as its parser serialized it, so the host is
  // compared as text: a port, user info or another spelling is another host.
  if (!uri.starts_with(scheme)) return false;
  uri.remove_prefix(scheme.size());
  if (!uri.starts_with("://")) return false;
  uri.remove_prefix(3);
  if (!uri.starts_with(scheme_host)) return false;
  uri.remove_prefix(std::string_view(scheme_host).size());
  return uri.empty() || uri.front() == '/' || uri.front() == '?' || uri.front() == '#';
}

void register_uri_schemes(WebKitWebContext* context, WebContextRoutes& routes) {
  webkit_web_context_register_uri_scheme(context, local_page_scheme, handle_local_page, &routes, nullptr);
  webkit_web_context_register_uri_scheme(context, bridge_scheme, handle_bridge, &routes, nullptr);

  // Secure, so that service pages over https may call the bridge without
  // mixed-content blocking; CORS-enabled, so that fetch works and carries the
  // caller's Origin.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  for (const char* scheme : {local_page_scheme, bridge_scheme}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }
}

}  // namespace zun::host::gtk
