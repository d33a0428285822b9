#pragma once
// Downloads of the web context, handed to the host: it names the file (or
// refuses the download) when the server's suggested name is known, and hears
// how each download ended.
#include <functional>
#include <optional>
#include <string>

#include <webkit2/webkit2.h>

#include "host/core/backend.h"

namespace zun::host::gtk {

struct DownloadRoutes {
  BackendEvents* events = nullptr;
  // The label of a web view of ours, or nullopt for one we do not know.
  std::function<std::optional<std::string>(WebKitWebView*)> label_of;
};

// `routes` must outlive the web context.
void handle_downloads(WebKitWebContext* context, DownloadRoutes& routes);

}  // namespace zun::host::gtk
