#pragma once
// The web context all web views share, set up as a browser profile of this
// application: website data (cookies in SQLite, local storage, IndexedDB,
// the HTTP cache, the HSTS store) in the user's XDG data and cache folders
// under the application identifier, third-party cookies refused, spelling
// checked in the locale's languages, which the pages are told too, and the
// program's web-process extension loaded into every content process.
// The spelling dictionaries (megabytes, and tens of milliseconds to load) are
// loaded at the user's first key or button press in a web view, so that
// neither the start nor a window nobody types in pays for them.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/backends/gtk/gobject_ptr.h"
#include "host/core/backend.h"

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebsiteDataManager WebKitWebsiteDataManager;
typedef struct _WebKitWebView WebKitWebView;

namespace zun::host::gtk {

// The website data under the application identifier, made on its own: with
// it the network process starts, and it can come up while the GL driver
// loads (gl_warm_up.h), before the web context is made.
[[nodiscard]] GObjectPtr<WebKitWebsiteDataManager> make_website_data(const std::string& app_identifier);
[[nodiscard]] GObjectPtr<WebKitWebContext> make_web_context(WebKitWebsiteDataManager* website_data);

// Turns spelling on in the view's web context, in the locale's languages, at
// the first key or button press in the view (once for the whole context).
void check_spelling_from_first_input(WebKitWebView* view);

// What the web context's handlers (its URI schemes, its downloads) reach in
// the backend; it must outlive the web context.
struct WebContextRoutes {
  BackendEvents* events = nullptr;
  // The label of a web view of ours, or nullopt for one we do not know.
  std::function<std::optional<std::string>(WebKitWebView*)> label_of;
};

// The spelling languages of a list of locale names (as g_get_language_names
// gives them): "de_DE.UTF-8@euro" -> "de_DE"; C and POSIX name none; English
// when no name is left.
[[nodiscard]] std::vector<std::string> spelling_languages(const std::vector<std::string>& locale_names);

// The same languages as the pages' language tags: "ko_KR" -> "ko-KR".
[[nodiscard]] std::vector<std::string> page_languages(const std::vector<std::string>& spelling);

// The folder of the web-process extension: beside the program in a build
// tree, else where the installation put it.
[[nodiscard]] std::filesystem::path web_process_extension_folder();

}  // namespace zun::host::gtk
