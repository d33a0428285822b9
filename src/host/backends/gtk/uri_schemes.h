#pragma once
// The two URI schemes the GTK backend registers on its web context: the
// built-in pages (WebKit refuses handlers for http, so they get a scheme of
// their own) and the command bridge, reached by fetch from the page script.
#include <functional>
#include <optional>
#include <string>

#include <webkit2/webkit2.h>

#include "host/core/backend.h"

namespace zun::host::gtk {

inline constexpr const char* local_page_scheme = "zun-local";
inline constexpr const char* bridge_scheme = "zun-ipc";
// Both schemes answer on this host only.
inline constexpr const char* scheme_host = "localhost";

// What the handlers reach in the backend; it must outlive the web context.
struct SchemeRoutes {
  BackendEvents* events = nullptr;
  // The label of a web view of ours, or nullopt for one we do not know.
  std::function<std::optional<std::string>(WebKitWebView*)> label_of;
};

void register_uri_schemes(WebKitWebContext* context, SchemeRoutes& routes);

}  // namespace zun::host::gtk
