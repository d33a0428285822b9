// Any text as the update feed, against the running version. What must hold:
// an offer is made only for a semantic version newer than ours, with a package
// address and a signature (non-empty texts) under this build's platform key,
// all taken from the feed as written; a feed that holds such an entry is
// offered; and nothing else throws or crashes. The semantic version grammar
// and its order are checked here independently of the reader's own code.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "host/facilities/updater/updater.h"

namespace {

using zun::host::Json;

[[noreturn]] void violated(const char* rule, std::string_view feed) {
  std::fprintf(stderr, "%s\nfeed: %.*s\n", rule, static_cast<int>(feed.size()), feed.data());
  std::abort();
}

// ---- semantic versions, by the grammar of semver.org ----

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_identifier_char(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'; }

// Dot-separated, non-empty identifiers of [0-9A-Za-z-]; with `numeric_rule`,
// an all-digit identifier has no leading zero.
std::optional<std::vector<std::string_view>> identifiers(std::string_view text, bool numeric_rule) {
  std::vector<std::string_view> parts;
  for (;;) {
    std::size_t dot = text.find('.');
    std::string_view part = text.substr(0, dot);
    if (part.empty()) return std::nullopt;
    bool digits = true;
    for (char c : part) {
      if (!is_identifier_char(c)) return std::nullopt;
      digits = digits && is_digit(c);
    }
    if (numeric_rule && digits && part.size() > 1 && part[0] == '0') return std::nullopt;
    parts.push_back(part);
    if (dot == std::string_view::npos) return parts;
    text.remove_prefix(dot + 1);
  }
}

bool all_digits(std::string_view text) {
  for (char c : text)
    if (!is_digit(c)) return false;
  return !text.empty();
}

struct Version {
  std::vector<std::string_view> core;  // major, minor, patch as written
  std::vector<std::string_view> pre;
};

std::optional<Version> read_version(std::string_view text) {
  std::size_t plus = text.find('+');
  if (plus != std::string_view::npos && !identifiers(text.substr(plus + 1), false)) return std::nullopt;
  text = text.substr(0, plus);
  Version version;
  std::size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    auto pre = identifiers(text.substr(dash + 1), true);
    if (!pre) return std::nullopt;
    version.pre = *pre;
    text = text.substr(0, dash);
  }
  auto core = identifiers(text, true);
  if (!core || core->size() != 3) return std::nullopt;
  for (std::string_view number : *core)
    if (!all_digits(number)) return std::nullopt;
  version.core = *core;
  return version;
}

// Numbers without leading zeros: the longer is the larger, else by bytes.
int compare_numbers(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b) < 0 ? -1 : (a.compare(b) > 0 ? 1 : 0);
}

int precedence(const Version& a, const Version& b) {
  for (int i = 0; i < 3; ++i)
    if (int order = compare_numbers(a.core[i], b.core[i])) return order;
  if (a.pre.empty() || b.pre.empty()) return a.pre.empty() == b.pre.empty() ? 0 : (a.pre.empty() ? 1 : -1);
  for (std::size_t i = 0; i < a.pre.size() && i < b.pre.size(); ++i) {
    bool na = all_digits(a.pre[i]), nb = all_digits(b.pre[i]);
    int order = na && nb ? compare_numbers(a.pre[i], b.pre[i])
                : na != nb ? (na ? -1 : 1)
                           : (a.pre[i] < b.pre[i] ? -1 : (a.pre[i] > b.pre[i] ? 1 : 0));
    if (order) return order;
  }
  return a.pre.size() == b.pre.size() ? 0 : (a.pre.size() < b.pre.size() ? -1 : 1);
}

// ---- the feed as written ----

const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

std::optional<std::string> text_member(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  if (!value || !value->is_string() || value->get_ref<const std::string&>().empty()) return std::nullopt;
  return value->get<std::string>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view feed(reinterpret_cast<const char*>(data), size);
  static const auto running = *zun::host::parse_semantic_version(zun::config::version_text);
  static const auto running_version = *read_version(zun::config::version_text);

  auto read = zun::host::read_update_feed(feed, running);

  // The feed as the rule reads it; deeper nesting than any feed has is no feed.
  std::optional<Json> parsed = zun::host::parse_json(feed);
  const Json* platform = nullptr;
  std::optional<std::string> version_text, url, signature;
  if (parsed && parsed->is_object()) {
    version_text = text_member(*parsed, "version");
    if (const Json* platforms = member(*parsed, "platforms")) platform = member(*platforms, zun::host::update_platform_key);
    if (platform) url = text_member(*platform, "url"), signature = text_member(*platform, "signature");
  }
  std::optional<Version> version = version_text ? read_version(*version_text) : std::nullopt;
  const bool newer = version && precedence(*version, running_version) > 0;
  // Numbers beyond 64 bits are no version anyone ships; the reader may refuse them.
  const bool fits = version && std::ranges::all_of(version->core, [](std::string_view n) { return n.size() < 20; });
  const bool offerable = newer && fits && platform && url && signature;

  if (!read || !read.value()) {
    if (offerable)
      violated("a feed with a newer version and a package for us was not offered", feed);
    return 0;
  }
  const zun::host::UpdateOffer& offer = *read.value();
  if (!version_text || !read_version(*version_text)) violated("an offer for something that is no semantic version", feed);
  if (!newer) violated("an offer for a version that is not newer than ours", feed);
  if (!platform || !url || !signature) violated("an offer without a package for this platform", feed);
  if (offer.url != *url || offer.signature != *signature || offer.raw != *parsed)
    violated("the offer is not what the feed says", feed);
  if (zun::host::to_string(offer.version) != version_text->substr(0, version_text->find('+')))
    violated("the offered version is not the feed's", feed);
  // Against itself the offer is not newer.
  auto again = zun::host::read_update_feed(feed, offer.version);
  if (!again || again.value()) violated("the offer is newer than itself", feed);
  return 0;
}
