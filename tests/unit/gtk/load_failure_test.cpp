// The engine's load errors as the host's kinds: those of the connection, those
// the engine or the program stopped, and the rest.
#include "host/backends/gtk/load_failure.h"

#include <webkit2/webkit2.h>

#include <gtest/gtest.h>

namespace zun::host::gtk {
namespace {

// Each row pairs a GError domain and code from GLib, libsoup or WebKit with the LoadFailure kind
// that load_failure_of must give for it.
TEST(LoadFailureOf, NamesWhatTheEngineReports) {
  struct Case {
    GQuark domain;
    int code;
    LoadFailure kind;
  };
  // The rows sort connection errors (resolver, socket, timeout, proxy, soup parsing, WebKit
  // transport) into Network and the two TLS codes into Tls. Both cancellation codes give
  // Cancelled, and policy and plugin codes that end a load without a network fault give Declined.
  // The last row uses a domain quark made up for this test, which must fall through to Other.
  for (const Case& c : {
           Case{G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, LoadFailure::Network},
           Case{G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, LoadFailure::Network},
           Case{G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED, LoadFailure::Network},
           Case{G_IO_ERROR, G_IO_ERROR_TIMED_OUT, LoadFailure::Network},
           Case{G_IO_ERROR, G_IO_ERROR_PROXY_FAILED, LoadFailure::Network},
           Case{G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, LoadFailure::Network},
           Case{SOUP_SESSION_ERROR, SOUP_SESSION_ERROR_PARSING, LoadFailure::Network},
           Case{WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_TRANSPORT, LoadFailure::Network},
           Case{G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, LoadFailure::Tls},
           Case{G_TLS_ERROR, G_TLS_ERROR_NOT_TLS, LoadFailure::Tls},
           Case{G_IO_ERROR, G_IO_ERROR_CANCELLED, LoadFailure::Cancelled},
           Case{WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, LoadFailure::Cancelled},
           Case{WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE,
                LoadFailure::Declined},  // a download, or a response the window would not take
           Case{WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_MIME_TYPE, LoadFailure::Declined},
           Case{WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD, LoadFailure::Declined},
           Case{WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FAILED, LoadFailure::Other},
           Case{WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL, LoadFailure::Other},
           Case{WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_FAILED, LoadFailure::Other},
           Case{g_quark_from_static_string("zun-unknown-error"), 1, LoadFailure::Other},
       }) {
    // The GError lives on the stack with an empty message in every row, so the expected kind rests
    // on domain and code alone. The const_cast is needed only because GError's message field is a
    // non-const gchar*.
    GError error{c.domain, c.code, const_cast<gchar*>("")};
    // On a mismatch, the domain's registered name and the numeric code are printed, so the failing
    // row can be found.
    EXPECT_EQ(load_failure_of(error), c.kind) << g_quark_to_string(c.domain) << " " << c.code;
  }
}

}  // namespace
}  // namespace zun::host::gtk
