/*
 * Registers the program as a desktop application and as the user's default handler for its link
 * schemes. register_desktop_entry validates every scheme, renders the entry text and either writes
 * it to the user's applications folder, or, when a system data folder already holds the identical
 * entry, removes a user copy naming the same MIME types. It then merges its entry id into the
 * [Default Applications] group of the user's mimeapps.list. Each file is written only when its
 * text would change.
 */
#include "host/backends/gtk/schemes.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "host/backends/gtk/user_folders.h"

namespace zun::host::gtk {

namespace {

// Where the application menu files the program, and what it shows and
// finds it by besides its name.
constexpr std::string_view menu_categories = "Network;Chat;";
// These are written verbatim, without escape_desktop_value, so they must contain no backslashes or
// line breaks.
constexpr std::string_view generic_name = "Team Workspace";
constexpr std::string_view menu_comment = "Use the Lumeno web service in a window of its own";
constexpr std::string_view menu_keywords = "Lumeno;chat;messages;tickets;work;notifications;";

// Plain ASCII ranges, independent of the locale.
bool is_lower_alpha(char c) { return c >= 'a' && c <= 'z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Link schemes are registered as x-scheme-handler/<scheme> MIME types.
std::string mime_type(std::string_view scheme) { return "x-scheme-handler/" + std::string(scheme); }

// A trailing carriage return is trimmed, so CRLF lines compare equal to LF lines.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// A final newline adds no empty line, but "a\n\nb" keeps its blank middle line; empty text gives
// no lines.
std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

// The key of a "key=value" line, trimmed; empty for other lines.
std::string_view line_key(std::string_view line) {
  // A line starting with '=' also yields an empty key.
  std::size_t equals = line.find('=');
  return equals == std::string_view::npos ? std::string_view{} : trim(line.substr(0, equals));
}

// Our id first, then the handlers the line already named, without repeats.
std::string default_handler_line(std::string_view type, std::string_view desktop_id, std::string_view old_line) {
  // Worked example: id "app.desktop" with the old value "other.desktop;app.desktop;;" gives
  // "app.desktop;other.desktop;". Callers pass an old line only when its key matched, so it
  // contains '='.
  std::string line = std::string(type) + "=" + std::string(desktop_id) + ";";
  std::string_view rest = old_line.empty() ? std::string_view{} : trim(old_line.substr(old_line.find('=') + 1));
  // The views in seen point into desktop_id and old_line, both of which outlive the loop.
  std::vector<std::string_view> seen{desktop_id};
  while (!rest.empty()) {
    std::size_t end = rest.find(';');
    std::string_view id = trim(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (id.empty() || std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
    seen.push_back(id);
    line += std::string(id) + ";";
  }
  return line;
}

// A missing or unreadable file reads as an empty string.
std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Skipping an identical write leaves the file's modification time alone.
Status write_if_changed(const std::filesystem::path& file, const std::string& text) {
  std::error_code error;
  if (std::filesystem::exists(file, error) && read_file(file) == text) return success();
  return write_file_atomically(file, text);
}

// The program's entry as a system data folder ($XDG_DATA_DIRS) holds it, when
// one holds exactly `text`: the program runs from where it was installed.
bool installed_entry_is(const std::string& file_name, const std::string& text,
                        const std::filesystem::path& user_applications) {
  // An error from equivalent, such as a missing folder, counts as "not the same", so that folder
  // is still checked. The user's own folder is skipped even when it is listed among the system
  // folders.
  std::error_code error;
  for (const std::filesystem::path& folder : xdg_data_dirs()) {
    std::filesystem::path installed = folder / "applications" / file_name;
    if (std::filesystem::equivalent(installed.parent_path(), user_applications, error)) continue;
    if (std::filesystem::is_regular_file(installed, error) && read_file(installed) == text) return true;
  }
  return false;
}

// The line of an entry's text that starts with `key`, empty when none does.
std::string_view entry_line(std::string_view text, std::string_view key) {
  // Matches by prefix, so passing "MimeType=" finds that key's line. The last line may lack a
  // newline, which is why end is clamped to the size.
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    if (line.starts_with(key)) return line;
    at = end + 1;
  }
  return {};
}

}  // namespace

// Example: a program path containing a space is wrapped in double quotes, and any '%' is doubled
// in every case, because Exec treats '%' as a field code. Inside quotes, '"', '`', '$' and '\' get
// a backslash.
std::string quote_exec_argument(std::string_view argument) {
  // Quotes only where needed: xdg-open's own reader of desktop entries takes
  // a quoted program name literally, quotes and all.
  constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
  // An empty argument is quoted so that it stays an argument rather than disappearing.
  const bool quote = argument.empty() || argument.find_first_of(reserved) != std::string_view::npos;
  std::string result = quote ? "\"" : "";
  for (char c : argument) {
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) result += '\\';
    if (c == '%') result += '%';
    result += c;
  }
  return quote ? result + "\"" : result;
}

// The result is applied after Exec quoting, because readers undo the string escapes first and the
// Exec quoting second. A raw newline would otherwise start a new key line.
std::string escape_desktop_value(std::string_view value) {
  std::string escaped;
  for (char c : value) {
    switch (c) {
      case '\\': escaped += "\\\\"; break;
      case '\n': escaped += "\\n"; break;
      case '\t': escaped += "\\t"; break;
      case '\r': escaped += "\\r"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

// A lowercase letter first, then lowercase letters, digits, '+', '-' or '.'. "web+x" passes, while
// "1abc" and "Web" fail.
bool is_registrable_scheme(std::string_view scheme) {
  if (scheme.empty() || !is_lower_alpha(scheme.front())) return false;
  for (char c : scheme)
    if (!is_lower_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return false;
  return true;
}

// The Exec value ends with %u, so the launching link arrives as one argument. Every scheme is
// listed under MimeType, each followed by ';'.
std::string desktop_entry_text(const DesktopEntry& entry) {
  std::string types;
  for (const std::string& scheme : entry.schemes) types += mime_type(scheme) + ";";
  // The identifier also serves as StartupWMClass, so the running window can be matched to this
  // entry.
  const std::string identifier = escape_desktop_value(entry.app_identifier);
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" + escape_desktop_value(entry.name) + "\n"
         "GenericName=" + std::string(generic_name) + "\n"
         "Comment=" + std::string(menu_comment) + "\n"
         "Keywords=" + std::string(menu_keywords) + "\n"
         "Icon=" + identifier + "\n"
         "Exec=" + escape_desktop_value(quote_exec_argument(entry.program.string())) + " %u\n"
         "Terminal=false\n"
         "Categories=" + std::string(menu_categories) + "\n"
         "MimeType=" + types + "\n"
         "StartupWMClass=" + identifier + "\n";
}

// Worked example: with schemes a and b, "x-scheme-handler/a=other;" in the defaults group becomes
// "…a=<id>;other;". At the next group header, the missing b line is inserted before the blank line
// that precedes that header. Lines in other groups, and unrelated lines, pass through unchanged.
std::string merge_default_handlers(std::string_view mimeapps, std::string_view desktop_id,
                                   const std::vector<std::string>& schemes) {
  std::vector<std::string> lines = split_lines(mimeapps);
  // written[i] is true once the line for schemes[i] is in merged, so each scheme gets exactly one
  // line.
  std::vector<bool> written(schemes.size(), false);
  std::vector<std::string> merged;
  bool in_defaults = false;
  bool had_defaults = false;
  // Called at the end of each defaults group and for a newly added group, so each missing scheme
  // is inserted once.
  auto flush_missing = [&] {
    // Missing keys go after the group's last entry, before any blank lines.
    std::size_t at = merged.size();
    while (at > 0 && trim(merged[at - 1]).empty()) --at;
    for (std::size_t i = 0; i < schemes.size(); ++i)
      if (!written[i]) {
        merged.insert(merged.begin() + static_cast<std::ptrdiff_t>(at++), default_handler_line(mime_type(schemes[i]), desktop_id, {}));
        written[i] = true;
      }
  };
  for (const std::string& line : lines) {
    std::string_view trimmed = trim(line);
    // Headers are recognised after trimming; any header ends the defaults group.
    if (!trimmed.empty() && trimmed.front() == '[') {
      if (in_defaults) flush_missing();
      in_defaults = trimmed == "[Default Applications]";
      had_defaults = had_defaults || in_defaults;
      merged.push_back(line);
      continue;
    }
    std::size_t match = schemes.size();
    // Keys are matched only inside [Default Applications], so the same MIME type in other groups
    // stays as it was.
    for (std::size_t i = 0; in_defaults && i < schemes.size(); ++i)
      if (line_key(line) == mime_type(schemes[i])) match = i;
    if (match == schemes.size()) {
      merged.push_back(line);
    } else if (!written[match]) {
      merged.push_back(default_handler_line(mime_type(schemes[match]), desktop_id, line));
      written[match] = true;
    }  // a repeated key of ours is dropped: the first one is what readers use
  }
  if (in_defaults) flush_missing();
  // Without the group, it is appended after a blank separator line; an empty file gives only this
  // group.
  if (!had_defaults) {
    if (!merged.empty() && !trim(merged.back()).empty()) merged.emplace_back();
    merged.emplace_back("[Default Applications]");
    flush_missing();
  }
  std::string text;
  for (const std::string& line : merged) text += line + "\n";
  return text;
}

// Any invalid scheme stops the call before anything is written. Otherwise the entry is handled
// first and mimeapps.list second.
Status register_desktop_entry(const DesktopEntry& entry) {
  for (const std::string& scheme : entry.schemes)
    if (!is_registrable_scheme(scheme)) return fail("cannot register the link scheme \"" + scheme + "\"");
  std::filesystem::path applications = xdg_folder("XDG_DATA_HOME", ".local/share") / "applications";
  // The file name is also the desktop id that mimeapps.list names.
  std::string file_name = entry.app_identifier + ".desktop";
  const std::string text = desktop_entry_text(entry);
  // Only a byte-identical system entry counts as installed; otherwise the user copy is written.
  if (installed_entry_is(file_name, text, applications)) {
    // The installed entry names the schemes already. A per-user entry that
    // registers them (this version's, an earlier one's, or another copy's)
    // would hide it and outlive the package, so it goes.
    std::filesystem::path user_copy = applications / file_name;
    std::error_code error;
    const std::string copy = std::filesystem::exists(user_copy, error) ? read_file(user_copy) : std::string();
    // The user copy is removed only when its MimeType line matches ours, so a copy naming other
    // schemes stays.
    if (!copy.empty() && entry_line(copy, "MimeType=") == entry_line(text, "MimeType=") &&
        !std::filesystem::remove(user_copy, error))
      return fail("cannot remove " + user_copy.string() + ": " + error.message());
  } else if (Status written = write_if_changed(applications / file_name, text); !written) {
    return written;
  }
  // mimeapps.list is updated on both paths, so the defaults point at the entry whether it is
  // installed or per-user.
  std::filesystem::path mimeapps = xdg_folder("XDG_CONFIG_HOME", ".config") / "mimeapps.list";
  std::error_code error;
  std::string old_text = std::filesystem::exists(mimeapps, error) ? read_file(mimeapps) : std::string();
  // A missing file merges from empty text.
  return write_if_changed(mimeapps, merge_default_handlers(old_text, file_name, entry.schemes));
}

}  // namespace zun::host::gtk
