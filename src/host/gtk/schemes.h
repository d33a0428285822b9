#pragma once
// Per-user registration of link schemes: a desktop entry whose Exec starts this
// program with the link as its one argument, made the default handler of
// x-scheme-handler/<scheme> in the user's mimeapps.list.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "host/result.h"

namespace zun::host::gtk {

// One Exec argument: double-quoted when it holds a reserved character (then
// the characters that stay special inside quotes are backslash-escaped), and
// '%' doubled so it is no field code.
[[nodiscard]] std::string quote_exec_argument(std::string_view argument);
// A desktop entry string value: backslash, line feed, tab and carriage return escaped.
[[nodiscard]] std::string escape_desktop_value(std::string_view value);
// ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ), lower case only.
[[nodiscard]] bool is_registrable_scheme(std::string_view scheme);

struct SchemeHandlerEntry {
  std::string name;  // shown by the desktop, e.g. in "open with" lists
  std::filesystem::path program;
  std::vector<std::string> schemes;
};
[[nodiscard]] std::string desktop_entry_text(const SchemeHandlerEntry& entry);

// mimeapps.list with `desktop_id` first among the default handlers of each
// scheme; every other line, group and handler is kept. Idempotent.
[[nodiscard]] std::string merge_default_handlers(std::string_view mimeapps, std::string_view desktop_id,
                                                 const std::vector<std::string>& schemes);

// Writes <data home>/applications/<desktop_id>.desktop and updates
// <config home>/mimeapps.list; files already up to date are left alone.
[[nodiscard]] Status register_scheme_handler(std::string_view desktop_id, const SchemeHandlerEntry& entry);

}  // namespace zun::host::gtk
