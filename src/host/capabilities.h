#pragma once
// Capability grants and the admission test of the command bridge: which window
// and which page may call which command. Patterns are compiled once, when the
// table is built; one admission is an exact lookup plus a few pattern tests.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/json.h"
#include "url/url.h"

namespace zun::host {

// An origin pattern compiled from an origin text such as "https://app.example":
// scheme and host exact, the port empty unless given (default port only), and
// user name, password, path, query and fragment matching anything.
class OriginPattern {
 public:
  [[nodiscard]] bool matches(const url::Url& page) const;
  std::string scheme;
  std::string host;
  std::optional<uint16_t> port;  // none: the scheme's default port only
};

// A window or web-view label pattern in glob syntax ('*' and '?').
class LabelPattern {
 public:
  [[nodiscard]] bool matches(std::string_view label) const;
  std::string glob;
};

struct LocalContext {};
struct RemoteContext {
  OriginPattern pattern;
  std::string origin_text;
};
using GrantContext = std::variant<LocalContext, RemoteContext>;

struct CapabilityGrant {
  GrantContext context;
  std::vector<LabelPattern> windows;
  std::vector<LabelPattern> webviews;
};

using GrantTable = std::map<std::string, std::vector<CapabilityGrant>, std::less<>>;
using DeniedTable = std::map<std::string, std::vector<GrantContext>, std::less<>>;

struct CommandAuthority {
  Json manifests;  // the program's and the host's permission manifests, as data
  GrantTable grants;
  DeniedTable denied;
  bool app_defines_permissions = false;
};

// The calling page: local when served by the host from local_page_origin.
struct CallingPage {
  bool local = false;
  std::optional<url::Url> url;  // the page's full URL when remote
};

[[nodiscard]] OriginPattern parse_origin_pattern(std::string_view origin_text);
[[nodiscard]] LabelPattern parse_window_pattern(std::string_view label);
void insert_command_grants(GrantTable& table, std::string name, std::vector<CapabilityGrant> grants);
[[nodiscard]] CommandAuthority build_command_authority(Json manifests, GrantTable grants, DeniedTable denied,
                                                       bool app_defines_permissions);

// The name of the host's internal channel-data command, admitted from every page.
inline constexpr std::string_view channel_data_command = "plugin:__channel|fetch";

// The admission test. A list (possibly of several grants, in table order) means
// admitted; nullopt means refused.
[[nodiscard]] std::optional<std::vector<const CapabilityGrant*>> resolve_command_grants(
    const CommandAuthority& authority, std::string_view command, std::string_view window_label,
    std::string_view webview_label, const CallingPage& page);

}  // namespace zun::host
