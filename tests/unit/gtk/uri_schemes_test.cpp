// The built-in pages and the bridge answer on their scheme's localhost only,
// judged on the URL as WebKit serialized it.
#include <gtest/gtest.h>

#include "host/backends/gtk/uri_schemes.h"

namespace zun::host::gtk {
namespace {

TEST(UriSchemes, AnswerOnTheirOwnLocalhostOnly) {
  struct Case {
    const char* uri;
    bool ours;
  };
  const Case cases[] = {
      {"zun-ipc://localhost/desktop_ready", true},
      {"zun-ipc://localhost/", true},
      {"zun-ipc://localhost", true},
      {"zun-ipc://localhost?x", true},
      {"zun-ipc://localhost#x", true},
      {"zun-ipc://localhost.evil/desktop_ready", false},
      {"zun-ipc://localhostx/", false},
      {"zun-ipc://localhost:80/desktop_ready", false},
      {"zun-ipc://user@localhost/desktop_ready", false},
      {"zun-ipc://LOCALHOST/desktop_ready", false},
      {"zun-ipc://evil/localhost/", false},
      {"zun-ipc:/localhost/", false},
      {"zun-ipcx://localhost/", false},
      {"zun-local://localhost/desktop_ready", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_scheme_host_url(c.uri, bridge_scheme), c.ours) << c.uri;
  EXPECT_TRUE(is_scheme_host_url("zun-local://localhost/offline/index.html", local_page_scheme));
}

}  // namespace
}  // namespace zun::host::gtk
