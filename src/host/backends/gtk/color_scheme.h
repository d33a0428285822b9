#pragma once
// The window follows the desktop's colour preference: the Settings portal's
// org.freedesktop.appearance color-scheme (read at start and whenever the
// portal reports a change), and where there is no portal or it states no
// preference, the GTK theme's own. The answer goes into GTK's dark
// preference, which the dialogs, the find bar and the engine's
// prefers-color-scheme of the pages all follow, live. The windows' own
// background colour is not touched.
#include <cstdint>
#include <optional>

typedef struct _GCancellable GCancellable;
typedef struct _GDBusConnection GDBusConnection;
typedef struct _GtkSettings GtkSettings;

namespace zun::host::gtk {

// The portal's color-scheme values.
enum class PortalColorScheme : std::uint32_t { NoPreference = 0, PreferDark = 1, PreferLight = 2 };

// Dark or not: the portal's preference when it states one, else the theme's.
[[nodiscard]] bool prefers_dark(std::optional<std::uint32_t> portal_value, bool theme_prefers_dark);

class ColorScheme {
 public:
  ColorScheme() = default;
  ~ColorScheme();
  ColorScheme(const ColorScheme&) = delete;
  ColorScheme& operator=(const ColorScheme&) = delete;

  // UI thread, once GTK is initialised. Without a session bus the theme's
  // preference simply stays.
  void follow_desktop();

  // The portal's answers, on the UI thread; nullopt: no preference known.
  void apply(std::optional<std::uint32_t> portal_value);

 private:
  void read_portal();

  GtkSettings* settings_ = nullptr;  // GTK's, for the default screen
  bool theme_prefers_dark_ = false;   // as the theme and settings.ini had it at start
  GDBusConnection* bus_ = nullptr;
  GCancellable* reading_ = nullptr;  // the portal reads under way, cancelled when we go
  unsigned subscription_ = 0;
  unsigned watch_ = 0;
};

}  // namespace zun::host::gtk
