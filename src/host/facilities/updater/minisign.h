#pragma once
// minisign signatures, as the updater checks its packages.
//
// Public key (the configured form): Base64 of the key file's text, whose second
// line is the Base64 of "Ed" + 8-byte key id + 32-byte Ed25519 key.
// Signature (the feed's form): Base64 of the .minisig file's text:
//   untrusted comment: ...
//   Base64 of algorithm ("Ed": over the data, "ED": over its BLAKE2b-512 hash)
//             + 8-byte key id + 64-byte Ed25519 signature
//   trusted comment: <text>
//   Base64 of the 64-byte Ed25519 global signature over signature + <text>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/core/result.h"

namespace zun::host {

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

// Standard Base64, padded or not; nullopt on any other character or length.
[[nodiscard]] std::optional<std::string> decode_base64(std::string_view text);

[[nodiscard]] Result<MinisignPublicKey> parse_minisign_public_key(std::string_view base64_key_file);

// The signature's trusted comment, only when the signature is made by this key
// (same key id), is valid for `data` by its algorithm, and the comment's global
// signature holds.
[[nodiscard]] Result<std::string> verify_minisign(const MinisignPublicKey& key, std::string_view base64_signature_file,
                                                  std::string_view data);

}  // namespace zun::host
