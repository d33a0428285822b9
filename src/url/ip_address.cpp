// IPv4 and IPv6 host parsing and serialization.
#include <cstddef>
#include <string>
#include <utility>

#include "url/encode_sets.h"
#include "url/host_internal.h"

namespace zun::url::detail {
namespace {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The IPv4 number parser: decimal, "0x" hex or leading-zero octal. An empty
// number after a radix prefix is 0. Values saturate above 2^32, which every
// caller treats as too large.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view in) noexcept {
  // An empty part fails. "0x" is empty after its prefix and yields 0.
  if (in.empty()) return std::nullopt;
  int radix = 10;
  if (in.size() >= 2 && in[0] == '0' && (in[1] == 'x' || in[1] == 'X')) {
    in.remove_prefix(2);
    radix = 16;
  } else if (in.size() >= 2 && in[0] == '0') {
    in.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char c : in) {
    int digit = -1;
    if (is_digit(c)) digit = c - '0';
    else if (radix == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (radix == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0 || digit >= radix) return std::nullopt;
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    // The clamp stops value from overflowing 64 bits on long inputs. It lies above every limit
    // parse_ipv4 accepts, so a clamped number is always rejected there.
    if (value > (1ULL << 33)) value = 1ULL << 33;
  }
  return value;
}

// Splits off the last '.'-separated part, dropping one trailing empty part.
std::string_view last_part(std::string_view domain, bool* only_one) noexcept {
  if (!domain.empty() && domain.back() == '.') domain.remove_suffix(1);
  const std::size_t dot = domain.rfind('.');
  *only_one = dot == std::string_view::npos;
  return *only_one ? domain : domain.substr(dot + 1);
}

}  // namespace

bool ends_in_a_number(std::string_view domain) noexcept {
  if (domain.empty()) return false;
  if (domain.size() == 1 && domain[0] == '.') return false;
  bool only_one = false;
  const std::string_view last = last_part(domain, &only_one);
  // A part made only of decimal digits counts even when it is too large to be an address. Any
  // other part counts only when it parses as an IPv4 number: "0x1F" counts, "0x1G" and "1a" do
  // not.
  if (!last.empty()) {
    bool all_digits = true;
    for (char c : last) all_digits = all_digits && is_digit(c);
    if (all_digits) return true;
  }
  return parse_ipv4_number(last).has_value();
}

std::optional<std::uint32_t> parse_ipv4(std::string_view input) noexcept {
  if (!input.empty() && input.back() == '.') input.remove_suffix(1);
  std::uint64_t numbers[4] = {};
  std::size_t count = 0;
  std::size_t begin = 0;
  while (true) {
    // A fifth part fails before it is parsed.
    if (count == 4) return std::nullopt;
    const std::size_t dot = input.find('.', begin);
    const std::size_t end = dot == std::string_view::npos ? input.size() : dot;
    const auto number = parse_ipv4_number(input.substr(begin, end - begin));
    if (!number) return std::nullopt;
    numbers[count++] = *number;
    if (dot == std::string_view::npos) break;
    begin = dot + 1;
  }
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  // The last number fills every byte the earlier parts leave: with count 2 it may be up to 2^24 -
  // 1, with count 1 up to 2^32 - 1.
  if (numbers[count - 1] >= (1ULL << (8 * (5 - count)))) return std::nullopt;
  std::uint64_t address = numbers[count - 1];
  // Earlier parts fill bytes from the top: part i is shifted left by 24 - 8i bits.
  for (std::size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

// A "::" records in compress the index where the elided zeros go. Pieces after it are first
// written one after another and then moved to the end of the array.
std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view in) noexcept {
  std::array<std::uint16_t, 8> address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  const auto at = [&](std::size_t i) { return i < in.size() ? in[i] : '\0'; };
  const auto eof = [&] { return p >= in.size(); };
  // A leading ':' must begin "::". For "::1", compress and piece become 1 and the "1" lands in
  // piece 1 until the final move.
  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    compress = ++piece;
  }
  while (!eof()) {
    if (piece == 8) return std::nullopt;
    if (in[p] == ':') {
      if (compress) return std::nullopt;
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    // At most four hex digits form a piece. In "12345" the fifth digit stays in place and is
    // rejected below, since it is neither ':' nor '.'.
    while (length < 4 && !eof() && hex_value(in[p]) >= 0) {
      value = value * 16 + static_cast<unsigned>(hex_value(in[p]));
      ++p;
      ++length;
    }
    // A '.' means the digits just read began an embedded IPv4 address. p is moved back to read
    // them again as decimal, and the address must fit into pieces 6 and 7.
    if (!eof() && in[p] == '.') {
      if (length == 0) return std::nullopt;
      p -= length;
      if (piece > 6) return std::nullopt;
      int numbers_seen = 0;
      while (!eof()) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (in[p] == '.' && numbers_seen < 4) ++p;
          else return std::nullopt;
        }
        if (eof() || !is_digit(in[p])) return std::nullopt;
        while (!eof() && is_digit(in[p])) {
          const int number = in[p] - '0';
          if (ipv4_piece == -1) ipv4_piece = number;
          else if (ipv4_piece == 0) return std::nullopt;
          else ipv4_piece = ipv4_piece * 10 + number;
          if (ipv4_piece > 255) return std::nullopt;
          ++p;
        }
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + ipv4_piece);
        ++numbers_seen;
        // Every two IPv4 numbers fill one 16-bit piece, high byte first.
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (!eof() && in[p] == ':') {
      ++p;
      // A single trailing ':' fails.
      if (eof()) return std::nullopt;
    } else if (!eof()) {
      return std::nullopt;
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    // For "1::2", piece 0 holds 1, compress is 2 and piece ends at 3. swaps is 1, so address[2] is
    // swapped into address[7], giving 1 in piece 0 and 2 in piece 7.
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return address;
}

void serialize_ipv4(std::uint32_t address, std::string& out) {
  for (int i = 3; i >= 0; --i) {
    out.append(std::to_string((address >> (8 * i)) & 0xFF));
    if (i != 0) out.push_back('.');
  }
}

void serialize_ipv6(const std::array<std::uint16_t, 8>& address, std::string& out) {
  // The first longest run of two or more zero pieces is written as "::".
  std::size_t compress = 8;
  // best starts at 1, so a single zero piece is never compressed. Only a strictly longer run
  // replaces the one found, so a tie keeps the earlier run.
  std::size_t best = 1;
  for (std::size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best) {
      best = j - i;
      compress = i;
    }
    i = j;
  }
  out.push_back('[');
  for (std::size_t i = 0; i < 8; ++i) {
    if (i == compress) {
      // The "::" takes the place of the run and of the ':' after the piece before it; at index 0
      // both colons are written here. Pieces 1,0,0,0,0,0,0,1 give "[1::1]".
      out.append(i == 0 ? "::" : ":");
      i += best - 1;
      continue;
    }
    constexpr char kHex[] = "0123456789abcdef";
    char buf[4];
    int n = 0;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const int digit = (address[i] >> shift) & 0xF;
      // Leading zero digits are skipped but the last digit always prints, so 0 gives "0" and
      // 0x00AB gives "ab".
      if (n == 0 && digit == 0 && shift != 0) continue;
      buf[n++] = kHex[digit];
    }
    out.append(buf, static_cast<std::size_t>(n));
    if (i != 7) out.push_back(':');
  }
  out.push_back(']');
}

}  // namespace zun::url::detail
