#pragma once
// Downloads of the web context, handed to the host: it names the file (or
// refuses the download) when the server's suggested name is known, and hears
// how each download ended.
#include <webkit2/webkit2.h>

#include "host/backends/gtk/web_context.h"

namespace zun::host::gtk {

void handle_downloads(WebKitWebContext* context, WebContextRoutes& routes);

}  // namespace zun::host::gtk
