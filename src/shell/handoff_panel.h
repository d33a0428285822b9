#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zun::shell {

// Writes text as a JSON string literal: quotes, with `"` and `\` escaped, the
// control characters U+0008, U+0009, U+000A, U+000C and U+000D as \b \t \n \f
// \r, the other characters below U+0020 as \u00XX (lower-case hex), and all
// else unchanged. Gives nullopt when text is not valid UTF-8, as such bytes
// cannot be a JavaScript string; a URL's serialization always is.
[[nodiscard]] std::optional<std::string> write_json_string(std::string_view text);

// The fixed text of the hand-off panel script: the panel function in
// parentheses, a line feed and "(". service_origin names the target of the
// panel's "Sign in on the web" link.
[[nodiscard]] std::string handoff_panel_script(std::string_view service_origin);

// The complete script for one hand-off: the fixed text, url_text as a JSON
// string and ");". Gives nullopt when the URL cannot be written as JSON; then
// no panel is to be shown.
[[nodiscard]] std::optional<std::string> handoff_panel_call(std::string_view service_origin,
                                                            std::string_view url_text);

}  // namespace zun::shell
