// The names a plugin may take: the host answers page commands under its own
// facility words, so no plugin may stand in for one of them.
#include <gtest/gtest.h>

#include <string>

#include "host/core/app.h"

namespace zun::host {
namespace {

TEST(BuildPlugin, RefusesTheHostsReservedNamesAndTheEmptyName) {
  struct Case {
    std::string name;
    bool accepted;
  };
  for (const Case& c : {Case{"core", false}, Case{"app", false}, Case{"event", false}, Case{"window", false},
                        Case{"webview", false}, Case{"menu", false}, Case{"tray", false}, Case{"path", false},
                        Case{"image", false}, Case{"resources", false}, Case{"__channel", false}, Case{"", false},
                        // near misses and the facilities' own names
                        Case{"App", true}, Case{"apps", true}, Case{"core:app", true}, Case{"windows", true},
                        Case{"tray ", true}, Case{"_channel", true}, Case{"log", true}, Case{"deep-link", true},
                        Case{"tnw-navigation-guard", true}}) {
    Plugin plugin;
    plugin.name = c.name;
    auto built = build_plugin(std::move(plugin));
    EXPECT_EQ(built.ok(), c.accepted) << '"' << c.name << '"';
    if (built) EXPECT_EQ(built.value().name, c.name);
    else EXPECT_EQ(built.error().text, "plugin name " + c.name + " is reserved by the host");
  }
}

}  // namespace
}  // namespace zun::host
