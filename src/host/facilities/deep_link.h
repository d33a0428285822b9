#pragma once
// The deep-link facility: the link schemes of the configuration, registered for
// the current user at every start; the links this process was started with;
// and the event raised for links that a second launch forwards.
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/app.h"
#include "url/url.h"

namespace zun::host {

// Raised with a JSON array holding the one forwarded URL text.
inline constexpr std::string_view new_link_event = "deep-link://new-url";

class DeepLinkState {
 public:
  explicit DeepLinkState(std::vector<std::string> schemes) : schemes_(std::move(schemes)) {}
  [[nodiscard]] const std::vector<std::string>& schemes() const { return schemes_; }
  // The link kept by the last accepted argument list, if any.
  [[nodiscard]] std::optional<url::Url> current() const;
  void set_current(url::Url link);

 private:
  std::vector<std::string> schemes_;
  mutable std::mutex mutex_;
  std::optional<url::Url> current_;
};

// Plugin "deep-link": reads the schemes from the "deep-link" plugin settings,
// takes this start's link from the process arguments and stores DeepLinkState.
[[nodiscard]] Plugin init_deep_link_plugin();
Status register_link_schemes(App& app, DeepLinkState& state);
// nullopt inside: the start carried no link.
[[nodiscard]] Result<std::optional<std::vector<url::Url>>> current_links(DeepLinkState& state);
// When exactly one argument follows the program path and it is a URL of a
// configured scheme: keep it and raise new_link_event; otherwise nothing.
void forward_link_arguments(App& app, DeepLinkState& state, const std::vector<std::string>& args);

}  // namespace zun::host
