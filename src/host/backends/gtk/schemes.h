#pragma once
// The program's desktop entry, <app identifier>.desktop: its application-menu
// entry and the handler of its link schemes in one file, whose Exec starts the
// program with the link as its one argument. The same text is installed with
// the program (the build writes it with desktop_entry_text) and written for
// the user at every start, naming the running program, and made the default
// handler of x-scheme-handler/<scheme> in the user's mimeapps.list. The user's
// copy takes precedence over the installed one, so the program run from its
// installed place (a system data folder holds exactly its text) writes none
// and removes one that registers the same schemes: nothing of it is left to
// name a program that the package manager has removed.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/result.h"

namespace zun::host::gtk {

// One Exec argument: double-quoted when it holds a reserved character (then
// the characters that stay special inside quotes are backslash-escaped), and
// '%' doubled so it is no field code.
[[nodiscard]] std::string quote_exec_argument(std::string_view argument);
// A desktop entry string value: backslash, line feed, tab and carriage return escaped.
[[nodiscard]] std::string escape_desktop_value(std::string_view value);
// ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ), lower case only.
[[nodiscard]] bool is_registrable_scheme(std::string_view scheme);

struct DesktopEntry {
  // The file's id without ".desktop", also the icon's name in the icon theme
  // and the window class that the GTK backend gives the program's windows.
  std::string app_identifier;
  std::string name;  // shown by the desktop in its menu and "open with" lists
  std::filesystem::path program;
  std::vector<std::string> schemes;
};
[[nodiscard]] std::string desktop_entry_text(const DesktopEntry& entry);

// mimeapps.list with `desktop_id` first among the default handlers of each
// scheme; every other line, group and handler is kept. Idempotent.
[[nodiscard]] std::string merge_default_handlers(std::string_view mimeapps, std::string_view desktop_id,
                                                 const std::vector<std::string>& schemes);

// Writes <data home>/applications/<app identifier>.desktop (or, run from the
// installed place, removes it) and updates <config home>/mimeapps.list; files
// already up to date are left alone.
[[nodiscard]] Status register_desktop_entry(const DesktopEntry& entry);

}  // namespace zun::host::gtk
