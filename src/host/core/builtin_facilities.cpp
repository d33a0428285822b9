/*
 * Builds the host's reserved plugins. Each is a name plus an on_command handler that answers
 * exactly one command name and returns false for every other without replying. builtin_facilities
 * lists them with app first, then resources.
 */
#include "host/core/builtin_facilities.h"

namespace zun::host {
namespace {

Plugin app_facility() {
  Plugin plugin;
  plugin.name = "app";
  plugin.on_command = [](std::string_view command, CommandCall& call) {
    if (command != "version") return false;
    reply_value(call, Json(to_string(call.app->context().product.version)));
    return true;
  };
  return plugin;
}

Plugin resources_facility() {
  Plugin plugin;
  plugin.name = "resources";
  plugin.on_command = [](std::string_view command, CommandCall& call) {
    if (command != "close") return false;
    auto rid = take_u32_arg(call, "rid");
    // A missing or malformed rid gets the argument error itself, while a well-formed but unknown
    // one gets its own failure text.
    if (!rid) {
      reply_result(call, rid.error());
    } else if (!call.app->resources().close(rid.value())) {
      reply_result(call, fail("unknown resource id " + std::to_string(rid.value())));
    } else {
      reply_unit(call, success());
    }
    return true;
  };
  return plugin;
}

}  // namespace

std::vector<Plugin> builtin_facilities() {
  std::vector<Plugin> plugins;
  plugins.push_back(app_facility());
  plugins.push_back(resources_facility());
  return plugins;
}

}  // namespace zun::host
