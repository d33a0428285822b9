/*
 * Decodes minisign public keys and signatures and verifies them with Ed25519 through libsodium,
 * looked up at run time. decode_base64 is the first step of every parse and returns nullopt when
 * libsodium is missing, so both parsers fail before reaching the direct sodium() calls in
 * ed25519_valid and verify_minisign. verify_minisign checks the key id first. It then checks the
 * data's signature, made either directly or over a BLAKE2b-512 hash. Last it checks the global
 * signature over the signature plus the trusted comment.
 */
#include "host/facilities/updater/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/facilities/updater/opened_library.h"

namespace zun::host {
namespace {

constexpr std::string_view untrusted_prefix = "untrusted comment: ";
constexpr std::string_view trusted_prefix = "trusted comment: ";
constexpr std::size_t signature_bytes = crypto_sign_BYTES;        // 64
constexpr std::size_t public_key_bytes = crypto_sign_PUBLICKEYBYTES;  // 32

// libsodium is opened at the first key or signature read (opened_library.h).
struct Sodium {
  int (*init)();
  int (*base642bin)(unsigned char*, std::size_t, const char*, std::size_t, const char*, std::size_t*, const char**,
                    int);
  int (*sign_verify_detached)(const unsigned char*, const unsigned char*, unsigned long long, const unsigned char*);
  int (*generichash)(unsigned char*, std::size_t, const unsigned char*, unsigned long long, const unsigned char*,
                     std::size_t);
};

// Null when the library cannot be opened or started: then no key or
// signature reads, and so no update is ever taken.
const Sodium* sodium() {
  // sodium_init returns 0 or 1 on success and a negative value on failure. The pointer, null
  // included, is cached for the process.
  static const Sodium* const loaded = []() -> const Sodium* {
    void* library = dlopen(ZUN_LIBSODIUM_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    static Sodium sodium;
    auto find = [library](auto*& function, const char* name) { return find_function(library, function, name); };
    if (!find(sodium.init, "sodium_init") || !find(sodium.base642bin, "sodium_base642bin") ||
        !find(sodium.sign_verify_detached, "crypto_sign_verify_detached") ||
        !find(sodium.generichash, "crypto_generichash") || sodium.init() < 0)
      return nullptr;
    return &sodium;
  }();
  return loaded;
}

// Splits on LF, strips one trailing CR from each line, and drops trailing empty lines while
// keeping inner ones. For example, a CR LF b LF LF gives the lines a and b, and the final empty
// line is removed.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

struct Signature {
  std::array<std::uint8_t, 2> algorithm{};
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, signature_bytes> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, signature_bytes> global_signature{};
};

Result<Signature> parse_signature(std::string_view base64_signature_file) {
  auto text = decode_base64(base64_signature_file);
  if (!text) return fail("the update signature is not valid Base64");
  std::vector<std::string_view> lines = split_lines(*text);
  // Exactly four lines are accepted: untrusted comment, packed signature, trusted comment and
  // global signature. The untrusted comment's text is never read.
  if (lines.size() != 4 || !lines[0].starts_with(untrusted_prefix) || !lines[2].starts_with(trusted_prefix))
    return fail("the update signature is malformed");
  auto packed = decode_base64(lines[1]);
  auto global = decode_base64(lines[3]);
  // The packed line must be 2 + 8 + 64 = 74 bytes and the global one 64. The algorithm bytes are
  // checked later, in verify_minisign.
  if (!packed || packed->size() != 2 + 8 + signature_bytes || !global || global->size() != signature_bytes)
    return fail("the update signature is malformed");
  Signature signature;
  std::memcpy(signature.algorithm.data(), packed->data(), 2);
  std::memcpy(signature.key_id.data(), packed->data() + 2, 8);
  std::memcpy(signature.signature.data(), packed->data() + 10, signature_bytes);
  // This is everything after the prefix. split_lines has already removed any CR, so CRLF and LF
  // files yield the same comment text.
  signature.trusted_comment = std::string(lines[2].substr(trusted_prefix.size()));
  std::memcpy(signature.global_signature.data(), global->data(), signature_bytes);
  return signature;
}

// sodium() is not null here, because every caller has already decoded Base64, which needs the
// library. crypto_sign_verify_detached returns 0 only for a valid signature.
bool ed25519_valid(const std::uint8_t* signature, std::string_view message, const MinisignPublicKey& key) {
  return sodium()->sign_verify_detached(signature, reinterpret_cast<const unsigned char*>(message.data()),
                                     message.size(), key.key.data()) == 0;
}

}  // namespace

std::optional<std::string> decode_base64(std::string_view text) {
  const Sodium* library = sodium();
  if (!library) return std::nullopt;
  // libsodium reads a byte with the high bit set as the character of its low
  // seven bits (0xAF as '/'), so a text it would take is not yet Base64.
  auto in_alphabet = [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
           c == '=';
  };
  if (!std::ranges::all_of(text, in_alphabet)) return std::nullopt;
  // Leaves room for the decoded bytes plus slack for an unpadded tail. The 100 characters of a
  // 74-byte signature line give 75 + 3 = 78 bytes, which are trimmed to the decoded 74 below.
  std::string bytes(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // Padded when the length says so; libsodium's variants each take one form.
  int variant = text.size() % 4 == 0 && text.ends_with('=') ? sodium_base64_VARIANT_ORIGINAL
                                                            : sodium_base64_VARIANT_ORIGINAL_NO_PADDING;
  // The whole text must be consumed: if end stops short of the text's end, the decoder halted on
  // trailing characters, and the text is rejected.
  if (library->base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                        nullptr, &length, &end, variant) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  bytes.resize(length);
  return bytes;
}

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view base64_key_file) {
  auto text = decode_base64(base64_key_file);
  if (!text) return fail("the update public key is not valid Base64");
  std::vector<std::string_view> lines = split_lines(*text);
  if (lines.size() != 2 || !lines[0].starts_with(untrusted_prefix)) return fail("the update public key is malformed");
  auto packed = decode_base64(lines[1]);
  // The packed key must be 2 + 8 + 32 = 42 bytes, and only the "Ed" algorithm is accepted for a
  // key.
  if (!packed || packed->size() != 2 + 8 + public_key_bytes || packed->compare(0, 2, "Ed") != 0)
    return fail("the update public key is malformed");
  MinisignPublicKey key;
  std::memcpy(key.key_id.data(), packed->data() + 2, 8);
  std::memcpy(key.key.data(), packed->data() + 10, public_key_bytes);
  return key;
}

Result<std::string> verify_minisign(const MinisignPublicKey& key, std::string_view base64_signature_file,
                                    std::string_view data) {
  auto parsed = parse_signature(base64_signature_file);
  if (!parsed) return parsed.error();
  const Signature& signature = parsed.value();
  // The key id is compared before any signature work, so a signature from another key fails with
  // this message rather than as invalid.
  if (signature.key_id != key.key_id) return fail("the update was signed with another key than the update key");

  std::string prehash;
  // "ED" signs the 64-byte BLAKE2b-512 hash of the data rather than the data itself, so data is
  // pointed at prehash, which outlives its use below.
  if (signature.algorithm == std::array<std::uint8_t, 2>{'E', 'D'}) {
    prehash.resize(crypto_generichash_BYTES_MAX);  // BLAKE2b-512
    sodium()->generichash(reinterpret_cast<unsigned char*>(prehash.data()), prehash.size(),
                       reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr, 0);
    data = prehash;
  } else if (signature.algorithm != std::array<std::uint8_t, 2>{'E', 'd'}) {
    return fail("the update signature uses an unknown algorithm");
  }
  if (!ed25519_valid(signature.signature.data(), data, key)) return fail("the update package's signature is invalid");

  // The global signature covers the 64 signature bytes followed by the trusted comment, so the
  // comment cannot be altered or moved to another signature without failing here.
  std::string signed_comment(reinterpret_cast<const char*>(signature.signature.data()), signature_bytes);
  signed_comment += signature.trusted_comment;
  if (!ed25519_valid(signature.global_signature.data(), signed_comment, key))
    return fail("the update signature's trusted comment is invalid");
  return signature.trusted_comment;
}

}  // namespace zun::host
