#include "desktop/deep_link_targets.h"

#include <algorithm>
#include <string>
#include <vector>

#include "config/settings.h"
#include "url/form_urlencoded.h"

namespace zun::desktop {
namespace {

constexpr std::string_view link_scheme = config::app_link_scheme;
constexpr std::size_t max_link_bytes = 2048;
constexpr std::size_t max_route_bytes = 1500;
constexpr std::size_t max_token_bytes = 100;
constexpr std::size_t scope_bytes = 64;
constexpr std::size_t min_event_bytes = 5;
constexpr std::size_t max_event_bytes = 110;
constexpr std::string_view chat_event_prefix = "chat:";
constexpr std::string_view alert_event_prefix = "alert:";

bool is_ascii_alnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

bool is_thread_id(std::string_view id) {
  return !id.empty() && id.size() <= max_token_bytes && std::ranges::all_of(id, is_ascii_alnum);
}

bool is_scope_value(std::string_view scope) {
  return scope.size() == scope_bytes &&
         std::ranges::all_of(scope, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool is_event_value(std::string_view event) {
  if (event.size() < min_event_bytes || event.size() > max_event_bytes) return false;
  if (event.starts_with(chat_event_prefix)) return is_valid_route_token(event.substr(chat_event_prefix.size()));
  return event.size() > min_event_bytes && event.starts_with(alert_event_prefix) &&
         is_valid_route_token(event.substr(alert_event_prefix.size()));
}

bool is_reserved_slug(std::string_view segment) {
  return std::ranges::find(reserved_slugs, segment) != reserved_slugs.end();
}

// What both link forms ask of the link itself before its query is read: the
// scheme, the host as written, no credentials, port or fragment, a bounded
// serialization and no path beyond "/".
bool is_plain_link(const url::Url& link, std::string_view host) {
  return link.scheme() == link_scheme && link.has_host() && link.host() == host && link.username().empty() &&
         link.password().empty() && !link.port() && !link.fragment() && link.href().size() <= max_link_bytes &&
         (link.path().empty() || link.path() == "/");
}

std::string_view query_of(const url::Url& link) { return link.query().value_or(std::string_view()); }

std::vector<std::string_view> split_segments(std::string_view path) {
  std::vector<std::string_view> segments;
  for (std::size_t start = 0;;) {
    std::size_t slash = path.find('/', start);
    segments.push_back(path.substr(start, slash - start));
    if (slash == std::string_view::npos) return segments;
    start = slash + 1;
  }
}

bool is_allowed_route_query(std::string_view form, std::string_view query) {
  if (form == "work") {
    constexpr std::string_view item = "item=";
    return query.starts_with(item) && is_valid_route_token(query.substr(item.size()));
  }
  if (form == "chat") {
    constexpr std::string_view thread = "thread=";
    return query.empty() || (query.starts_with(thread) && is_thread_id(query.substr(thread.size())));
  }
  return false;
}

// The activation pairs as read so far; a pair that is refused ends the link.
struct ActivityPairs {
  std::optional<std::string> slug, scope, event;

  bool take(url::FormPair pair) {
    auto& [name, value] = pair;
    if (name == "slug") return hold(slug, std::move(value), is_valid_route_token);
    if (name == "scope") return hold(scope, std::move(value), is_scope_value);
    if (name == "event") return hold(event, std::move(value), is_event_value);
    return false;
  }

  static bool hold(std::optional<std::string>& slot, std::string value, bool (*valid)(std::string_view)) {
    if (slot || !valid(value)) return false;
    slot = std::move(value);
    return true;
  }
};

}  // namespace

bool is_valid_route_token(std::string_view token) {
  return !token.empty() && token.size() <= max_token_bytes &&
         std::ranges::all_of(token, [](char c) { return is_ascii_alnum(c) || c == '-' || c == '_'; });
}

bool is_allowed_app_route(std::string_view route) {
  if (route.size() > max_route_bytes) return false;
  if (route.find_first_of("#%\\") != std::string_view::npos) return false;
  // The route is refused if it has any control byte below 0x20 or the byte 0x7F.
  if (std::ranges::any_of(route, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
    return false;

  // The route is split at the first '?' only. A second '?' lands in the query, where no check
  // accepts it.
  std::size_t question = route.find('?');
  std::string_view path = route.substr(0, question);
  std::string_view query = question == std::string_view::npos ? std::string_view() : route.substr(question + 1);

  std::vector<std::string_view> segments = split_segments(path);
  // "/acme/chat" splits into "", "acme" and "chat", which is three segments. "/acme/tickets/42"
  // gives four.
  if (segments.size() != 3 && segments.size() != 4) return false;
  if (!segments[0].empty() || !is_valid_route_token(segments[1]) || is_reserved_slug(segments[1])) return false;
  // The only four-segment form is /slug/tickets/id, and it takes no query.
  if (segments.size() == 4) return segments[2] == "tickets" && is_valid_route_token(segments[3]) && query.empty();
  // A three-segment route passes only with "work" or "chat" as its form and the query that form
  // allows.
  return is_allowed_route_query(segments[2], query);
}

std::optional<url::Url> activity_activation_url(const url::Url& link) {
  if (!is_plain_link(link, "activity")) return std::nullopt;
  ActivityPairs pairs;
  url::FormPairReader reader(query_of(link));
  while (auto pair = reader.next()) {
    if (!pairs.take(std::move(*pair))) return std::nullopt;
  }

  auto target = url::parse(std::string(config::service_origin) + "/desktop/activate");
  // All three pairs must have been seen; a link missing any of them gives no result.
  if (!target || !pairs.slug || !pairs.scope || !pairs.event) return std::nullopt;
  url::FormSerializer query;
  // The query is written as slug, scope and then event, whatever order the link used.
  query.append("slug", *pairs.slug).append("scope", *pairs.scope).append("event", *pairs.event);
  target->set_query(query.finish());
  return target;
}

std::optional<url::Url> deep_link_target(const url::Url& link) {
  // The activity form is tried first. Any link whose host is not "activity" fails its plain-link
  // test and falls through to the open form.
  if (auto activation = activity_activation_url(link)) return activation;
  if (!is_plain_link(link, "open")) return std::nullopt;

  url::FormPairReader reader(query_of(link));
  std::optional<url::FormPair> route = reader.next();
  // The query must hold exactly one pair, and it must be named "path"; a second pair of any name
  // refuses the link.
  if (!route || route->first != "path" || reader.next()) return std::nullopt;
  if (!is_allowed_app_route(route->second)) return std::nullopt;

  auto origin = url::parse(config::service_origin);
  if (!origin) return std::nullopt;
  // The route is an absolute path, so it keeps the service origin. For example,
  // "/acme/chat?thread=T1" becomes service_origin + "/acme/chat?thread=T1".
  return url::parse(route->second, &*origin);
}

}  // namespace zun::desktop
