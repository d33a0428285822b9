#pragma once
// Percent-encode sets of the URL standard as constexpr byte tables, and the
// encoder that appends through them. Bytes >= 0x80 are in every set, so a UTF-8
// sequence is encoded byte by byte, which is its percent-encoding.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zun::url::detail {

using EncodeSet = std::array<bool, 256>;

constexpr EncodeSet make_set(const EncodeSet& base, std::string_view extra) {
  EncodeSet set = base;
  for (char c : extra) set[static_cast<unsigned char>(c)] = true;
  return set;
}

constexpr EncodeSet make_c0_control_set() {
  EncodeSet set{};
  for (int i = 0; i < 256; ++i) set[i] = i < 0x20 || i > 0x7E;
  return set;
}

inline constexpr EncodeSet kC0ControlSet = make_c0_control_set();
inline constexpr EncodeSet kFragmentSet = make_set(kC0ControlSet, " \"<>`");
inline constexpr EncodeSet kQuerySet = make_set(kC0ControlSet, " \"#<>");
inline constexpr EncodeSet kSpecialQuerySet = make_set(kQuerySet, "'");
inline constexpr EncodeSet kPathSet = make_set(kQuerySet, "?^`{}");
inline constexpr EncodeSet kUserinfoSet = make_set(kPathSet, "/:;=@[\\]|");
inline constexpr EncodeSet kComponentSet = make_set(kUserinfoSet, "$%&+,");
// Only letters, digits and "*-._" stay as they are (space is handled apart).
inline constexpr EncodeSet kFormSet = make_set(kComponentSet, "!'()~");

inline constexpr char kUpperHex[] = "0123456789ABCDEF";

inline void append_encoded_byte(std::string& out, unsigned char c) {
  const char triple[3] = {'%', kUpperHex[c >> 4], kUpperHex[c & 0xF]};
  out.append(triple, 3);
}

// Appends `in` to `out`, percent-encoding the bytes in `set`. Runs of bytes that
// stay as they are go in with one append.
inline void append_encoded(std::string& out, std::string_view in, const EncodeSet& set) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const auto c = static_cast<unsigned char>(in[i]);
    if (!set[c]) continue;
    out.append(in.data() + run, i - run);
    append_encoded_byte(out, c);
    run = i + 1;
  }
  out.append(in.data() + run, in.size() - run);
}

constexpr int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decodes `in` into bytes: "%XX" with two hex digits becomes a byte,
// any other '%' stays.
inline void append_decoded(std::string& out, std::string_view in) {
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '%' && in.size() - i >= 3) {
      const int hi = hex_value(in[i + 1]);
      const int lo = hex_value(in[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(in[i]);
  }
}

}  // namespace zun::url::detail
