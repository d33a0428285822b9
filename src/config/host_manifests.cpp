// The host's and its facilities' permission manifests. They are the host's
// definitions, carried with the grant table as data; admission never reads them.
#include <string>
#include <string_view>
#include <vector>

#include "config/grants.h"

namespace zun::config {
namespace {

struct FacilityManifest {
  std::string_view key;
  std::vector<std::string_view> commands;
  std::vector<std::string_view> defaults;  // commands whose allow permission is in the default set
};

// "allow-" or "deny-" and the command, with '_' written as '-'.
std::string permission_name(std::string_view verb, std::string_view command) {
  std::string name = std::string(verb) + "-";
  for (char c : command) name.push_back(c == '_' ? '-' : c);
  return name;
}

host::Json command_permission(std::string_view verb, std::string_view command) {
  host::Json allow = host::Json::array(), deny = host::Json::array();
  (verb == "allow" ? allow : deny).push_back(command);
  std::string description =
      std::string(verb == "allow" ? "Enables" : "Denies") + " the " + std::string(command) + " command.";
  return host::Json{{"identifier", permission_name(verb, command)},
                    {"description", std::move(description)},
                    {"commands", {{"allow", std::move(allow)}, {"deny", std::move(deny)}}}};
}

host::Json default_set(const std::vector<std::string>& permissions) {
  return host::Json{{"identifier", "default"}, {"permissions", permissions}};
}

host::Json facility_manifest(const FacilityManifest& facility) {
  host::Json permissions = host::Json::object();
  for (std::string_view command : facility.commands) {
    for (std::string_view verb : {"allow", "deny"})
      permissions[permission_name(verb, command)] = command_permission(verb, command);
  }
  std::vector<std::string> defaults;
  for (std::string_view command : facility.defaults) defaults.push_back(permission_name("allow", command));
  return host::Json{{"default_permission", default_set(defaults)},
                    {"permissions", std::move(permissions)},
                    {"permission_sets", host::Json::object()},
                    {"global_scope_schema", nullptr}};
}

const std::vector<std::string_view> notification_commands = {
    "batch",          "cancel",          "check_permissions",     "create_channel",    "delete_channel",
    "get_active",     "get_pending",     "is_permission_granted", "list_channels",     "notify",
    "permission_state", "register_action_types", "register_listener", "remove_active", "request_permission",
    "show"};
const std::vector<std::string_view> updater_commands = {"check", "download", "download_and_install", "install"};

const std::vector<FacilityManifest>& facilities() {
  static const std::vector<FacilityManifest> table = {
      {"core:app",
       {"version", "name", "identifier", "default_window_icon", "app_show", "app_hide", "set_app_theme"},
       {"version", "name", "identifier"}},
      {"core:event", {"listen", "unlisten", "emit", "emit_to"}, {"listen", "unlisten", "emit", "emit_to"}},
      {"core:image", {"new", "from_bytes", "from_path", "rgba", "size"}, {"new", "from_bytes", "rgba", "size"}},
      {"core:menu",
       {"new", "append", "prepend", "insert", "remove", "items", "popup", "set_as_app_menu", "set_text",
        "set_enabled"},
       {"new", "append", "prepend", "insert", "remove", "items", "popup"}},
      {"core:path",
       {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute"},
       {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute"}},
      {"core:resources", {"close"}, {"close"}},
      {"core:tray",
       {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title", "set_visible"},
       {"new", "get_by_id"}},
      {"core:webview",
       {"create_webview", "create_webview_window", "get_all_webviews", "webview_position", "webview_size",
        "set_webview_focus", "set_webview_zoom", "print", "reparent", "webview_close"},
       {"get_all_webviews", "webview_position", "webview_size"}},
      {"core:window",
       {"create", "close", "destroy", "show", "hide", "minimize", "maximize", "unminimize", "set_focus", "set_title",
        "set_size", "set_position", "start_dragging", "title", "is_visible", "inner_size", "outer_position"},
       {"title", "is_visible", "inner_size", "outer_position"}},
      {"deep-link", {"get_current", "register", "unregister", "is_registered"}, {"get_current"}},
      {"log", {"log"}, {"log"}},
      {"notification", notification_commands, notification_commands},
      {"opener", {"open_url", "open_path", "reveal_item_in_dir"}, {"open_url", "reveal_item_in_dir"}},
      {"process", {"exit", "restart"}, {"exit", "restart"}},
      {"updater", updater_commands, updater_commands},
  };
  return table;
}

}  // namespace

host::Json host_permission_manifests() {
  host::Json manifests = host::Json::object();
  // "core" has no commands: its default set gathers the core facilities' own.
  std::vector<std::string> core_defaults;
  for (const FacilityManifest& facility : facilities())
    if (facility.key.starts_with("core:")) core_defaults.push_back(std::string(facility.key) + ":default");
  manifests["core"] = host::Json{{"default_permission", default_set(core_defaults)},
                                 {"permissions", host::Json::object()},
                                 {"permission_sets", host::Json::object()},
                                 {"global_scope_schema", nullptr}};
  for (const FacilityManifest& facility : facilities())
    manifests[std::string(facility.key)] = facility_manifest(facility);
  return manifests;
}

}  // namespace zun::config
