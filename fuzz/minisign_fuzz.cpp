// Mutated public keys and signature files against one fixed package, signed
// once by its key in each of the two algorithms (over the package and over its
// BLAKE2b-512 hash). What must hold: verification succeeds only for the
// untouched signature under the package's key, and then answers the trusted
// comment as signed; the same inputs never verify a package with one byte
// changed. Untouched means the algorithm, the signature, the trusted comment
// and its global signature are as made, in canonical Base64, padded or not. The
// untrusted comments and line endings are not signed, and neither is the key
// id: a label that key and signature must share.
//
// Input: one flags byte, the key file's text, a NUL byte, the signature file's
// text. The texts are Base64-encoded here, as the configuration and the feed
// carry them (flags bit 0: the key padded, bit 1: the signature padded); with
// bit 2 or bit 3 set, the key or the signature text is passed as it is instead,
// for the outer Base64 reader.
#include <sodium.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/facilities/updater/minisign.h"

namespace {

constexpr std::string_view package = "tnw-zun-desktop 0.1.8 for linux-x86_64\n";
constexpr std::string_view tampered_package = "tnw-zun-desktop 0.1.9 for linux-x86_64\n";
constexpr std::string_view trusted_comment = "version:0.1.8 platform:linux-x86_64";

constexpr std::string_view key_file =
    "untrusted comment: minisign public key B2AD72BFEE208E86\n"
    "RWSGjiDuv3KtspcvBt/FlWdFk0FXh8hFy7D4cTL30q+DW/hjciiJgO8a\n";

// The lines after the untrusted comment of the two signatures: algorithm, key
// id and signature; the trusted comment; the global signature.
constexpr std::array<std::array<std::string_view, 3>, 2> signature_lines = {{
    {"RUSGjiDuv3KtsutmMnFxck1ANc1jLUc3kbNp6J087FVwoHInEgwzfQfcTob7KedJb9KMDMac/0PgDOEjcecHlrSKPLLSN0bq/Aw=",
     "trusted comment: version:0.1.8 platform:linux-x86_64",
     "SkgKNHS/WXc2DldnHl44CZvSi8Xz6YS4I1XawAR/pSU0XvlZvscxhSXihbSxgk6YgIWF9fukoSjtFDRrOYDDBw=="},
    {"RWSGjiDuv3Ktsuz72aeHa21VAOY6J9JXbb+XHWKY3mipmEjdjFy8dBEFeNZni/avRR7KKfTFN7X+dYEpOoIvpzYd+fINLyBxGg0=",
     "trusted comment: version:0.1.8 platform:linux-x86_64",
     "3YN9vpupjOQOBAnO8W4TLfhbREIGNJF/ACadiDMGM04VCuett1Dp7bHmw0yO1hik7q3sePIRByG72rRCEaH9Aw=="},
}};
constexpr std::size_t key_id_at = 2, key_id_end = 10;  // in the decoded first line

[[noreturn]] void violated(const char* rule) {
  std::fprintf(stderr, "%s\n", rule);
  std::abort();
}

std::string base64(std::string_view bytes, bool padded) {
  const int variant = padded ? sodium_base64_VARIANT_ORIGINAL : sodium_base64_VARIANT_ORIGINAL_NO_PADDING;
  std::string text(sodium_base64_encoded_len(bytes.size(), variant), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    variant);
  text.resize(text.size() - 1);  // the terminating NUL
  return text;
}

// Only the canonical text of some bytes, padded or not.
std::optional<std::string> canonical_unbase64(std::string_view text) {
  for (int variant : {sodium_base64_VARIANT_ORIGINAL, sodium_base64_VARIANT_ORIGINAL_NO_PADDING}) {
    std::string bytes(text.size(), '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                          nullptr, &length, &end, variant) != 0 ||
        end != text.data() + text.size())
      continue;
    bytes.resize(length);
    if (base64(bytes, variant == sodium_base64_VARIANT_ORIGINAL) == text) return bytes;
  }
  return std::nullopt;
}

// Lines split at "\n", each without one "\r" before it, trailing empty lines dropped.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// The signature file's text carries one of the two signatures as made, the key id aside.
bool is_untouched_signature(std::string_view text) {
  std::vector<std::string_view> lines = lines_of(text);
  if (lines.size() != 4) return false;
  auto first = canonical_unbase64(lines[1]);
  auto global = canonical_unbase64(lines[3]);
  if (!first || !global) return false;
  for (const auto& made : signature_lines) {
    const std::string made_first = *canonical_unbase64(made[0]);
    if (first->size() == made_first.size() && first->compare(0, key_id_at, made_first, 0, key_id_at) == 0 &&
        first->compare(key_id_end, std::string::npos, made_first, key_id_end) == 0 && lines[2] == made[1] &&
        *global == *canonical_unbase64(made[2]))
      return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if (sodium_init() < 0) std::abort();
  static const zun::host::MinisignPublicKey true_key = [] {
    auto key = zun::host::parse_minisign_public_key(base64(key_file, false));
    if (!key) std::abort();
    return key.value();
  }();

  const std::uint8_t flags = data[0];
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t nul = input.find('\0');
  const std::string_view key_text = input.substr(0, nul);
  const std::string_view signature_text = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);
  const std::string configured_key = flags & 4 ? std::string(key_text) : base64(key_text, flags & 1);
  const std::string feed_signature = flags & 8 ? std::string(signature_text) : base64(signature_text, flags & 2);

  auto key = zun::host::parse_minisign_public_key(configured_key);
  if (!key) return 0;
  auto comment = zun::host::verify_minisign(key.value(), feed_signature, package);
  if (zun::host::verify_minisign(key.value(), feed_signature, tampered_package))
    violated("a package with one byte changed was verified");
  if (!comment) return 0;

  if (key.value().key != true_key.key) violated("a signature was verified under another key than the package's");
  auto decoded = canonical_unbase64(feed_signature);
  if (!decoded || !is_untouched_signature(*decoded)) violated("a changed signature was verified");
  if (comment.value() != trusted_comment) violated("the verified trusted comment is not the one signed");
  return 0;
}
