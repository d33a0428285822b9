/*
 * Checks the offline page bundle and the lookup that serves it: the three files and their content
 * types, their encoding and line endings, the page's content security policy, the fallback order
 * of AssetProvider::lookup, and that the single script hash is the SHA-256 of offline.js.
 * offline_provider pairs the bundle with its hashes, as the tests below use it. is_utf8 is a
 * strict decoder applied to every file's bytes.
 */
#include "config/offline_assets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sodium.h>

#include <array>
#include <string>
#include <string_view>

#include "host/core/asset_provider.h"

namespace {

using zun::host::Asset;
using zun::host::AssetProvider;

AssetProvider offline_provider() {
  return AssetProvider(zun::config::offline_assets(), zun::config::script_hashes());
}

// Strict UTF-8: no stray continuation bytes, no overlong forms, no surrogates.
bool is_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte sets the sequence length. Continuation bytes 0x80–0xBF, the overlong two-byte
    // leads 0xC0–0xC1 and leads from 0xF5 up get 0 and are rejected; for example 0xE2 gives 3.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    // Also rejects a sequence cut off by the end of the text.
    if (length == 0 || i + length > text.size()) {
      return false;
    }
    // Keeps the lead's payload bits; for length 3 the mask is 0x7F >> 3 = 0x0F, so 0xE2
    // contributes 2.
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) {
        return false;
      }
      // Each continuation adds six bits, so E2 82 AC builds 2, then 0x82, then 0x20AC.
      code = (code << 6) | (next & 0x3F);
    }
    // Rejects overlong three- and four-byte forms, values above 0x10FFFF and surrogates; overlong
    // two-byte forms were already refused by the lead check.
    if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) || code > 0x10FFFF ||
        (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

TEST(OfflineAssets, HoldsTheThreeFilesWithTheirContentTypes) {
  const auto assets = zun::config::offline_assets();
  ASSERT_EQ(assets.size(), 3u);
  const std::array<std::pair<std::string_view, std::string_view>, 3> expected{{
      {"/offline.js", "text/javascript"},
      {"/index.html", "text/html"},
      {"/offline.css", "text/css"},
  }};
  // The files are compared by index, so their order in the bundle is part of the check.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(assets[i].path, expected[i].first);
    EXPECT_EQ(assets[i].content_type, expected[i].second);
    EXPECT_FALSE(assets[i].bytes.empty()) << assets[i].path;
  }
}

TEST(OfflineAssets, FilesAreUtf8WithoutBomAndEndEveryLineWithLineFeed) {
  for (const Asset& asset : zun::config::offline_assets()) {
    SCOPED_TRACE(asset.path);
    EXPECT_TRUE(is_utf8(asset.bytes));
    EXPECT_FALSE(asset.bytes.starts_with("\xEF\xBB\xBF"));
    // No carriage return anywhere, which rules out CRLF line endings.
    EXPECT_EQ(asset.bytes.find('\r'), std::string_view::npos);
    EXPECT_TRUE(asset.bytes.ends_with('\n'));
  }
}

TEST(OfflineAssets, PagePolicyAllowsOnlyItsOwnFilesAndTheBridge) {
  const AssetProvider provider = offline_provider();
  const Asset* page = provider.lookup("/index.html");
  ASSERT_NE(page, nullptr);
  EXPECT_THAT(std::string(page->bytes),
              testing::HasSubstr("<meta http-equiv=\"Content-Security-Policy\" content=\""
                                 "default-src 'none'; style-src 'self'; script-src 'self'; "
                                 "connect-src zun-ipc:\">"));
  EXPECT_THAT(std::string(page->bytes), testing::HasSubstr("<script src=\"offline.js\"></script>"));
}

TEST(AssetLookup, FollowsTheFallbackOrder) {
  const std::array<Asset, 4> table{{
      {"/index.html", "text/html", "root index"},
      {"/guide.html", "text/html", "guide"},
      {"/docs/index.html", "text/html", "docs index"},
      {"/app.js", "text/javascript", "script"},
  }};
  // No script hashes are needed, since only the lookup order is tested here.
  const AssetProvider provider({table.begin(), table.end()}, {});
  const std::array<std::pair<std::string_view, std::string_view>, 14> cases{{
      {"/app.js", "script"},
      {"app.js", "script"},  // a leading "/" is optional
      {"/app.js/", "script"},  // one trailing "/" is dropped
      {"", "root index"},
      {"/", "root index"},
      {"/index.html", "root index"},
      {"/guide", "guide"},  // + ".html"
      {"/guide/", "guide"},
      {"/docs", "docs index"},  // + "/index.html"
      {"/docs/", "docs index"},
      {"/docs//", "root index"},  // only one trailing "/" goes
      {"/missing.css", "root index"},  // last resort
      {"/APP.JS", "root index"},  // paths are case-sensitive
      {"/app.js?x=1", "root index"},  // the host hands over the path alone
  }};
  for (const auto& [path, content] : cases) {
    const Asset* asset = provider.lookup(path);
    ASSERT_NE(asset, nullptr) << path;
    EXPECT_EQ(asset->bytes, content) << path;
  }
}

TEST(AssetLookup, RefusesWhenNoCandidateExists) {
  // With no /index.html there is no last resort, so unknown paths, "/" included, return null.
  const AssetProvider provider({{"/app.js", "text/javascript", "script"}}, {});
  EXPECT_EQ(provider.lookup("/other"), nullptr);
  EXPECT_EQ(provider.lookup("/"), nullptr);
  EXPECT_NE(provider.lookup("/app.js"), nullptr);
}

TEST(AssetLookup, ServesTheOfflinePageAtItsAddresses) {
  const AssetProvider provider = offline_provider();
  const auto assets = zun::config::offline_assets();
  for (const Asset& asset : assets) {
    const Asset* found = provider.lookup(asset.path);
    ASSERT_NE(found, nullptr);
    // Compares data pointers: the provider must serve the bundle's own bytes rather than a copy of
    // them.
    EXPECT_EQ(found->bytes.data(), asset.bytes.data()) << asset.path;
  }
  // "/" and the extensionless "/index" both resolve to /index.html.
  EXPECT_EQ(provider.lookup("/")->path, "/index.html");
  EXPECT_EQ(provider.lookup("/index")->path, "/index.html");
}

TEST(ScriptHashes, IsTheSha256SourceOfOfflineJs) {
  const auto hashes = zun::config::script_hashes();
  ASSERT_EQ(hashes.size(), 1u);
  const std::string& source = hashes[0];
  // 53 = 8 for "'sha256-" + 44 base64 characters + 1 closing quote; 44 padded base64 characters
  // carry 32 bytes.
  ASSERT_EQ(source.size(), 53u);
  ASSERT_TRUE(source.starts_with("'sha256-"));
  ASSERT_TRUE(source.ends_with("'"));

  // Drops the 8-character prefix and the closing quote, leaving the 44 base64 characters.
  const std::string base64 = source.substr(8, source.size() - 9);
  std::array<unsigned char, crypto_hash_sha256_BYTES> decoded{};
  std::size_t decoded_size = 0;
  // sodium_base642bin returns 0 on success; the original variant expects padding, and decoded_size
  // must come out to the full 32 bytes.
  ASSERT_EQ(sodium_base642bin(decoded.data(), decoded.size(), base64.data(), base64.size(), nullptr,
                              &decoded_size, nullptr, sodium_base64_VARIANT_ORIGINAL),
            0);
  ASSERT_EQ(decoded_size, decoded.size());

  const AssetProvider provider = offline_provider();
  const Asset* script = provider.lookup("/offline.js");
  ASSERT_NE(script, nullptr);
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  // Hashes the bytes the provider actually serves, so a hash computed over stale file contents
  // fails.
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(script->bytes.data()),
                     script->bytes.size());
  EXPECT_EQ(decoded, digest);
}

}  // namespace
