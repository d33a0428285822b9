#pragma once
// The rules of the zun link scheme: which links name a page of the service and
// which service URL each becomes. Pure functions: they look only at their
// argument and the built-in service origin, and refuse by giving no result.
#include <array>
#include <optional>
#include <string_view>

#include "url/url.h"

namespace zun::desktop {

// First route segments that are never a slug, compared exactly (so "API" is an
// ordinary slug).
inline constexpr std::array<std::string_view, 7> reserved_slugs = {"api",     "auth",  "login", "desktop",
                                                                   "admin",   "s",     "my"};

// The service URL of an activity link (zun://activity) or an open link
// (zun://open?path=<route>); none for every other link.
[[nodiscard]] std::optional<url::Url> deep_link_target(const url::Url& link);
// service_origin/desktop/activate?slug=..&scope=..&event=.. for a well-formed
// zun://activity link with exactly the pairs slug, scope and event.
[[nodiscard]] std::optional<url::Url> activity_activation_url(const url::Url& link);
// One of /slug/tickets/id, /slug/work?item=id, /slug/chat and
// /slug/chat?thread=id, at most 1500 bytes.
[[nodiscard]] bool is_allowed_app_route(std::string_view route);
// 1 to 100 bytes of ASCII letters, digits, '-' and '_'.
[[nodiscard]] bool is_valid_route_token(std::string_view token);

}  // namespace zun::desktop
