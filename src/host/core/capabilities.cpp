#include "host/core/capabilities.h"

#include <string>

namespace zun::host {
namespace {

constexpr std::string_view plugin_prefix = "plugin:";

// Iterative wildcard matching with one backtrack point: '*' matches any run,
// and '?' one character when `single` is set (label globs); every other byte
// matches itself only.
bool wildcard_matches(std::string_view pattern, std::string_view text, bool single) {
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] != '*' && ((single && pattern[p] == '?') || pattern[p] == text[t])) {
      ++p, ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++, resume = t;
    } else if (star != std::string_view::npos) {
      p = star + 1, t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

PatternComponent wildcard_unless(std::string_view value, bool absent) {
  if (absent) return PatternComponent::wildcard();
  return PatternComponent::text(std::string(value));
}

bool context_matches(const GrantContext& context, const CallingPage& page) {
  if (std::holds_alternative<LocalContext>(context)) return page.local;
  if (page.local || !page.url) return false;
  return std::get<RemoteContext>(context).pattern.matches(*page.url);
}

bool caller_matches(const CapabilityGrant& grant, std::string_view window_label, std::string_view webview_label) {
  for (const LabelPattern& pattern : grant.windows)
    if (pattern.matches(window_label)) return true;
  for (const LabelPattern& pattern : grant.webviews)
    if (pattern.matches(webview_label)) return true;
  return false;
}

}  // namespace

bool PatternComponent::matches(std::string_view value) const {
  return !pattern_ || wildcard_matches(*pattern_, value, /*single=*/false);
}

bool OriginPattern::matches(const url::Url& page) const {
  // The URL's port is absent for the scheme's default port, so the empty port
  // component admits exactly that.
  std::string port_text = page.port() ? std::to_string(*page.port()) : std::string();
  return protocol.matches(page.scheme()) && hostname.matches(page.host()) && port.matches(port_text) &&
         username.matches(page.username()) && password.matches(page.password()) &&
         pathname.matches(page.path()) && search.matches(page.query().value_or("")) &&
         hash.matches(page.fragment().value_or(""));
}

bool LabelPattern::matches(std::string_view label) const { return wildcard_matches(glob, label, /*single=*/true); }

std::optional<OriginPattern> parse_origin_pattern(std::string_view origin_text) {
  // The URL parser normalises the text the way the pattern's own canonicalising
  // does: scheme and host lower-cased, a written default port dropped.
  auto origin = url::parse(origin_text);
  if (!origin || !origin->has_host() || origin->host().empty()) return std::nullopt;
  OriginPattern pattern;
  pattern.protocol = PatternComponent::text(std::string(origin->scheme()));
  pattern.hostname = PatternComponent::text(std::string(origin->host()));
  pattern.port = PatternComponent::text(origin->port() ? std::to_string(*origin->port()) : std::string());
  // Credentials the text does not give match anything; so do an absent, empty
  // or root path and an absent or empty query or fragment.
  pattern.username = wildcard_unless(origin->username(), origin->username().empty());
  pattern.password = wildcard_unless(origin->password(), origin->password().empty());
  pattern.pathname = wildcard_unless(origin->path(), origin->path().empty() || origin->path() == "/");
  pattern.search = wildcard_unless(origin->query().value_or(""), origin->query().value_or("").empty());
  pattern.hash = wildcard_unless(origin->fragment().value_or(""), origin->fragment().value_or("").empty());
  return pattern;
}

LabelPattern parse_window_pattern(std::string_view label) { return LabelPattern{std::string(label)}; }

void insert_command_grants(GrantTable& table, std::string name, std::vector<CapabilityGrant> grants) {
  table.insert_or_assign(std::move(name), std::move(grants));
}

CommandAuthority build_command_authority(Json manifests, GrantTable grants, DeniedTable denied, ScopeTables scopes,
                                         bool app_defines_permissions) {
  return CommandAuthority{std::move(manifests), std::move(grants), std::move(denied), std::move(scopes),
                          app_defines_permissions};
}

std::optional<std::vector<const CapabilityGrant*>> resolve_command_grants(const CommandAuthority& authority,
                                                                          std::string_view command,
                                                                          std::string_view window_label,
                                                                          std::string_view webview_label,
                                                                          const CallingPage& page) {
  if (command == channel_data_command) return std::vector<const CapabilityGrant*>{};
  // A program without permissions of its own leaves its commands open to the
  // host's local pages; this program defines its own, so the grants decide.
  if (!authority.app_defines_permissions && page.local && !command.starts_with(plugin_prefix))
    return std::vector<const CapabilityGrant*>{};
  if (auto denied = authority.denied.find(command); denied != authority.denied.end()) {
    for (const GrantContext& context : denied->second)
      if (context_matches(context, page)) return std::nullopt;
  }
  auto entry = authority.grants.find(command);
  if (entry == authority.grants.end()) return std::nullopt;
  std::vector<const CapabilityGrant*> kept;
  for (const CapabilityGrant& grant : entry->second)
    if (context_matches(grant.context, page) && caller_matches(grant, window_label, webview_label))
      kept.push_back(&grant);
  if (kept.empty()) return std::nullopt;
  return kept;
}

}  // namespace zun::host
