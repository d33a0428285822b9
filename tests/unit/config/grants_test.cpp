// The grant table as built for the application, and the manifests beside it.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/build_settings.h"
#include "config/grants.h"

namespace zun {
namespace {

// Maps each grant to its remote origin text, and any context that is not remote to "local".
std::vector<std::string> origins_of(const std::vector<host::CapabilityGrant>& grants) {
  std::vector<std::string> origins;
  for (const host::CapabilityGrant& grant : grants) {
    if (auto* remote = std::get_if<host::RemoteContext>(&grant.context)) origins.push_back(remote->origin_text);
    else origins.push_back("local");
  }
  return origins;
}

std::vector<std::string> allowed_commands(const host::Json& permission) {
  return permission["commands"]["allow"].get<std::vector<std::string>>();
}

// adjacent_find looks for a neighbour pair that is not strictly increasing, so duplicates also
// fail. The loop then walks authority.grants in step with the specs, which requires the same order
// and exactly 30 entries.
TEST(GrantTable, ThirtyCommandsInByteOrderEachBoundToTheMainWindow) {
  const auto& specs = config::command_grant_specs;
  EXPECT_TRUE(std::adjacent_find(specs.begin(), specs.end(), [](const auto& a, const auto& b) {
                return !(a.command < b.command);
              }) == specs.end());
  const host::CommandAuthority authority = config::build_command_authority_for_app().value();
  ASSERT_EQ(authority.grants.size(), 30u);
  const std::string service(config::service_origin), apex(config::apex_origin);
  auto spec = specs.begin();
  for (const auto& [name, grants] : authority.grants) {
    EXPECT_EQ(name, spec->command);
    std::vector<std::string> expected;
    // The page kind of each spec decides which origins its grants must carry, in that order.
    switch (spec->pages) {
      case config::GrantPages::Service: expected = {service}; break;
      case config::GrantPages::ServiceAndApex: expected = {service, apex}; break;
      case config::GrantPages::Local: expected = {"local"}; break;
    }
    EXPECT_EQ(origins_of(grants), expected) << name;
    // Each grant is bound to window "main" alone, with no webview list and no scope.
    for (const host::CapabilityGrant& grant : grants) {
      ASSERT_EQ(grant.windows.size(), 1u);
      EXPECT_EQ(grant.windows[0].glob, "main");
      EXPECT_TRUE(grant.webviews.empty());
      EXPECT_FALSE(grant.scope);
    }
    ++spec;
  }
  EXPECT_TRUE(authority.denied.empty());
  EXPECT_TRUE(authority.app_defines_permissions);
  EXPECT_TRUE(authority.scopes.command.empty());
  EXPECT_TRUE(authority.scopes.global.empty());
}

// The allow-desktop-retry permission holds one command and allow-desktop-state holds six, which
// makes the seven commands.
TEST(ProgramPermissions, TwoPermissionsNamingTheSevenCommands) {
  const host::Json manifest = config::program_permission_manifest();
  EXPECT_TRUE(manifest["default_permission"].is_null());
  EXPECT_TRUE(manifest["permission_sets"].empty());
  const host::Json& permissions = manifest["permissions"];
  ASSERT_EQ(permissions.size(), 2u);
  EXPECT_EQ(allowed_commands(permissions["allow-desktop-retry"]), std::vector<std::string>{"desktop_retry"});
  EXPECT_EQ(allowed_commands(permissions["allow-desktop-state"]),
            (std::vector<std::string>{"desktop_channel", "desktop_unread", "desktop_ready",
                                      "desktop_notification_permission", "desktop_notification_send",
                                      "desktop_notification_clear"}));
  // Every permission leaves description, scope and platforms unset and has an empty deny list.
  for (const auto& [name, permission] : permissions.items()) {
    EXPECT_TRUE(permission["description"].is_null());
    EXPECT_TRUE(permission["scope"].is_null());
    EXPECT_TRUE(permission["platforms"].is_null());
    EXPECT_TRUE(permission["commands"]["deny"].empty());
  }
  // The same manifest must also appear among all manifests under the app's key.
  EXPECT_EQ(config::permission_manifests()[std::string(config::app_manifest_key)], manifest);
}

TEST(HostManifests, KeysAndTheDefaultSetsTheGrantsFollow) {
  const host::Json manifests = config::host_permission_manifests();
  std::vector<std::string> keys;
  for (const auto& [key, manifest] : manifests.items()) keys.push_back(key);
  // Sorted before comparing, so the check does not depend on the order the manifest gives.
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"core", "core:app", "core:event", "core:image", "core:menu", "core:path",
                                            "core:resources", "core:tray", "core:webview", "core:window",
                                            "deep-link", "log", "notification", "opener", "process", "updater"}));
  // The notification and updater grants are exactly their facilities' default sets.
  for (const std::string facility : {"notification", "updater"}) {
    // defaults is the union of the commands allowed by each permission named in the facility's
    // default set; granted holds the commands of the specs prefixed "plugin:<facility>|".
    std::set<std::string> defaults, granted;
    for (const auto& permission : manifests[facility]["default_permission"]["permissions"])
      for (const std::string& command : allowed_commands(manifests[facility]["permissions"][permission.get<std::string>()]))
        defaults.insert(command);
    for (const auto& spec : config::command_grant_specs)
      if (spec.command.starts_with("plugin:" + facility + "|"))
        granted.insert(std::string(spec.command.substr(facility.size() + 8)));
    EXPECT_EQ(defaults, granted) << facility;
  }
  EXPECT_EQ(manifests["notification"]["default_permission"]["permissions"].size(), 16u);
  // Every granted host command is one its facility defines, with a deny beside the allow.
  for (const auto& spec : config::command_grant_specs) {
    if (!spec.command.starts_with("plugin:")) continue;
    std::string_view rest = spec.command.substr(7);
    std::string facility(rest.substr(0, rest.find('|')));
    std::string command(rest.substr(rest.find('|') + 1));
    std::string key = manifests.contains(facility) ? facility : "core:" + facility;
    std::string dashed = command;
    std::replace(dashed.begin(), dashed.end(), '_', '-');
    EXPECT_TRUE(manifests[key]["permissions"].contains("allow-" + dashed)) << spec.command;
    EXPECT_TRUE(manifests[key]["permissions"].contains("deny-" + dashed)) << spec.command;
  }
}

}  // namespace
}  // namespace zun
