#pragma once
// The two URI schemes the GTK backend registers on its web context: the
// built-in pages (WebKit refuses handlers for http, so they get a scheme of
// their own) and the command bridge, reached by fetch from the page script.
#include <webkit2/webkit2.h>

#include <string_view>

#include "host/backends/gtk/web_context.h"

namespace zun::host::gtk {

inline constexpr const char* local_page_scheme = "zun-local";
inline constexpr const char* bridge_scheme = "zun-ipc";
// Both schemes answer on this host only.
inline constexpr const char* scheme_host = "localhost";

// Whether a request's URL, as WebKit serialized it, is on `scheme`://localhost.
bool is_scheme_host_url(std::string_view uri, std::string_view scheme);

void register_uri_schemes(WebKitWebContext* context, WebContextRoutes& routes);

}  // namespace zun::host::gtk
