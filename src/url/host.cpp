// The host parser: IPv6 in brackets, opaque hosts of non-special URLs, and
// domains (to ASCII, then IPv4 when the domain ends in a number).
#include <cstddef>

#include "url/encode_sets.h"
#include "url/host_internal.h"
#include "url/url.h"

namespace zun::url {
namespace {

constexpr detail::EncodeSet make_forbidden_host() {
  detail::EncodeSet set{};
  // The explicit length 17 keeps the leading NUL byte, where a view built from the literal alone
  // would stop.
  for (char c : std::string_view("\0\t\n\r #/:<>?@[\\]^|", 17)) set[static_cast<unsigned char>(c)] = true;
  return set;
}
constexpr detail::EncodeSet kForbiddenHost = make_forbidden_host();

// A domain also forbids every C0 control, '%' and DEL. It is checked after domain_to_ascii, on the
// ASCII result.
constexpr detail::EncodeSet make_forbidden_domain() {
  detail::EncodeSet set = kForbiddenHost;
  for (int i = 0; i < 0x20; ++i) set[i] = true;
  set['%'] = true;
  set[0x7F] = true;
  return set;
}
constexpr detail::EncodeSet kForbiddenDomain = make_forbidden_domain();

bool contains_any(std::string_view s, const detail::EncodeSet& set) noexcept {
  for (char c : s) {
    if (set[static_cast<unsigned char>(c)]) return true;
  }
  return false;
}

bool parse_opaque_host(std::string_view input, std::string& out) {
  if (contains_any(input, kForbiddenHost)) return false;
  // Opaque hosts are not lowercased or mapped: only bytes below 0x20 or above 0x7E are
  // percent-encoded.
  detail::append_encoded(out, input, detail::kC0ControlSet);
  return true;
}

bool parse_domain(std::string_view input, std::string& out) {
  // Without a '%', decoding is skipped and domain_to_ascii reads the input view, with no copy.
  const bool has_percent = input.find('%') != std::string_view::npos;
  std::string decoded;
  if (has_percent) detail::append_decoded(decoded, input);
  const std::string_view domain = has_percent ? std::string_view(decoded) : input;

  const std::size_t start = out.size();
  if (!detail::domain_to_ascii(domain, out)) return false;
  const std::string_view ascii(out.data() + start, out.size() - start);
  if (contains_any(ascii, kForbiddenDomain)) return false;
  if (!detail::ends_in_a_number(ascii)) return true;
  const auto ipv4 = detail::parse_ipv4(ascii);
  if (!ipv4) return false;
  out.resize(start);
  detail::serialize_ipv4(*ipv4, out);
  return true;
}

}  // namespace

bool parse_host(std::string_view input, bool is_opaque, std::string& out) {
  if (!input.empty() && input.front() == '[') {
    // A lone "[" has size 1 and fails here, so the substring below never gets a negative length.
    if (input.size() < 2 || input.back() != ']') return false;
    const auto address = detail::parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return false;
    detail::serialize_ipv6(*address, out);
    return true;
  }
  if (is_opaque) return parse_opaque_host(input, out);
  // An empty non-opaque host fails here; the opaque branch above accepts an empty host.
  if (input.empty()) return false;
  return parse_domain(input, out);
}

}  // namespace zun::url
