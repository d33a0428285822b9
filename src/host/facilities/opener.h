#pragma once
// The system-browser opener facility: opens a URL text with the system's
// default handler (no particular program named) and reports only failure.
// Its page script keeps link clicks that ask for a new window from opening one.
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "host/core/app.h"

namespace zun::host {

inline constexpr std::string_view opener_plugin_name = "opener";
// The opener's own page command; the page script sends new-window link clicks here.
inline constexpr std::string_view opener_open_command = "plugin:opener|open_url";

class SystemBrowserOpener {
 public:
  using OpenFunction = std::function<Status(const std::string& url_text)>;
  explicit SystemBrowserOpener(OpenFunction open) : open_(std::move(open)) {}
  // May block while the handler starts: call it from a task, never from a
  // navigation hook or the UI thread.
  [[nodiscard]] Status open_in_system_browser(const std::string& url_text) const { return open_(url_text); }

 private:
  OpenFunction open_;
};

// The plugin "opener": stores a SystemBrowserOpener in the state store at its
// start and puts its link-click script into every page.
[[nodiscard]] Plugin init_opener_plugin();

// Looks the application's opener up and asks it to open `url_text`; an
// application without one fails as a failed start does.
[[nodiscard]] Status open_in_system_browser(App& app, const std::string& url_text);

}  // namespace zun::host
