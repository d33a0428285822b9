#include "desktop/channel.h"

#include <array>
#include <cstdlib>

#include "config/settings.h"
#include "desktop/commands.h"
#include "desktop/connection.h"

namespace zun::desktop {
namespace {

// In the order the endpoint is matched against them.
constexpr std::array<std::string_view, 3> channels = {"stable", "internal", "beta"};

std::optional<std::string_view> channel_of_endpoint(std::string_view endpoint) {
  const std::string origin(config::service_origin);
  for (std::string_view channel : channels) {
    if (endpoint == origin + "/api/desktop/updates/" + std::string(channel)) return channel;
    // The static downloads feed exists for the stable channel only.
    if (channel == "stable" && endpoint == origin + "/downloads/desktop/updates/stable/latest.json") return channel;
  }
  return std::nullopt;
}

}  // namespace

host::Json ChannelReport::to_json() const {
  host::Json report = host::Json::object();
  report["compiled"] = compiled;
  report["override"] = override_channel ? host::Json(*override_channel) : host::Json(nullptr);
  return report;
}

host::Result<std::string> compiled_channel(const host::Json& plugin_settings) {
  const host::Json* endpoints = nullptr;
  if (plugin_settings.is_object()) {
    auto updater = plugin_settings.find("updater");
    if (updater != plugin_settings.end() && updater->is_object()) {
      auto found = updater->find("endpoints");
      if (found != updater->end()) endpoints = &*found;
    }
  }
  if (!endpoints || !endpoints->is_array()) return host::fail("missing endpoint");
  if (endpoints->size() != 1 || !endpoints->front().is_string()) return host::fail("unapproved endpoint");
  auto channel = channel_of_endpoint(endpoints->front().get_ref<const std::string&>());
  if (!channel) return host::fail("unapproved endpoint");
  return std::string(*channel);
}

host::Result<std::optional<std::string>> override_channel() {
  // Read at every call: the report follows the environment as it is now.
  const char* value = std::getenv(std::string(update_channel_variable).c_str());
  if (!value) return std::optional<std::string>();
  // Bytes that are not valid UTF-8 can equal none of the three names either.
  std::string_view text(value);
  for (std::string_view channel : channels)
    if (text == channel) return std::optional<std::string>(std::string(text));
  return host::fail("invalid distribution channel");
}

host::Result<host::Json> desktop_channel(const host::Window& window, host::App& app) {
  if (host::Status trusted = ensure_trusted_caller(window); !trusted) return trusted.error();
  auto compiled = compiled_channel(app.context().config.plugins);
  if (!compiled) return compiled.error();
  // Only after the endpoint matched: an endpoint error hides a bad variable.
  auto named = override_channel();
  if (!named) return named.error();
  return ChannelReport{std::move(compiled).value(), std::move(named).value()}.to_json();
}

}  // namespace zun::desktop
