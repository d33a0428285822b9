// Domain to ASCII: UTS #46 ToASCII through ICU, with the URL standard's flags
// (CheckHyphens, UseSTD3ASCIIRules and VerifyDnsLength off; CheckBidi and
// CheckJoiners on; nontransitional processing).
#include <unicode/uchar.h>
#include <unicode/uidna.h>
#include <unicode/utf8.h>

#include <cstddef>
#include <vector>

#include "url/host_internal.h"
#include "url/utf8.h"

namespace zun::url::detail {
namespace {

const UIDNA* uts46() {
  static const UIDNA* const idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    const UIDNA* created = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                               UIDNA_NONTRANSITIONAL_TO_ASCII |
                                               UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                           &status);
    return U_SUCCESS(status) ? created : nullptr;
  }();
  return idna;
}

// Errors that ICU reports for checks the URL standard turns off.
constexpr std::uint32_t kIgnoredErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                         UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
                                         UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN |
                                         UIDNA_ERROR_HYPHEN_3_4;

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// A domain that is all ASCII maps to its lower case without further checks,
// whatever its labels look like (invalid punycode included), so ICU is skipped.
bool is_ascii(std::string_view domain) noexcept {
  for (char c : domain) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The IDNA mapping table changed after Unicode 15.0, the version of the ICU this
// builds against: assigned default-ignorable code points are now ignored, except
// the bidi controls, the tags and the two joiners (kept for the joiner check); Georgian capitals and a few letters that
// once had no lower case map to it, capital sharp s maps to sharp s, and five
// compatibility ideographs map to their corrected decompositions. Returns the
// mapped code point, or -1 for one that is dropped.
UChar32 current_mapping(UChar32 c) {
  if (c == 0x200C || c == 0x200D) return c;
  if (u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) &&
      !u_hasBinaryProperty(c, UCHAR_BIDI_CONTROL) && u_charType(c) != U_UNASSIGNED &&
      (c < 0xE0000 || c > 0xE0FFF)) {
    return -1;
  }
  if ((c >= 0x10A0 && c <= 0x10C5) || c == 0x10C7 || c == 0x10CD) return c + 0x1C60;
  switch (c) {
    case 0x1E9E: return 0x00DF;
    case 0x04C0: return 0x04CF;
    case 0x2132: return 0x214E;
    case 0x2183: return 0x2184;
    case 0x2F868: return 0x36FC;
    case 0x2F874: return 0x5F53;
    case 0x2F91F: return 0x243AB;
    case 0x2F95F: return 0x7AEE;
    case 0x2F9BF: return 0x45D7;
    default: return c;
  }
}

// `domain` is valid UTF-8 here.
std::string apply_current_mapping(std::string_view domain) {
  std::string mapped;
  mapped.reserve(domain.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(domain.data());
  const auto length = static_cast<int32_t>(domain.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    c = current_mapping(c);
    if (c < 0) continue;
    char buffer[4];
    int32_t n = 0;
    U8_APPEND_UNSAFE(buffer, n, c);
    mapped.append(buffer, static_cast<std::size_t>(n));
  }
  return mapped;
}

bool icu_to_ascii(std::string_view input, std::string& out) {
  const std::string mapped = apply_current_mapping(input);
  const std::string_view domain = mapped;
  const UIDNA* idna = uts46();
  if (idna == nullptr || domain.size() > 0x7FFFFFF) return false;
  std::vector<char> buffer(domain.size() * 4 + 64);
  for (int attempt = 0; attempt < 2; ++attempt) {
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uidna_nameToASCII_UTF8(
        idna, domain.data(), static_cast<int32_t>(domain.size()), buffer.data(),
        static_cast<int32_t>(buffer.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      buffer.resize(static_cast<std::size_t>(length) + 1);
      continue;
    }
    if (U_FAILURE(status) || (info.errors & ~kIgnoredErrors) != 0) return false;
    out.append(buffer.data(), static_cast<std::size_t>(length));
    return true;
  }
  return false;
}

}  // namespace

bool domain_to_ascii(std::string_view domain, std::string& out) {
  const std::size_t start = out.size();
  if (is_ascii(domain)) {
    for (char c : domain) out.push_back(ascii_lower(c));
  } else {
    // Invalid UTF-8 decodes to U+FFFD, which UTS #46 disallows.
    if (!is_valid_utf8(domain) || !icu_to_ascii(domain, out)) return false;
  }
  return out.size() > start;
}

}  // namespace zun::url::detail
