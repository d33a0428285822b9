#pragma once
// The text side of a toast: the checks on its title and body, the XML escape
// and the one XML document every toast is made from.
#include <cstddef>
#include <string>
#include <string_view>

namespace zun::desktop {

inline constexpr std::size_t toast_title_max_bytes = 240;
inline constexpr std::size_t toast_body_max_bytes = 1000;

// True when the text holds a code point of category Cc (U+0000..U+001F,
// U+007F..U+009F). The scan stops at the first one.
[[nodiscard]] bool holds_control_char(std::string_view text);
// The same for the title, then the body.
[[nodiscard]] bool has_control_chars(std::string_view title, std::string_view body);

// Replaces & < > " ' by their entities, ampersand first, so every special
// character is escaped exactly once (an entity in the input is escaped again).
[[nodiscard]] std::string escape_toast_text(std::string_view text);

// The toast document with the three texts already escaped.
[[nodiscard]] std::string toast_template(std::string_view escaped_target, std::string_view escaped_title,
                                         std::string_view escaped_body);

}  // namespace zun::desktop
