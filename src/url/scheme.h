/*
 * Maps a scheme name to one of seven SchemeType values and tells, per type, whether it is special
 * and which port it defaults to. Matching is exact and case-sensitive, so the name must already be
 * lower case; any other name, such as "blob", yields kOther.
 */
#pragma once
// The special schemes and their default ports.

#include <cstdint>
#include <optional>
#include <string_view>

namespace zun::url::detail {

enum class SchemeType : std::uint8_t { kOther, kHttp, kHttps, kWs, kWss, kFtp, kFile };

constexpr SchemeType scheme_type(std::string_view scheme) {
  if (scheme == "http") return SchemeType::kHttp;
  if (scheme == "https") return SchemeType::kHttps;
  if (scheme == "ws") return SchemeType::kWs;
  if (scheme == "wss") return SchemeType::kWss;
  if (scheme == "ftp") return SchemeType::kFtp;
  if (scheme == "file") return SchemeType::kFile;
  return SchemeType::kOther;
}

constexpr bool is_special(SchemeType t) { return t != SchemeType::kOther; }

// Only the file scheme and non-special schemes have no default port.
constexpr std::optional<std::uint16_t> default_port(SchemeType t) {
  switch (t) {
    case SchemeType::kHttp:
    case SchemeType::kWs: return 80;
    case SchemeType::kHttps:
    case SchemeType::kWss: return 443;
    case SchemeType::kFtp: return 21;
    case SchemeType::kFile:
    case SchemeType::kOther: break;
  }
  return std::nullopt;
}

}  // namespace zun::url::detail
