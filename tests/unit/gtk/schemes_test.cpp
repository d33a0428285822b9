/*
 * Tests how the program makes itself the handler of its link schemes. It writes a desktop entry
 * and quotes its Exec line, merges default handlers into mimeapps.list, and registers with XDG
 * variables pointed into a temporary folder. The text functions are checked against tables of
 * expected output. GIO then confirms the result: in-process it launches the written entry, and a
 * separate gio process names the default handler. ScopedEnv puts each changed variable back when
 * its test ends.
 */
#include "host/backends/gtk/schemes.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "../../support/temp_folder.h"
#include "scoped_env.h"

namespace zun::host::gtk {
namespace {

using testing::ScopedEnv;
using zun::test::TempFolder;

// This order is kept in the MimeType line and in the keys a merge appends (tnwzun before zun in
// the empty-file row).
const std::vector<std::string> schemes{"tnwzun", "zun"};

TEST(DesktopEntry, IsAMenuEntryThatHandlesBothSchemesWithTheLinkAsTheOneArgument) {
  // The entry's fields are id, display name, program path and schemes. The id also serves as Icon
  // and StartupWMClass, and Exec ends in %u so the launcher passes one link as a single argument.
  EXPECT_EQ(desktop_entry_text({"com.tarnwelldata.zun", "Tarnwell Zun", "/opt/zun/tnw-zun-desktop", schemes}),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Tarnwell Zun\n"
            "GenericName=Team Workspace\n"
            "Comment=Use the Lumeno web service in a window of its own\n"
            "Keywords=Lumeno;chat;messages;tickets;work;notifications;\n"
            "Icon=com.tarnwelldata.zun\n"
            "Exec=/opt/zun/tnw-zun-desktop %u\n"
            "Terminal=false\n"
            "Categories=Network;Chat;\n"
            "MimeType=x-scheme-handler/tnwzun;x-scheme-handler/zun;\n"
            "StartupWMClass=com.tarnwelldata.zun\n");
}

// Each row passes through two steps. quote_exec_argument quotes by the Exec key's rules: quotes
// only when a reserved character appears, a backslash before ", $, ` and \, and %% for %.
// escape_desktop_value then doubles every backslash again, as desktop string values need. For
// example, /a"b becomes "/a\"b" and then "/a\\"b".
TEST(DesktopEntry, ExecQuotingTable) {
  struct Case { const char* path; const char* exec_value; };
  const Case cases[] = {
      {"/opt/zun-1.2/p_x+y", "/opt/zun-1.2/p_x+y"},  // nothing reserved: no quotes
      {"/a b/p", "\"/a b/p\""},
      {"/a\"b", "\"/a\\\\\"b\""},      // \" in the argument, its backslash escaped as a string value
      {"/a$b`c", "\"/a\\\\$b\\\\`c\""},
      {"/a\\b", "\"/a\\\\\\\\b\""},     // \\ in the argument, each escaped again
      {"/a%ub", "/a%%ub"},              // no field code
      {"/a b%u", "\"/a b%%u\""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(escape_desktop_value(quote_exec_argument(c.path)), c.exec_value) << c.path;
}

// GIO itself launches the entry: the program gets exactly the link, however odd its path.
TEST(DesktopEntry, GioLaunchesTheProgramWithTheLinkAsItsOnlyArgument) {
  TempFolder folder;
  // ('%' is left out: GLib looks the program up before it undoes "%%".)
  std::filesystem::path odd = folder.path() / "dir with \"quotes\" $HOME `x` \\ back";
  std::filesystem::create_directories(odd);
  std::filesystem::path program = odd / "record.sh";
  std::filesystem::path record = folder.path() / "args.txt";
  {
    std::ofstream script(program);
    // The script prints each argument as <arg> into a .tmp file and renames it afterwards. That
    // way, the wait below sees the record only once it is complete.
    script << "#!/bin/sh\nfor a in \"$@\"; do printf '<%s>' \"$a\"; done > '" << record.string() << ".tmp'\nmv '"
           << record.string() << ".tmp' '" << record.string() << "'\n";
  }
  ::chmod(program.c_str(), 0755);
  std::filesystem::path entry = folder.path() / "zun-test.desktop";
  std::ofstream(entry) << desktop_entry_text({"zun-test", "Zun test", program, schemes});

  GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entry.c_str());
  ASSERT_NE(info, nullptr);
  // A link with a query string and an escaped space; it must reach the program as one argument,
  // byte for byte.
  GList* uris = g_list_append(nullptr, const_cast<char*>("zun://open/activity?id=1&x=%20y"));
  GError* error = nullptr;
  // The launch only spawns the script, which runs on its own, so the record is polled for below.
  EXPECT_TRUE(g_app_info_launch_uris(G_APP_INFO(info), uris, nullptr, &error)) << (error ? error->message : "");
  g_clear_error(&error);
  g_list_free(uris);
  g_object_unref(info);
  // Polls for at most 500 × 10 ms, five seconds, before reading the record.
  for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(zun::test::read_file(record), "<zun://open/activity?id=1&x=%20y>");
}

// Every row is merged twice, and the second merge must change nothing. The rows show the rules:
// our entry goes first in an existing key and is not repeated, other handlers and groups stay, and
// missing keys are appended to [Default Applications]. That group is created when absent, and a
// repeated key keeps only its first value, with the spaces around "=" dropped.
TEST(MimeApps, MergeTable) {
  struct Case { const char* name; const char* before; const char* after; };
  const Case cases[] = {
      {"empty file", "",
       "[Default Applications]\nx-scheme-handler/tnwzun=me.desktop;\nx-scheme-handler/zun=me.desktop;\n"},
      {"other entries and groups kept, ours put first",
       "[Added Associations]\nx-scheme-handler/zun=other.desktop;\n\n[Default Applications]\n"
       "text/html=firefox.desktop;\nx-scheme-handler/zun=other.desktop;me.desktop;\n\n[Removed Associations]\n",
       "[Added Associations]\nx-scheme-handler/zun=other.desktop;\n\n[Default Applications]\n"
       "text/html=firefox.desktop;\nx-scheme-handler/zun=me.desktop;other.desktop;\n"
       "x-scheme-handler/tnwzun=me.desktop;\n\n[Removed Associations]\n"},
      {"no defaults group yet, no final newline", "[Added Associations]\ntext/plain=gedit.desktop;",
       "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n"
       "x-scheme-handler/tnwzun=me.desktop;\nx-scheme-handler/zun=me.desktop;\n"},
      {"a repeated key of ours is dropped",
       "[Default Applications]\nx-scheme-handler/zun = a.desktop\nx-scheme-handler/zun=b.desktop;\n",
       "[Default Applications]\nx-scheme-handler/zun=me.desktop;a.desktop;\nx-scheme-handler/tnwzun=me.desktop;\n"},
  };
  for (const Case& c : cases) {
    std::string merged = merge_default_handlers(c.before, "me.desktop", schemes);
    EXPECT_EQ(merged, c.after) << c.name;
    EXPECT_EQ(merge_default_handlers(merged, "me.desktop", schemes), merged) << c.name << ": not idempotent";
  }
}

// XDG_DATA_DIRS points at a folder that does not exist, so no system-wide copy of the entry can be
// found. XDG_CONFIG_HOME gets a mimeapps.list with an unrelated default that must survive
// registration.
TEST(SchemeRegistration, WritesTheEntryAndMakesItTheDefaultHandlerForGio) {
  TempFolder folder;
  ScopedEnv data("XDG_DATA_HOME", (folder.path() / "data").c_str());
  ScopedEnv config("XDG_CONFIG_HOME", (folder.path() / "config").c_str());
  ScopedEnv dirs("XDG_DATA_DIRS", (folder.path() / "none").c_str());
  std::filesystem::create_directories(folder.path() / "config");
  std::ofstream(folder.path() / "config" / "mimeapps.list") << "[Default Applications]\ntext/html=web.desktop;\n";

  ASSERT_TRUE(register_desktop_entry({"com.example.zuntest", "Zun test", "/bin/true", schemes}));
  std::filesystem::path entry = folder.path() / "data" / "applications" / "com.example.zuntest.desktop";
  // The second registration with identical fields must leave the file's modification time as it
  // was.
  const auto first_write = std::filesystem::last_write_time(entry);
  ASSERT_TRUE(register_desktop_entry({"com.example.zuntest", "Zun test", "/bin/true", schemes}));
  EXPECT_EQ(std::filesystem::last_write_time(entry), first_write) << "an unchanged entry is not rewritten";
  EXPECT_NE(zun::test::read_file(folder.path() / "config" / "mimeapps.list").find("text/html=web.desktop;"), std::string::npos);

  // A fresh process asks GIO, as the desktop would (GLib keeps the XDG folders
  // it saw first for the life of a process).
  for (const char* type : {"x-scheme-handler/zun", "x-scheme-handler/tnwzun"}) {
    // The gio command's first output line reports the default application for the type, and it
    // must name our entry for both schemes.
    const char* argv[] = {"gio", "mime", type, nullptr};
    gchar* out = nullptr;
    GError* error = nullptr;
    // A null envp passes on this process's environment, XDG variables included, and
    // G_SPAWN_SEARCH_PATH finds gio on PATH.
    ASSERT_TRUE(g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                             &out, nullptr, nullptr, &error))
        << (error ? error->message : "");
    std::string answer = out ? out : "";
    g_free(out);
    std::string first_line = answer.substr(0, answer.find('\n'));
    EXPECT_NE(first_line.find("Default application"), std::string::npos) << answer;
    EXPECT_NE(first_line.find("com.example.zuntest.desktop"), std::string::npos) << answer;
  }
}

// Run from where it was installed, the program leaves the user's folder
// without a copy of its entry, so removing the package leaves nothing behind;
// a copy run from elsewhere registers itself as before.
TEST(SchemeRegistration, TheInstalledProgramKeepsNoPerUserCopyOfItsEntry) {
  TempFolder folder;
  const std::filesystem::path system = folder.path() / "system";
  ScopedEnv data("XDG_DATA_HOME", (folder.path() / "data").c_str());
  ScopedEnv config("XDG_CONFIG_HOME", (folder.path() / "config").c_str());
  // The search path holds a relative entry and a missing folder before the system folder, where
  // the installed entry is written.
  ScopedEnv dirs("XDG_DATA_DIRS", ("relative:" + (folder.path() / "other").string() + ":" + system.string()).c_str());
  const DesktopEntry installed{"com.example.zuntest", "Zun test", "/usr/bin/zun-test", schemes};
  std::filesystem::create_directories(system / "applications");
  std::ofstream(system / "applications" / "com.example.zuntest.desktop") << desktop_entry_text(installed);
  const std::filesystem::path user_copy = folder.path() / "data" / "applications" / "com.example.zuntest.desktop";
  const std::string mimeapps_line = "x-scheme-handler/zun=com.example.zuntest.desktop;";

  struct Case {
    const char* what;
    std::string user_copy;  // empty: none
    bool kept;
  };
  // Older entry text with fewer keys but the same MimeType line; it counts as the program's own
  // copy and is removed.
  const std::string earlier_version = "[Desktop Entry]\nType=Application\nName=Zun test\nExec=/usr/bin/zun-test %u\n"
                                      "MimeType=x-scheme-handler/tnwzun;x-scheme-handler/zun;\n";
  // Only a user file that claims none of the schemes is kept as it is. Every other copy is
  // removed, including one naming another program path, and the installed entry becomes the
  // handler.
  const Case cases[] = {
      {"no copy", "", false},
      {"a copy identical to the installed entry", desktop_entry_text(installed), false},
      {"an earlier version's copy", earlier_version, false},
      {"another copy's registration", desktop_entry_text({"com.example.zuntest", "Zun test", "/home/u/zun", schemes}),
       false},
      {"a file of the user's that handles no link", "[Desktop Entry]\nType=Application\nName=Mine\nExec=mine\n", true},
  };
  for (const Case& c : cases) {
    // Each row starts with no user data folder, so an earlier row's copy cannot carry over.
    std::filesystem::remove_all(folder.path() / "data");
    if (!c.user_copy.empty()) {
      std::filesystem::create_directories(user_copy.parent_path());
      std::ofstream(user_copy) << c.user_copy;
    }
    ASSERT_TRUE(register_desktop_entry(installed)) << c.what;
    EXPECT_EQ(std::filesystem::exists(user_copy), c.kept) << c.what;
    if (c.kept) {
      EXPECT_EQ(zun::test::read_file(user_copy), c.user_copy) << c.what;
    }
    // Whatever the row, mimeapps.list must name the installed id as the default for zun.
    EXPECT_NE(zun::test::read_file(folder.path() / "config" / "mimeapps.list").find(mimeapps_line), std::string::npos)
        << c.what << ": the installed entry is the default handler";
  }

  // The same program from another place: its own entry, as before.
  const DesktopEntry elsewhere{"com.example.zuntest", "Zun test", "/home/u/build/zun-test", schemes};
  // A program path that differs from the installed entry gets its own user copy, written in full.
  ASSERT_TRUE(register_desktop_entry(elsewhere));
  EXPECT_EQ(zun::test::read_file(user_copy), desktop_entry_text(elsewhere));
}

TEST(SchemeRegistration, RefusesSchemesThatCouldBreakTheFiles) {
  // The rows refuse an empty scheme, an uppercase letter, a list separator, a newline that would
  // inject a key, a leading digit and a space. The accepted ones are a lowercase letter followed
  // by letters, digits, "+", "." or "-".
  for (const char* bad : {"", "Zun", "zun;evil", "zun\nExec=x", "1zun", "zu n"})
    EXPECT_FALSE(is_registrable_scheme(bad)) << bad;
  for (const char* good : {"zun", "tnwzun", "web+zun", "a.b-c1"}) EXPECT_TRUE(is_registrable_scheme(good)) << good;
  TempFolder folder;
  ScopedEnv data("XDG_DATA_HOME", folder.path().c_str());
  // A bad scheme is refused before any file is written, so no applications folder appears under
  // XDG_DATA_HOME.
  EXPECT_FALSE(register_desktop_entry({"x", "x", "/bin/true", {"zun;x"}}));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "applications"));
}

}  // namespace
}  // namespace zun::host::gtk
