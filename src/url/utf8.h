#pragma once
// UTF-8 checks and the decoding that replaces invalid sequences with U+FFFD.

#include <string>
#include <string_view>

namespace zun::url::detail {

// True when `in` is well-formed UTF-8 (no overlongs, surrogates or values
// above U+10FFFF).
[[nodiscard]] bool is_valid_utf8(std::string_view in) noexcept;

// Appends `in` to `out`, replacing each maximal invalid subpart with U+FFFD as
// the Encoding Standard's UTF-8 decoder does. A leading BOM is kept.
void append_utf8_replacing(std::string& out, std::string_view in);

}  // namespace zun::url::detail
