#include "host/facilities/deep_link.h"

#include <algorithm>

namespace zun::host {
namespace {

constexpr std::string_view plugin_name = "deep-link";

// {"deep-link": {"desktop": {"schemes": ["...", ...]}}} in the plugin settings;
// no "deep-link" entry means no schemes.
Result<std::vector<std::string>> configured_schemes(const Json& plugins) {
  if (!plugins.is_object() || !plugins.contains(plugin_name)) return std::vector<std::string>{};
  const Json& settings = plugins.at(plugin_name);
  const Json* schemes = nullptr;
  if (settings.is_object() && settings.contains("desktop") && settings.at("desktop").is_object() &&
      settings.at("desktop").contains("schemes"))
    schemes = &settings.at("desktop").at("schemes");
  if (!schemes || !schemes->is_array() ||
      !std::ranges::all_of(*schemes, [](const Json& scheme) { return scheme.is_string(); }))
    return fail("deep-link plugin settings: desktop.schemes must be a list of scheme names");
  return schemes->get<std::vector<std::string>>();
}

// The one link of an argument list: exactly one argument after the program
// path, and it parses as a URL of a configured scheme.
std::optional<url::Url> link_argument(const DeepLinkState& state, const std::vector<std::string>& args) {
  if (args.size() != 2) return std::nullopt;
  auto link = url::parse(args[1]);
  if (!link || std::ranges::find(state.schemes(), link->scheme()) == state.schemes().end()) return std::nullopt;
  return link;
}

}  // namespace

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
  plugin.name = std::string(plugin_name);
  plugin.setup = [](App& app) -> Status {
    auto schemes = configured_schemes(app.context().config.plugins);
    if (!schemes) return schemes.error();
    auto state = std::make_shared<DeepLinkState>(std::move(schemes).value());
    // This start's link is only kept: nothing listens for links before setup,
    // which asks for it with current_links.
    if (auto link = link_argument(*state, app.args())) state->set_current(std::move(*link));
    app.state().store(std::move(state));
    return success();
  };
  // Taken as a second launch with that one link.
  plugin.on_link_activated = [](App& app, const std::string& link) {
    auto links = app.state().lookup<DeepLinkState>();
    if (!links) return;
    std::string program = app.args().empty() ? std::string() : app.args().front();
    forward_link_arguments(app, *links, {program, link});
  };
  return plugin;
}

Status register_link_schemes(App& app, DeepLinkState& state) {
  return app.backend().register_url_schemes(state.schemes());
}

Result<std::optional<std::vector<url::Url>>> current_links(DeepLinkState& state) {
  std::optional<url::Url> link = state.current();
  if (!link) return std::optional<std::vector<url::Url>>();
  return std::optional<std::vector<url::Url>>(std::vector<url::Url>{std::move(*link)});
}

void forward_link_arguments(App& app, DeepLinkState& state, const std::vector<std::string>& args) {
  auto link = link_argument(state, args);
  if (!link) return;
  state.set_current(std::move(*link));
  // The argument as given, so that the listener parses exactly what was tested
  // here; bytes that are not UTF-8 become U+FFFD, as the URL parser reads them.
  std::string payload = Json::array({args[1]}).dump(-1, ' ', false, Json::error_handler_t::replace);
  app.emit_app_event(new_link_event, payload);
}

}  // namespace zun::host
