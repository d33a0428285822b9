// Placeholder: the facility keeps no links and registers nothing yet.
#include "host/deep_link.h"

namespace zun::host {

// Returns a copy taken under the lock, so a caller never reads the link while set_current is
// replacing it.
std::optional<url::Url> DeepLinkState::current() const {
  std::lock_guard lock(mutex_);
  return current_;
}
void DeepLinkState::set_current(url::Url link) {
  std::lock_guard lock(mutex_);
  current_ = std::move(link);
}

Plugin init_deep_link_plugin() {
  Plugin plugin;
  plugin.name = "deep-link";
  // Setup stores a state with the schemes tnwzun and zun and takes no link from the arguments.
  plugin.setup = [](App& app) {
    app.state().store(std::make_shared<DeepLinkState>(std::vector<std::string>{"tnwzun", "zun"}));
    return success();
  };
  return plugin;
}

// Registration reports success, current_links reports an empty optional, and forwarded arguments
// are ignored.
Status register_link_schemes(App&, DeepLinkState&) { return success(); }
Result<std::optional<std::vector<url::Url>>> current_links(DeepLinkState&) {
  return std::optional<std::vector<url::Url>>();
}
void forward_link_arguments(App&, DeepLinkState&, const std::vector<std::string>&) {}

}  // namespace zun::host
