#pragma once
// Pieces of host parsing that the parser and the tests reach apart.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zun::url::detail {

// UTS #46 ToASCII with the flags the URL standard's "domain to ASCII" uses.
// Appends the result to `out`; false on failure.
[[nodiscard]] bool domain_to_ascii(std::string_view domain, std::string& out);

[[nodiscard]] bool ends_in_a_number(std::string_view domain) noexcept;
[[nodiscard]] std::optional<std::uint32_t> parse_ipv4(std::string_view input) noexcept;
[[nodiscard]] std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view input) noexcept;
void serialize_ipv4(std::uint32_t address, std::string& out);
void serialize_ipv6(const std::array<std::uint16_t, 8>& address, std::string& out);

}  // namespace zun::url::detail
