// Component getters, origin serialization and the query setter.
#include <cstddef>
#include <string>

#include "url/encode_sets.h"
#include "url/scheme.h"
#include "url/url.h"

namespace zun::url {

std::string_view Url::username() const noexcept {
  if (!has_host_) return {};
  const std::size_t start = scheme_end_ + 3;
  return std::string_view(href_).substr(start, username_end_ - start);
}

std::string_view Url::password() const noexcept {
  if (!has_host_ || username_end_ >= host_start_ || href_[username_end_] != ':') return {};
  return std::string_view(href_).substr(username_end_ + 1, host_start_ - 1 - (username_end_ + 1));
}

std::string_view Url::host() const noexcept {
  return std::string_view(href_).substr(host_start_, host_end_ - host_start_);
}

std::size_t Url::path_end() const noexcept {
  // The query comes before the fragment, so when there is a query its '?' is the nearer end.
  if (query_start_ != npos) return query_start_;
  if (fragment_start_ != npos) return fragment_start_;
  return href_.size();
}

std::string_view Url::path() const noexcept {
  return std::string_view(href_).substr(path_start_, path_end() - path_start_);
}

std::optional<std::string_view> Url::query() const noexcept {
  if (query_start_ == npos) return std::nullopt;
  const std::size_t end = fragment_start_ == npos ? href_.size() : fragment_start_;
  return std::string_view(href_).substr(query_start_ + 1, end - query_start_ - 1);
}

std::optional<std::string_view> Url::fragment() const noexcept {
  if (fragment_start_ == npos) return std::nullopt;
  return std::string_view(href_).substr(fragment_start_ + 1);
}

bool Url::is_special() const noexcept {
  return detail::is_special(static_cast<detail::SchemeType>(scheme_type_));
}

std::string Url::origin() const {
  using detail::SchemeType;
  switch (static_cast<SchemeType>(scheme_type_)) {
    case SchemeType::kHttp:
    case SchemeType::kHttps:
    case SchemeType::kWs:
    case SchemeType::kWss:
    case SchemeType::kFtp: {
      std::string out(scheme());
      out.append("://");
      out.append(host());
      if (port_) {
        out.push_back(':');
        out.append(std::to_string(*port_));
      }
      return out;
    }
    case SchemeType::kFile: return "null";
    case SchemeType::kOther: break;
  }
  // Among non-special schemes only blob can give a tuple origin, and only when its path parses as
  // an http or https URL; every other case is "null".
  if (scheme() == "blob") {
    // A blob: URL names the origin that created it in its path.
    const auto inner = parse(path());
    if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) return inner->origin();
  }
  return "null";
}

void Url::set_query(std::optional<std::string_view> query) {
  std::string fragment;
  // The fragment is copied out first because the resize below drops both the old query and the
  // fragment.
  if (fragment_start_ != npos) fragment = href_.substr(fragment_start_);
  href_.resize(path_end());
  query_start_ = npos;
  if (query) {
    query_start_ = href_.size();
    href_.push_back('?');
    // The encode set depends on whether the scheme is special.
    detail::append_encoded(href_, *query, is_special() ? detail::kSpecialQuerySet : detail::kQuerySet);
  }
  // fragment_start_ still holds its old offset here; a value other than npos only signals that the
  // saved fragment must be re-appended at the new end.
  if (fragment_start_ != npos) {
    fragment_start_ = href_.size();
    href_.append(fragment);
  }
}

void Url::fix_path_prefix() {
  if (has_host_ || opaque_path_) return;
  const std::string_view p = path();
  // The "/." prefix fills the two chars between host_end_ and path_start_.
  const bool has_prefix = path_start_ == host_end_ + 2;
  const bool needs_prefix = p.size() >= 2 && p[0] == '/' && p[1] == '/';
  if (has_prefix == needs_prefix) return;
  const std::ptrdiff_t shift = needs_prefix ? 2 : -2;
  // For example, a path changed to "//a" gets "/." inserted, so path_start_ and each later offset
  // grow by 2. A path changed back to "/a" loses it, and they shrink by 2.
  if (needs_prefix) href_.insert(host_end_, "/.");
  else href_.erase(host_end_, 2);
  path_start_ = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(path_start_) + shift);
  if (query_start_ != npos) query_start_ = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(query_start_) + shift);
  if (fragment_start_ != npos) {
    fragment_start_ = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(fragment_start_) + shift);
  }
}

}  // namespace zun::url
