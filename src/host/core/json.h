#pragma once
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zun::host {
// Every JSON value the host reads or writes. Object keys keep insertion order,
// so answers such as the channel report serialize their keys as built.
using Json = nlohmann::ordered_json;

// The deepest nesting of arrays and objects taken from outside. Copying,
// comparing and writing a value recurse once per level, so a text from a page,
// a feed or another process must not choose the depth. Real texts nest a few
// levels (a call's {"options": {...}}, the feed's platforms entry); 128 leaves
// room for any page data while a full copy stays a few kilobytes of stack.
inline constexpr int max_json_depth = 128;

// Every JSON text from outside goes through here: nullopt when it is not JSON
// (one value and nothing after it, no raw NUL anywhere) or nests deeper than
// max_json_depth. The deep part is never built.
[[nodiscard]] std::optional<Json> parse_json(std::string_view text);
}  // namespace zun::host
