#include "host/backends/gtk/dbus_menu.h"

#include <gtest/gtest.h>

namespace zun::host::gtk {
namespace {

// Item 2 is disabled and its text has an underscore, which dbusmenu would take for a mnemonic.
const DbusMenu menu({{"open", "Open Lumeno", true}, {"log", "Show log_file", false}, {"quit", "Quit Lumeno", true}});

struct Call {
  std::string reply;  // printed with its types, or "error"
  std::string type;   // the reply's type, as the interface declares it
  std::vector<std::string> clicked;
};

Call call(const char* method, GVariant* parameters) {
  g_variant_ref_sink(parameters);
  DbusMenu::Answer answer = menu.answer(method, parameters);
  g_variant_unref(parameters);
  if (!answer.reply) {
    EXPECT_FALSE(answer.error.empty()) << method;
    return {"error", "", answer.clicked};
  }
  g_variant_ref_sink(answer.reply);
  gchar* printed = g_variant_print(answer.reply, TRUE);
  Call result{printed, g_variant_get_type_string(answer.reply), answer.clicked};
  g_free(printed);
  g_variant_unref(answer.reply);
  return result;
}

GVariant* names(std::initializer_list<const char*> wanted) {
  std::vector<const char*> list(wanted);
  return g_variant_new_strv(list.data(), static_cast<gssize>(list.size()));
}

TEST(DbusMenu, LayoutHasTheItemsInOrderWithTheirNonDefaultProperties) {
  const std::string open = "<(1, {'label': <'Open Lumeno'>}, @av [])>";
  const std::string log = "<(2, {'label': <'Show log__file'>, 'enabled': <false>}, @av [])>";
  const std::string quit = "<(3, {'label': <'Quit Lumeno'>}, @av [])>";
  const std::string root = "(0, {'children-display': <'submenu'>}, ";
  struct Case {
    gint32 parent, depth;
    GVariant* names;
    std::string reply;
  };
  for (const Case& c : std::initializer_list<Case>{
           {0, -1, names({}), "(uint32 1, " + root + "[" + open + ", " + log + ", " + quit + "]))"},
           {0, 0, names({}), "(uint32 1, " + root + "@av []))"},
           {0, 1, names({"label"}),
            "(uint32 1, (0, @a{sv} {}, [<(1, {'label': <'Open Lumeno'>}, @av [])>, "
            "<(2, {'label': <'Show log__file'>}, @av [])>, <(3, {'label': <'Quit Lumeno'>}, @av [])>]))"},
           {2, -1, names({"enabled", "visible"}), "(uint32 1, (2, {'enabled': <false>}, @av []))"},
           {4, -1, names({}), "error"},
           {-1, -1, names({}), "error"},
       }) {
    Call got = call("GetLayout", g_variant_new("(ii@as)", c.parent, c.depth, c.names));
    EXPECT_EQ(got.reply, c.reply) << c.parent << " " << c.depth;
    EXPECT_EQ(got.type, c.reply == "error" ? "" : "(u(ia{sv}av))");
  }
}

TEST(DbusMenu, PropertyQueriesAnswerForKnownItemsOnly) {
  struct Case {
    const char* method;
    GVariant* parameters;
    std::string reply, type;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"GetGroupProperties", g_variant_new("(@ai@as)", g_variant_new_parsed("[3, 7, 2]"), names({"label"})),
            "([(3, {'label': <'Quit Lumeno'>}), (2, {'label': <'Show log__file'>})],)", "(a(ia{sv}))"},
           {"GetProperty", g_variant_new("(is)", 2, "enabled"), "(<false>,)", "(v)"},
           {"GetProperty", g_variant_new("(is)", 1, "enabled"), "error", ""},  // a default: not held
           {"GetProperty", g_variant_new("(is)", 5, "label"), "error", ""},
           {"AboutToShow", g_variant_new("(i)", 0), "(false,)", "(b)"},
           {"AboutToShow", g_variant_new("(i)", 9), "error", ""},
           {"AboutToShowGroup", g_variant_new_parsed("([0, 9, 3],)"), "(@ai [], [9])", "(aiai)"},
       }) {
    Call got = call(c.method, c.parameters);
    EXPECT_EQ(got.reply, c.reply) << c.method;
    EXPECT_EQ(got.type, c.type) << c.method;
  }
}

TEST(DbusMenu, OnlyClicksOnEnabledItemsActivateThem) {
  struct Case {
    const char* method;
    GVariant* parameters;
    std::string reply;
    std::vector<std::string> clicked;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"Event", g_variant_new_parsed("(3, 'clicked', <''>, uint32 0)"), "()", {"quit"}},
           {"Event", g_variant_new_parsed("(2, 'clicked', <''>, uint32 0)"), "()", {}},
           {"Event", g_variant_new_parsed("(1, 'hovered', <''>, uint32 0)"), "()", {}},
           {"Event", g_variant_new_parsed("(0, 'clicked', <''>, uint32 0)"), "()", {}},
           {"Event", g_variant_new_parsed("(4, 'clicked', <''>, uint32 0)"), "error", {}},
           {"EventGroup", g_variant_new_parsed("([(1, 'clicked', <''>, uint32 0), (8, 'clicked', <''>, uint32 0),"
                                               " (3, 'clicked', <0>, uint32 5)],)"),
            "([8],)", {"open", "quit"}},
           {"EventGroup", g_variant_new_parsed("([(8, 'clicked', <''>, uint32 0)],)"), "error", {}},
           {"EventGroup", g_variant_new_parsed("(@a(isvu) [],)"), "(@ai [],)", {}},
       }) {
    Call got = call(c.method, c.parameters);
    EXPECT_EQ(got.reply, c.reply) << c.method << " " << c.reply;
    EXPECT_EQ(got.clicked, c.clicked) << c.method << " " << c.reply;
    EXPECT_EQ(got.type, c.reply == "error" ? "" : std::string(c.method) == "Event" ? "()" : "(ai)");
  }
}

}  // namespace
}  // namespace zun::host::gtk
