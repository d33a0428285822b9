/*
 * Opens a URL with the desktop's default handler for its scheme and returns a Status that carries
 * GIO's launch error text on failure.
 */
#include "host/backends/gtk/opener.h"

#include <gio/gio.h>

namespace zun::host::gtk {

Status open_with_default_handler(const std::string& url) {
  // An embedded NUL would cut c_str() short, so such a URL is rejected instead of being checked in
  // truncated form.
  gchar* scheme = url.find('\0') == std::string::npos ? g_uri_parse_scheme(url.c_str()) : nullptr;
  if (!scheme) return fail("cannot open a link without a scheme");
  g_free(scheme);
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return success();
  std::string reason = error ? error->message : "unknown error";
  g_clear_error(&error);
  return fail("cannot open the link in the default browser: " + reason);
}

}  // namespace zun::host::gtk
