/*
 * Builds the program's permission manifest and the command grant table from command_grant_specs,
 * then combines them with the host's manifests into the command authority.
 * build_command_grant_table compiles each origin text into a pattern once. Every spec then gets
 * one grant per allowed page kind, each bound to the main window and copied from the shared
 * contexts. An origin that does not parse stops the build with an error naming it before any grant
 * is made.
 */
#include "config/grants.h"

#include <string>
#include <vector>

#include "config/build_settings.h"
#include "config/settings.h"

namespace zun::config {
namespace {

// One manifest entry: the listed commands allowed in order, an empty deny list, and null
// description, scope and platforms. For example, {"desktop_retry"} gives allow ["desktop_retry"]
// and deny [].
host::Json allow_permission(std::string_view identifier, std::initializer_list<std::string_view> commands) {
  host::Json allowed = host::Json::array();
  for (std::string_view command : commands) allowed.push_back(command);
  return host::Json{{"identifier", identifier},
                    {"description", nullptr},
                    {"commands", {{"allow", std::move(allowed)}, {"deny", host::Json::array()}}},
                    {"scope", nullptr},
                    {"platforms", nullptr}};
}

host::Result<host::GrantContext> remote_context(std::string_view origin) {
  auto pattern = host::parse_origin_pattern(origin);
  // The message quotes the text, so the caller's error says which origin failed.
  if (!pattern) return host::fail("the built-in origin \"" + std::string(origin) + "\" is no origin pattern");
  return host::GrantContext{host::RemoteContext{std::move(*pattern), std::string(origin)}};
}

host::CapabilityGrant main_window_grant(host::GrantContext context) {
  return host::CapabilityGrant{std::move(context), {host::parse_window_pattern(main_window_label)}, {}, std::nullopt};
}

}  // namespace

host::Json program_permission_manifest() {
  host::Json permissions = host::Json::object();
  // Each entry is filed under its own identifier, so the key and the "identifier" field always
  // agree.
  permissions[std::string(allow_desktop_retry)] = allow_permission(allow_desktop_retry, {"desktop_retry"});
  permissions[std::string(allow_desktop_state)] =
      allow_permission(allow_desktop_state, {"desktop_channel", "desktop_unread", "desktop_ready",
                                             "desktop_notification_permission", "desktop_notification_send",
                                             "desktop_notification_clear"});
  // No default permission and no permission sets: a page gets these permissions only through the
  // grants.
  return host::Json{{"default_permission", nullptr},
                    {"permissions", std::move(permissions)},
                    {"permission_sets", host::Json::object()},
                    {"global_scope_schema", nullptr}};
}

host::Json permission_manifests() {
  host::Json manifests = host_permission_manifests();
  manifests[std::string(app_manifest_key)] = program_permission_manifest();
  return manifests;
}

host::Result<host::GrantTable> build_command_grant_table(std::string_view service_origin,
                                                       std::string_view apex_origin) {
  // Each pattern is compiled once here and copied into the grants that use it.
  auto service_context = remote_context(service_origin);
  // The service origin is checked first, so when both texts are broken only the service origin's
  // error is reported.
  if (!service_context) return service_context.error();
  auto apex_context = remote_context(apex_origin);
  if (!apex_context) return apex_context.error();
  // These references point into the two results, which live until the return, and
  // main_window_grant copies from them.
  const host::GrantContext& service = service_context.value();
  const host::GrantContext& apex = apex_context.value();
  host::GrantTable table;
  for (const CommandGrantSpec& spec : command_grant_specs) {
    std::vector<host::CapabilityGrant> grants;
    // ServiceAndApex adds the service grant before the apex grant, keeping the order grants.h
    // states. Local uses a LocalContext and no origin at all.
    switch (spec.pages) {
      case GrantPages::Service:
        grants.push_back(main_window_grant(service));
        break;
      case GrantPages::ServiceAndApex:
        grants.push_back(main_window_grant(service));
        grants.push_back(main_window_grant(apex));
        break;
      case GrantPages::Local:
        grants.push_back(main_window_grant(host::LocalContext{}));
        break;
    }
    // One call per spec, carrying that command's complete list of grants.
    host::insert_command_grants(table, std::string(spec.command), std::move(grants));
  }
  return table;
}

host::Result<host::CommandAuthority> build_command_authority_for_app(std::string_view service_origin,
                                                                    std::string_view apex_origin) {
  auto table = build_command_grant_table(service_origin, apex_origin);
  if (!table) return table.error();
  // Nothing is denied and no scope is set; only the manifests and the grant table shape the
  // authority.
  return host::build_command_authority(permission_manifests(), std::move(table).value(), host::DeniedTable{},
                                       host::ScopeTables{}, /*app_defines_permissions=*/true);
}

}  // namespace zun::config
