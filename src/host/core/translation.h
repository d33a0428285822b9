#pragma once
// The host's own words for the user (dialogs, notices, the command line),
// in the user's language. Each such text is written in English inside tr()
// (or tr_noop() where it is only named, for a tr() call elsewhere), which
// looks it up in the program's message catalogs; po/README.md says how a new
// text gets its translations. Texts whose words are fixed (log records, error
// answers, the tray's items, the built-in pages) never go through tr().
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace zun::host {

// The catalogs' text domain: <locale folder>/<language>/LC_MESSAGES/<domain>.mo.
inline constexpr const char* text_domain = "tnw-zun-desktop";

// The text in the user's language; the English text itself when there is no
// translation, no catalog, or no message catalogs on this platform.
[[nodiscard]] const char* tr(const char* english);

// Marks a text for the catalogs without looking it up.
constexpr const char* tr_noop(const char* english) { return english; }

// A translated pattern with its "%1$s", "%2$s", ... filled in (each may come
// in any order, or more than once, as a language needs); "%%" is a "%".
[[nodiscard]] std::string fill_in(std::string_view pattern, std::initializer_list<std::string_view> values);

// Takes the user's language from the environment, as the desktop does
// (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), and opens the catalogs of
// `locale_folder`. Call once at start, before any tr().
void use_translations(const std::filesystem::path& locale_folder);

// The program's catalogs: the "locale" folder beside the program in a build
// tree, else where the installation put them (share/locale).
[[nodiscard]] std::filesystem::path translations_folder();

}  // namespace zun::host
