#pragma once
// Capability grants and the admission test of the command bridge: which window
// and which page may call which command. Patterns are compiled once, when the
// table is built; one admission is an exact lookup plus a few pattern tests.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/core/json.h"
#include "url/url.h"

namespace zun::host {

// One component of an origin pattern, in the URL Pattern sense: either the
// full wildcard, or a text that must equal the URL's component, where each '*'
// stands for any run of characters.
class PatternComponent {
 public:
  [[nodiscard]] static PatternComponent wildcard() { return PatternComponent(std::nullopt); }
  [[nodiscard]] static PatternComponent text(std::string pattern) { return PatternComponent(std::move(pattern)); }
  [[nodiscard]] bool matches(std::string_view value) const;
  [[nodiscard]] bool is_wildcard() const { return !pattern_; }
  [[nodiscard]] const std::optional<std::string>& pattern() const { return pattern_; }

 private:
  explicit PatternComponent(std::optional<std::string> pattern) : pattern_(std::move(pattern)) {}
  std::optional<std::string> pattern_;
};

// A compiled origin pattern: matched component by component against a page
// URL. The port component is the empty text unless the origin names a port
// other than the scheme's default, so it admits the default port only.
struct OriginPattern {
  PatternComponent protocol = PatternComponent::wildcard();
  PatternComponent username = PatternComponent::wildcard();
  PatternComponent password = PatternComponent::wildcard();
  PatternComponent hostname = PatternComponent::wildcard();
  PatternComponent port = PatternComponent::wildcard();
  PatternComponent pathname = PatternComponent::wildcard();
  PatternComponent search = PatternComponent::wildcard();
  PatternComponent hash = PatternComponent::wildcard();

  [[nodiscard]] bool matches(const url::Url& page) const;
};

// A window or web-view label pattern in glob syntax ('*' and '?').
class LabelPattern {
 public:
  [[nodiscard]] bool matches(std::string_view label) const;
  std::string glob;
};

// Admits only pages that the host serves itself from its local page origin.
struct LocalContext {};
struct RemoteContext {
  OriginPattern pattern;
  std::string origin_text;  // what the pattern was made from
};
using GrantContext = std::variant<LocalContext, RemoteContext>;

struct CapabilityGrant {
  GrantContext context;
  std::vector<LabelPattern> windows;
  std::vector<LabelPattern> webviews;
  std::optional<std::string> scope;  // key into the command scopes; none here
};

// Command name to its grants, in byte order of the names.
using GrantTable = std::map<std::string, std::vector<CapabilityGrant>, std::less<>>;
// Command name to the contexts in which it is refused whatever the grants say.
using DeniedTable = std::map<std::string, std::vector<GrantContext>, std::less<>>;

struct ScopeTables {
  Json command = Json::object();  // command name to scope values
  Json global = Json::array();
};

struct CommandAuthority {
  Json manifests = Json::object();  // the program's and the host's permission manifests, as data
  GrantTable grants;
  DeniedTable denied;
  ScopeTables scopes;
  // Set when the program has permissions of its own: its commands are then
  // tested like any facility's, from local pages too.
  bool app_defines_permissions = false;
};

// The calling page: local when served by the host from its local page origin,
// otherwise represented by its URL (none when it does not parse, which no
// remote grant admits).
struct CallingPage {
  bool local = false;
  std::optional<url::Url> url;
};

// nullopt when the text is no origin with a host.
[[nodiscard]] std::optional<OriginPattern> parse_origin_pattern(std::string_view origin_text);
[[nodiscard]] LabelPattern parse_window_pattern(std::string_view label);
void insert_command_grants(GrantTable& table, std::string name, std::vector<CapabilityGrant> grants);
[[nodiscard]] CommandAuthority build_command_authority(Json manifests, GrantTable grants, DeniedTable denied,
                                                       ScopeTables scopes, bool app_defines_permissions);

// The name of the host's internal channel-data command, admitted from every page.
inline constexpr std::string_view channel_data_command = "plugin:__channel|fetch";

// The admission test. A list (possibly of several grants, in table order) means
// admitted; nullopt means refused.
[[nodiscard]] std::optional<std::vector<const CapabilityGrant*>> resolve_command_grants(
    const CommandAuthority& authority, std::string_view command, std::string_view window_label,
    std::string_view webview_label, const CallingPage& page);

}  // namespace zun::host
