/*
 * Parses, orders and prints semantic versions. parse_semantic_version first removes the build
 * metadata and then the pre-release, checking each with valid_identifiers. It reads the three
 * numeric parts with numeric_part, which refuses leading zeros and values beyond 64 bits.
 * compare_versions orders by major, minor and patch, and passes ties to compare_pre. to_string
 * writes the parsed form back, which never includes build metadata.
 */
#include "host/core/app_context.h"

#include <algorithm>
#include <charconv>

namespace zun::host {
namespace {

std::optional<uint64_t> numeric_part(std::string_view text) {
  // Only digits are accepted, with "0" allowed but "01" refused; from_chars fails on overflow or a
  // sign, and the end check refuses trailing characters such as "1a".
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Pre-release identifiers compare numerically when both are numbers, else by
// bytes; a numeric one ranks lower; a shorter list of equal prefix ranks lower.
int compare_pre(std::string_view a, std::string_view b) {
  // A version with no pre-release ranks above one with any, so 1.0.0 is greater than 1.0.0-rc.1.
  if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : (a.empty() ? 1 : -1);
  while (true) {
    std::string_view ia = a.substr(0, a.find('.')), ib = b.substr(0, b.find('.'));
    auto na = numeric_part(ia), nb = numeric_part(ib);
    int order = 0;
    // Example: "rc.2" against "rc.10" compares 2 with 10 as numbers and gives -1, where a byte
    // compare would give +1.
    if (na && nb) order = *na < *nb ? -1 : (*na > *nb ? 1 : 0);
    else if (na || nb) order = na ? -1 : 1;
    else order = ia.compare(ib) < 0 ? -1 : (ia.compare(ib) > 0 ? 1 : 0);
    if (order != 0) return order;
    bool more_a = ia.size() < a.size(), more_b = ib.size() < b.size();
    // When either list runs out, the one with identifiers left ranks higher, so "rc" is less than
    // "rc.1".
    if (!more_a || !more_b) return more_a == more_b ? 0 : (more_a ? 1 : -1);
    a.remove_prefix(ia.size() + 1), b.remove_prefix(ib.size() + 1);
  }
}

bool is_identifier_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Pre-release and build metadata: dot-separated identifiers of [0-9A-Za-z-],
// none empty; a pre-release identifier of digits only has no leading zero.
bool valid_identifiers(std::string_view text, bool pre_release) {
  for (;;) {
    std::string_view part = text.substr(0, text.find('.'));
    if (part.empty() || !std::ranges::all_of(part, is_identifier_char)) return false;
    if (pre_release && part.size() > 1 && part[0] == '0' &&
        std::ranges::all_of(part, [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    if (part.size() == text.size()) return true;
    text.remove_prefix(part.size() + 1);
  }
}

}  // namespace

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
  // Build metadata is cut first because it may itself contain '-', as in "1.0.0+build-7"; the
  // first '-' left after that then begins the pre-release.
  if (auto plus = text.find('+'); plus != std::string_view::npos) {
    if (!valid_identifiers(text.substr(plus + 1), false)) return std::nullopt;
    text = text.substr(0, plus);  // build metadata takes no part in order
  }
  std::string_view pre;
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    pre = text.substr(dash + 1);
    if (!valid_identifiers(pre, true)) return std::nullopt;
    text = text.substr(0, dash);
  }
  SemanticVersion version;
  uint64_t* parts[] = {&version.major, &version.minor, &version.patch};
  for (int i = 0; i < 3; ++i) {
    std::size_t dot = text.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return std::nullopt;
    auto value = numeric_part(text.substr(0, dot));
    if (!value) return std::nullopt;
    *parts[i] = *value;
    text = i < 2 ? text.substr(dot + 1) : std::string_view();
  }
  version.pre = std::string(pre);
  return version;
}

int compare_versions(const SemanticVersion& a, const SemanticVersion& b) {
  if (a.major != b.major) return a.major < b.major ? -1 : 1;
  if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
  if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
  return compare_pre(a.pre, b.pre);
}

std::string to_string(const SemanticVersion& version) {
  std::string text =
      std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.patch);
  if (!version.pre.empty()) text += "-" + version.pre;
  return text;
}

}  // namespace zun::host
