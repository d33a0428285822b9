#include "host/backends/gtk/load_failure.h"

#include <webkit2/webkit2.h>

namespace zun::host::gtk {

// The network process passes GIO's and libsoup's errors through as they are;
// the engine's own domains say what it stopped or would not show.
LoadFailure load_failure_of(const GError& error) {
  if (error.domain == G_TLS_ERROR) return LoadFailure::Tls;
  if (error.domain == G_RESOLVER_ERROR || error.domain == SOUP_SESSION_ERROR) return LoadFailure::Network;
  if (error.domain == G_IO_ERROR)
    return error.code == G_IO_ERROR_CANCELLED ? LoadFailure::Cancelled : LoadFailure::Network;
  if (error.domain == WEBKIT_NETWORK_ERROR) {
    switch (error.code) {
      case WEBKIT_NETWORK_ERROR_CANCELLED: return LoadFailure::Cancelled;
      case WEBKIT_NETWORK_ERROR_TRANSPORT: return LoadFailure::Network;
      default: return LoadFailure::Other;
    }
  }
  // A policy decision, a download, or a media document that loads itself anew.
  if (error.domain == WEBKIT_POLICY_ERROR) return LoadFailure::Declined;
  if (error.domain == WEBKIT_PLUGIN_ERROR && error.code == WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD)
    return LoadFailure::Declined;
  return LoadFailure::Other;
}

}  // namespace zun::host::gtk
