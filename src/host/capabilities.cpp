/*
 * Decides which capability grants authorize a command called from a given window, web view and
 * page. resolve_command_grants lets the channel data command through with no grants. Otherwise it
 * refuses when a denial context matches the page, and keeps the grants whose context matches the
 * page and whose window or web view patterns match the caller. nullopt means refused. Label
 * patterns glob with '*' and '?', while origin patterns compare scheme, host and port exactly.
 */
#include "host/capabilities.h"

namespace zun::host {
namespace {

// '?' matches one character and '*' any run, including none. For example, "main-*" against
// "main-2" matches the first five characters. The star is then noted with resume=5, and the
// backtrack sets p=6 and t=6, so the pattern is used up and the match succeeds.
bool glob_matches(std::string_view pattern, std::string_view text) {
  // Iterative '*' / '?' matching with one backtrack point.
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p, ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++, resume = t;
    } else if (star != std::string_view::npos) {
      // Lets the most recent star swallow one more text character and retries the rest of the
      // pattern after it.
      p = star + 1, t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Trailing stars have been skipped, so "ab*" matches "ab".
  return p == pattern.size();
}

bool context_matches(const GrantContext& context, const CallingPage& page) {
  // A local context matches only local pages. A remote context never matches a local page or one
  // without a URL.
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

bool OriginPattern::matches(const url::Url& page) const {
  // Exact comparison, so a pattern without a port matches only pages whose port is also absent.
  return page.scheme() == scheme && page.host() == host && page.port() == port;
}

bool LabelPattern::matches(std::string_view label) const { return glob_matches(glob, label); }

OriginPattern parse_origin_pattern(std::string_view origin_text) {
  auto origin = url::parse(origin_text);
  if (!origin) return OriginPattern{"", "", std::nullopt};  // matches nothing
  return OriginPattern{std::string(origin->scheme()), std::string(origin->host()), origin->port()};
}

LabelPattern parse_window_pattern(std::string_view label) { return LabelPattern{std::string(label)}; }

void insert_command_grants(GrantTable& table, std::string name, std::vector<CapabilityGrant> grants) {
  // Replaces any grants already held under that command name.
  table.insert_or_assign(std::move(name), std::move(grants));
}

CommandAuthority build_command_authority(Json manifests, GrantTable grants, DeniedTable denied,
                                         bool app_defines_permissions) {
  return CommandAuthority{std::move(manifests), std::move(grants), std::move(denied), app_defines_permissions};
}

std::optional<std::vector<const CapabilityGrant*>> resolve_command_grants(const CommandAuthority& authority,
                                                                          std::string_view command,
                                                                          std::string_view window_label,
                                                                          std::string_view webview_label,
                                                                          const CallingPage& page) {
  // Always allowed, with an empty list that is distinct from the nullopt refusal.
  if (command == channel_data_command) return std::vector<const CapabilityGrant*>{};
  // A matching denial refuses the call before any grant is considered, so a denial outweighs
  // grants.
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
  // A command whose grants all fail to match is refused just like one with no entry.
  if (kept.empty()) return std::nullopt;
  return kept;
}

}  // namespace zun::host
