/*
 * Sets up the shared WebKit profile: a website data manager with persistent cookies, a web context
 * built on that manager, and language lists taken from GLib's locale names. users_languages feeds
 * both the page languages, set when the context is made, and the spelling languages, set later on
 * first input. A flag stored on the context keeps the spelling setup to once per context, although
 * every view connects its own handlers. make_website_data must come first, because
 * make_web_context takes its manager.
 */
#include "host/backends/gtk/web_context.h"

#include <webkit2/webkit2.h>

#include <algorithm>

#include "host/backends/gtk/web_process_messages.h"
#include "host/core/executable.h"

namespace zun::host::gtk {
namespace {

constexpr const char* cookie_file = "cookies.sqlite";
constexpr const char* fallback_spelling_language = "en_US";
constexpr const char* spelling_loaded_key = "zun-spelling-loaded";

// GTK's order of the user's languages (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
std::vector<std::string> users_languages() {
  std::vector<std::string> names;
  // GLib's list is null-terminated and owned by GLib, so the names are copied.
  for (const gchar* const* name = g_get_language_names(); *name; ++name) names.emplace_back(*name);
  return spelling_languages(names);
}

// The pointers borrow from `strings`, so the list is only valid while those strings live; the
// callers use it within one expression.
std::vector<const gchar*> c_list(const std::vector<std::string>& strings) {
  std::vector<const gchar*> list;
  for (const std::string& string : strings) list.push_back(string.c_str());
  // WebKit's language setters take a null-terminated array.
  list.push_back(nullptr);
  return list;
}

void check_spelling(WebKitWebContext* context, const std::vector<std::string>& languages) {
  webkit_web_context_set_spell_checking_languages(context, c_list(languages).data());
  // The engine keeps only the languages it found a dictionary for; with none
  // left, checking stays off.
  const gchar* const* loaded = webkit_web_context_get_spell_checking_languages(context);
  // A null or empty list of loaded languages leaves checking off.
  webkit_web_context_set_spell_checking_enabled(context, loaded && *loaded);
}

// Connected before the web view's own handler, so the dictionaries are there
// when the event that may start typing reaches the page.
gboolean on_first_input(WebKitWebView* view, GdkEvent*, gpointer) {
  WebKitWebContext* context = webkit_web_view_get_context(view);
  // Views share the context, so only the first view's first event loads the dictionaries.
  if (!g_object_get_data(G_OBJECT(context), spelling_loaded_key)) {
    g_object_set_data(G_OBJECT(context), spelling_loaded_key, GINT_TO_POINTER(1));
    check_spelling(context, users_languages());
  }
  // Both signals were connected with this function and null data, so both are dropped for this
  // view, whichever fired.
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_first_input), nullptr);
  // FALSE lets the event go on to the view's own handler.
  return FALSE;
}

}  // namespace

void check_spelling_from_first_input(WebKitWebView* view) {
  for (const char* signal : {"key-press-event", "button-press-event"})
    g_signal_connect(view, signal, G_CALLBACK(on_first_input), nullptr);
}

GObjectPtr<WebKitWebsiteDataManager> make_website_data(const std::string& app_identifier) {
  // Data and cache go in per-application folders under the XDG user folders, e.g.
  // $XDG_DATA_HOME/<app_identifier>.
  const std::filesystem::path data = std::filesystem::path(g_get_user_data_dir()) / app_identifier;
  const std::filesystem::path cache = std::filesystem::path(g_get_user_cache_dir()) / app_identifier;
  GObjectPtr<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
  WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(manager.get());
  webkit_cookie_manager_set_persistent_storage(cookies, (data / cookie_file).c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  webkit_cookie_manager_set_accept_policy(cookies, WEBKIT_COOKIE_POLICY_ACCEPT_NO_THIRD_PARTY);
  return manager;
}

GObjectPtr<WebKitWebContext> make_web_context(WebKitWebsiteDataManager* website_data) {
  GObjectPtr<WebKitWebContext> context(webkit_web_context_new_with_website_data_manager(website_data));

  // The pages (navigator.language, Accept-Language) get the languages that
  // the program's own texts follow, so that the built-in pages and the
  // dialogs around them speak one language; the engine's own choice would
  // follow LC_CTYPE alone.
  webkit_web_context_set_preferred_languages(context.get(), c_list(page_languages(users_languages())).data());
  webkit_web_context_set_web_extensions_directory(context.get(), web_process_extension_folder().c_str());
  return context;
}

std::vector<std::string> spelling_languages(const std::vector<std::string>& locale_names) {
  std::vector<std::string> languages;
  for (const std::string& name : locale_names) {
    // find_first_of returns npos when neither character is present, and substr then keeps the
    // whole name; "sr@latin" gives "sr".
    std::string language = name.substr(0, name.find_first_of(".@"));
    // The name is empty when it starts with '.' or '@'.
    if (language.empty() || language == "C" || language == "POSIX") continue;
    // Duplicates are dropped and the first position is kept: "de_DE.UTF-8", "de_DE", "de", "C"
    // give de_DE, de.
    if (std::find(languages.begin(), languages.end(), language) == languages.end())
      languages.push_back(std::move(language));
  }
  if (languages.empty()) languages.emplace_back(fallback_spelling_language);
  return languages;
}

std::vector<std::string> page_languages(const std::vector<std::string>& spelling) {
  std::vector<std::string> tags = spelling;
  // Only underscores change; case is left as it is.
  for (std::string& tag : tags) std::replace(tag.begin(), tag.end(), '_', '-');
  return tags;
}

std::filesystem::path web_process_extension_folder() {
  std::filesystem::path program_folder;
  // When the executable cannot be found, program_folder stays empty and both candidates become
  // relative to the working directory.
  if (auto program = running_executable(); program.ok()) program_folder = program.value().parent_path();
  std::filesystem::path beside = program_folder / web_process_folder;
  std::error_code error;
  // The error_code overload returns false for a missing or unreadable path instead of throwing.
  if (std::filesystem::is_directory(beside, error)) return beside;
  // lexically_normal collapses "." and ".." segments without touching the filesystem.
  return (program_folder / ZUN_WEB_PROCESS_FROM_PROGRAM).lexically_normal();
}

}  // namespace zun::host::gtk
