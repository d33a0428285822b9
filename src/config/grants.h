#pragma once
// The program's permissions, its capabilities and the command grant table the
// host admits page calls by, plus the host's own permission manifests, which
// travel with the table as data.
#include <array>
#include <string_view>

#include "config/build_settings.h"
#include "host/core/capabilities.h"
#include "host/core/json.h"
#include "host/core/result.h"

namespace zun::config {

// The program's own permissions: exactly these two, no default set, no scopes.
inline constexpr std::string_view allow_desktop_retry = "allow-desktop-retry";
inline constexpr std::string_view allow_desktop_state = "allow-desktop-state";

// The capabilities the configuration names, in this order; the grant table is
// what they resolve to, merged.
inline constexpr std::array<std::string_view, 3> capability_identifiers = {"main", "desktop-state",
                                                                           "desktop-offline"};

// Where a command is admitted from. Service and apex grants come in that order.
enum class GrantPages { Service, ServiceAndApex, Local };

struct CommandGrantSpec {
  std::string_view command;
  GrantPages pages;
};

// Every granted command, in byte order of the names. Every grant is bound to
// the window "main".
inline constexpr std::array<CommandGrantSpec, 30> command_grant_specs = {{
    {"desktop_channel", GrantPages::Service},
    {"desktop_notification_clear", GrantPages::Service},
    {"desktop_notification_permission", GrantPages::Service},
    {"desktop_notification_send", GrantPages::Service},
    {"desktop_ready", GrantPages::Service},
    {"desktop_retry", GrantPages::Local},
    {"desktop_unread", GrantPages::Service},
    {"plugin:app|version", GrantPages::Service},
    {"plugin:notification|batch", GrantPages::ServiceAndApex},
    {"plugin:notification|cancel", GrantPages::ServiceAndApex},
    {"plugin:notification|check_permissions", GrantPages::ServiceAndApex},
    {"plugin:notification|create_channel", GrantPages::ServiceAndApex},
    {"plugin:notification|delete_channel", GrantPages::ServiceAndApex},
    {"plugin:notification|get_active", GrantPages::ServiceAndApex},
    {"plugin:notification|get_pending", GrantPages::ServiceAndApex},
    {"plugin:notification|is_permission_granted", GrantPages::ServiceAndApex},
    {"plugin:notification|list_channels", GrantPages::ServiceAndApex},
    {"plugin:notification|notify", GrantPages::ServiceAndApex},
    {"plugin:notification|permission_state", GrantPages::ServiceAndApex},
    {"plugin:notification|register_action_types", GrantPages::ServiceAndApex},
    {"plugin:notification|register_listener", GrantPages::ServiceAndApex},
    {"plugin:notification|remove_active", GrantPages::ServiceAndApex},
    {"plugin:notification|request_permission", GrantPages::ServiceAndApex},
    {"plugin:notification|show", GrantPages::ServiceAndApex},
    {"plugin:process|restart", GrantPages::ServiceAndApex},
    {"plugin:resources|close", GrantPages::Service},
    {"plugin:updater|check", GrantPages::ServiceAndApex},
    {"plugin:updater|download", GrantPages::ServiceAndApex},
    {"plugin:updater|download_and_install", GrantPages::ServiceAndApex},
    {"plugin:updater|install", GrantPages::ServiceAndApex},
}};

// The key under which the host files the program's own manifest.
inline constexpr std::string_view app_manifest_key = "__app__";

// The program's manifest: the two permissions above.
[[nodiscard]] host::Json program_permission_manifest();
// The host's and its facilities' manifests, keyed "core", "core:app", ...,
// "updater": one allow and one deny permission per command, and default sets.
[[nodiscard]] host::Json host_permission_manifests();
// Both, the program's under app_manifest_key.
[[nodiscard]] host::Json permission_manifests();

// The grant table of command_grant_specs for the two origins, every pattern
// compiled once; an error when an origin is no origin pattern.
[[nodiscard]] host::Result<host::GrantTable> build_command_grant_table(std::string_view service_origin,
                                                                     std::string_view apex_origin);

// The command authority of the AppContext: manifests, grant table, an empty
// denied table, no scopes, and the flag that the program has permissions of
// its own. The origins are the compiled-in ones unless a test gives others.
[[nodiscard]] host::Result<host::CommandAuthority> build_command_authority_for_app(
    std::string_view service_origin = config::service_origin, std::string_view apex_origin = config::apex_origin);

}  // namespace zun::config
