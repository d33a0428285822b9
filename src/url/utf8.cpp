/*
 * Validates and repairs UTF-8 by walking the input one sequence at a time with sequence_length.
 * That helper returns the length of a well-formed sequence or, when there is none, reports the
 * length of the maximal invalid subpart. Validation stops at the first failure, while replacement
 * copies good sequences and emits one U+FFFD per invalid subpart.
 */
#include "url/utf8.h"

#include <cstddef>

namespace zun::url::detail {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at in[i], or 0 when none starts there.
// On 0, *bad is set to the length of the maximal invalid subpart (>= 1).
std::size_t sequence_length(std::string_view in, std::size_t i, std::size_t* bad) noexcept {
  const auto b0 = static_cast<unsigned char>(in[i]);
  *bad = 1;
  if (b0 < 0x80) return 1;
  std::size_t need = 0;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    // Narrower second-byte ranges reject overlongs (E0, F0), surrogates (ED) and values above
    // U+10FFFF (F4).
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    // A truncated sequence reports the bytes accepted so far, so E2 82 at the end of input gives
    // bad = 2 and a single U+FFFD.
    if (i + k >= in.size()) return 0;
    const auto b = static_cast<unsigned char>(in[i + k]);
    if (b < lo || b > hi) return 0;
    lo = 0x80;
    hi = 0xBF;
    *bad = k + 1;
  }
  return need + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view in) noexcept {
  std::size_t i = 0;
  while (i < in.size()) {
    if (static_cast<unsigned char>(in[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t bad = 0;
    const std::size_t n = sequence_length(in, i, &bad);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

void append_utf8_replacing(std::string& out, std::string_view in) {
  std::size_t i = 0;
  while (i < in.size()) {
    std::size_t bad = 0;
    const std::size_t n = sequence_length(in, i, &bad);
    if (n == 0) {
      out.append(kReplacement);
      i += bad;
    } else {
      out.append(in.data() + i, n);
      i += n;
    }
  }
}

}  // namespace zun::url::detail
