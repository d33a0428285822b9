// The basic URL parser. It writes the serialization straight into the Url's
// buffer as it goes and records where each component lies, so a parse costs one
// output buffer and no per-component strings.
#include <cstddef>
#include <string>

#include "url/encode_sets.h"
#include "url/scheme.h"
#include "url/url.h"
#include "url/utf8.h"

namespace zun::url {

using detail::SchemeType;

// The parser's states, named as in the URL standard's basic URL parser.
enum class State {
  kSchemeStart,                     // scheme start state
  kScheme,                          // scheme state
  kNoScheme,                        // no scheme state
  kSpecialRelativeOrAuthority,      // special relative or authority state
  kPathOrAuthority,                 // path or authority state
  kRelative,                        // relative state
  kRelativeSlash,                   // relative slash state
  kSpecialAuthoritySlashes,         // special authority slashes state
  kSpecialAuthorityIgnoreSlashes,   // special authority ignore slashes state
  kAuthority,                       // authority state
  kHost,                            // host state
  kHostname,                        // hostname state (the host state's twin for setters)
  kPort,                            // port state
  kFile,                            // file state
  kFileSlash,                       // file slash state
  kFileHost,                        // file host state
  kPathStart,                       // path start state
  kPath,                            // path state
  kOpaquePath,                      // opaque path state
  kQuery,                           // query state
  kFragment,                        // fragment state
  kDone,                            // input consumed: the URL is complete
  kFailure,                         // the input is no URL
};

namespace {

constexpr bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
constexpr bool is_scheme_char(char c) {
  return is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.';
}

// The '|' form is only accepted as input; finish_segment rewrites it to ':' when it is the first
// segment of a file path.
constexpr bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
constexpr bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && s[1] == ':';
}
// A drive letter counts only when it is the whole string or is followed by a path, query or
// fragment delimiter, so "c:x" does not count.
constexpr bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

bool equals_lower(std::string_view s, std::string_view lower_text) {
  if (s.size() != lower_text.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (lower(s[i]) != lower_text[i]) return false;
  }
  return true;
}
// Percent-encoded dots are compared without regard to case, so "%2E" and ".%2e" are dot segments
// too.
bool is_single_dot(std::string_view s) { return s == "." || equals_lower(s, "%2e"); }
bool is_double_dot(std::string_view s) {
  return s == ".." || equals_lower(s, ".%2e") || equals_lower(s, "%2e.") ||
         equals_lower(s, "%2e%2e");
}

// Removes leading and trailing C0 controls and spaces, then tabs and newlines
// anywhere; invalid UTF-8 becomes U+FFFD. Copies only when it has to.
std::string_view clean_input(std::string_view in, bool strip, std::string& storage) {
  // The pathname setter passes strip as false, so only a full parse trims the edges.
  if (strip) {
    while (!in.empty() && static_cast<unsigned char>(in.front()) <= 0x20) in.remove_prefix(1);
    while (!in.empty() && static_cast<unsigned char>(in.back()) <= 0x20) in.remove_suffix(1);
  }
  bool has_tab_or_newline = false;
  bool has_non_ascii = false;
  for (char c : in) {
    has_tab_or_newline |= c == '\t' || c == '\n' || c == '\r';
    has_non_ascii |= static_cast<unsigned char>(c) >= 0x80;
  }
  // Validation runs only when a byte at or above 0x80 was seen, since pure ASCII is valid UTF-8.
  const bool bad_utf8 = has_non_ascii && !detail::is_valid_utf8(in);
  // With nothing to remove or replace, the caller's view comes back and storage stays unused.
  // Otherwise the result lives in storage, which must outlive the returned view.
  if (!has_tab_or_newline && !bad_utf8) return in;
  std::string fixed;
  if (bad_utf8) detail::append_utf8_replacing(fixed, in);
  const std::string_view source = bad_utf8 ? std::string_view(fixed) : in;
  storage.reserve(source.size());
  for (char c : source) {
    if (c != '\t' && c != '\n' && c != '\r') storage.push_back(c);
  }
  return storage;
}

}  // namespace

// Parser holds a view of the cleaned input, the cursor p_, and out_, a reference to the Url's
// href_. Each state method reads from p_, appends to out_, records the Url's offsets and returns
// the next state.
class Parser {
 public:
  Parser(std::string_view input, const Url* base, Url& url, bool state_override)
      : in_(input), base_(base), url_(url), out_(url.href_), override_(state_override) {}

  // Runs the state machine from `state`; false when the input is no URL.
  bool run(State state) {
    while (state != State::kDone && state != State::kFailure) state = step(state);
    // start_path runs again so that a URL ending before any path state still gets its path and
    // host offsets at the end of the buffer; once the path has started, the call does nothing.
    if (state == State::kFailure) return false;
    start_path();
    url_.scheme_type_ = static_cast<std::uint8_t>(type_);
    return true;
  }

  static std::optional<Url> parse(std::string_view input, const Url* base) {
    std::string storage;
    const std::string_view in = clean_input(input, true, storage);
    Url url;
    url.href_.reserve(in.size() + 8);
    Parser parser(in, base, url, false);
    if (!parser.run(State::kSchemeStart)) return std::nullopt;
    url.fix_path_prefix();
    return url;
  }

  // The pathname setter: parses `path` from the path start state with a state
  // override, keeping everything before the path and the query and fragment.
  static void replace_path(Url& url, std::string_view path) {
    // URLs with an opaque path ignore the setter.
    if (url.opaque_path_) return;
    std::string storage;
    const std::string_view in = clean_input(path, false, storage);
    // The query and fragment after the path are saved and added back after the new path. Their
    // offsets move by the change in path length.
    const std::size_t end = url.path_end();
    const std::string tail = url.href_.substr(end);
    const std::size_t prefix_end = url.has_host_ ? url.path_start_ : url.host_end_;
    url.href_.resize(prefix_end);
    Parser parser(in, nullptr, url, true);
    // The state override makes the path states treat '?' and '#' as path data, and the scheme type
    // decides how backslashes and the leading slash are handled.
    parser.type_ = static_cast<SchemeType>(url.scheme_type_);
    parser.run(State::kPathStart);
    const std::size_t new_end = url.href_.size();
    url.href_.append(tail);
    // A query at offset 20 after a path that ended at 15, with a new path ending at 18, moves to
    // 23.
    if (url.query_start_ != Url::npos) url.query_start_ = url.query_start_ - end + new_end;
    if (url.fragment_start_ != Url::npos) url.fragment_start_ = url.fragment_start_ - end + new_end;
    url.fix_path_prefix();
  }

 private:
  bool special() const { return detail::is_special(type_); }
  bool eof(std::size_t i) const { return i >= in_.size(); }
  // at returns NUL past the end, so lookahead like at(p_ + 1) needs no bounds check; eof tells a
  // real NUL in the input apart.
  char at(std::size_t i) const { return i < in_.size() ? in_[i] : '\0'; }
  bool is_slash(char c) const { return c == '/' || (special() && c == '\\'); }

  // Dispatches one state. kHost and kHostname share one handler.
  State step(State state) {
    switch (state) {
      case State::kSchemeStart: return scheme_start();
      case State::kScheme: return scheme();
      case State::kNoScheme: return no_scheme();
      case State::kSpecialRelativeOrAuthority: return special_relative_or_authority();
      case State::kPathOrAuthority: return path_or_authority();
      case State::kRelative: return relative();
      case State::kRelativeSlash: return relative_slash();
      case State::kSpecialAuthoritySlashes: return special_authority_slashes();
      case State::kSpecialAuthorityIgnoreSlashes: return special_authority_ignore_slashes();
      case State::kAuthority: return authority();
      case State::kHost:
      case State::kHostname: return host();
      case State::kPort: return port();
      case State::kFile: return file();
      case State::kFileSlash: return file_slash();
      case State::kFileHost: return file_host();
      case State::kPathStart: return path_start();
      case State::kPath: return path();
      case State::kOpaquePath: return opaque_path();
      case State::kQuery: return query();
      case State::kFragment: return fragment();
      case State::kDone:
      case State::kFailure: break;
    }
    return state;
  }

  State scheme_start() { return is_alpha(at(p_)) ? State::kScheme : State::kNoScheme; }

  // The scheme is scanned ahead without moving p_, so input that turns out to have no scheme is
  // left for the no-scheme state.
  State scheme() {
    std::size_t i = p_;
    while (!eof(i) && is_scheme_char(in_[i])) ++i;
    if (at(i) != ':' || eof(i)) return State::kNoScheme;
    // The lowercased scheme is written at the start of the buffer; scheme_end_ is its length,
    // without the ':'.
    out_.clear();
    for (std::size_t k = p_; k < i; ++k) out_.push_back(lower(in_[k]));
    type_ = detail::scheme_type(out_);
    url_.scheme_end_ = out_.size();
    out_.push_back(':');
    p_ = i + 1;
    if (type_ == SchemeType::kFile) return State::kFile;
    // A special scheme equal to the base's may still be relative, as "http:foo" is against an http
    // base.
    if (special() && base_ != nullptr && base_->scheme() == url_.scheme()) {
      return State::kSpecialRelativeOrAuthority;
    }
    if (special()) return State::kSpecialAuthoritySlashes;
    if (at(p_) == '/') {
      ++p_;
      return State::kPathOrAuthority;
    }
    // A non-special scheme not followed by '/' gets an opaque path, as "mailto:x" does.
    url_.opaque_path_ = true;
    start_path();
    return State::kOpaquePath;
  }

  State no_scheme() {
    out_.clear();
    p_ = 0;
    // Without a scheme a base is required, and a base with an opaque path only accepts a reference
    // that is a fragment alone.
    if (base_ == nullptr || (base_->opaque_path_ && at(p_) != '#')) return State::kFailure;
    if (base_->opaque_path_) {
      copy_base_authority();
      copy_base_path();
      url_.opaque_path_ = true;
      copy_base_query();
      return begin_fragment();
    }
    return base_->scheme_type_ == static_cast<std::uint8_t>(SchemeType::kFile) ? State::kFile
                                                                               : State::kRelative;
  }

  State special_relative_or_authority() {
    if (at(p_) == '/' && at(p_ + 1) == '/') {
      p_ += 2;
      return State::kSpecialAuthorityIgnoreSlashes;
    }
    return State::kRelative;
  }

  State path_or_authority() {
    if (at(p_) == '/' && !eof(p_)) {
      ++p_;
      return State::kAuthority;
    }
    return State::kPath;
  }

  // The base authority is copied, then the buffer is cut back to the scheme and ':' with host and
  // port cleared, so the slash branch can build a new authority. The other branch copies the base
  // authority again.
  State relative() {
    copy_base_authority();
    out_.resize(url_.scheme_end_ + 1);
    url_.has_host_ = false;
    url_.port_.reset();
    if (!eof(p_) && is_slash(in_[p_])) {
      ++p_;
      return State::kRelativeSlash;
    }
    copy_base_authority();
    copy_base_path();
    const State next = after_base_path();
    // A path-relative reference replaces the base's last segment, so that segment is removed
    // before the path state appends: base "/a/b" with "c" gives "/a/c".
    if (next == State::kPath) shorten_path();
    return next;
  }

  // Shared tail of the relative and file states once the base's path is copied.
  State after_base_path() {
    // An empty reference, or one that is only a fragment, keeps the base's query; a '?' starts a
    // new one.
    if (eof(p_)) {
      copy_base_query();
      return State::kDone;
    }
    if (in_[p_] == '?') return begin_query();
    if (in_[p_] == '#') {
      copy_base_query();
      return begin_fragment();
    }
    return State::kPath;
  }

  State relative_slash() {
    if (special() && (at(p_) == '/' || at(p_) == '\\') && !eof(p_)) {
      ++p_;
      return State::kSpecialAuthorityIgnoreSlashes;
    }
    if (at(p_) == '/' && !eof(p_)) {
      ++p_;
      return State::kAuthority;
    }
    copy_base_authority();
    return State::kPath;
  }

  State special_authority_slashes() {
    // Missing slashes are tolerated: "http:example.com" still reaches the authority.
    if (at(p_) == '/' && at(p_ + 1) == '/') p_ += 2;
    return State::kSpecialAuthorityIgnoreSlashes;
  }

  State special_authority_ignore_slashes() {
    while (!eof(p_) && (in_[p_] == '/' || in_[p_] == '\\')) ++p_;
    return State::kAuthority;
  }

  bool ends_authority(char c) const { return c == '/' || c == '?' || c == '#' || (special() && c == '\\'); }

  State authority() {
    out_.append("//");
    url_.has_host_ = true;
    std::size_t end = p_;
    while (!eof(end) && !ends_authority(in_[end])) ++end;
    // The last '@' before the authority ends splits credentials from host, so "a@b@c" has the user
    // name "a%40b" and the host "c".
    const std::size_t at_sign = in_.substr(p_, end - p_).rfind('@');
    if (at_sign == std::string_view::npos) {
      url_.username_end_ = out_.size();
    } else {
      // An '@' with nothing after it before the authority ends fails.
      if (p_ + at_sign + 1 == end) return State::kFailure;
      append_credentials(in_.substr(p_, at_sign));
      p_ += at_sign + 1;
    }
    url_.host_start_ = out_.size();
    return State::kHost;
  }

  // Every '@' but the last belongs to the credentials (encoded as %40); the
  // first ':' splits user name from password.
  void append_credentials(std::string_view userinfo) {
    const std::size_t colon = userinfo.find(':');
    const std::size_t start = out_.size();
    detail::append_encoded(out_, userinfo.substr(0, colon), detail::kUserinfoSet);
    url_.username_end_ = out_.size();
    // An empty password, as in "u:@h", writes no ':'.
    if (colon != std::string_view::npos && colon + 1 < userinfo.size()) {
      out_.push_back(':');
      detail::append_encoded(out_, userinfo.substr(colon + 1), detail::kUserinfoSet);
    }
    if (out_.size() > start) out_.push_back('@');
  }

  State host() {
    // A ':' inside brackets belongs to an IPv6 address, not to the port.
    bool in_brackets = false;
    std::size_t i = p_;
    for (; !eof(i); ++i) {
      const char c = in_[i];
      if (c == ':' && !in_brackets) break;
      if (ends_authority(c)) break;
      if (c == '[') in_brackets = true;
      if (c == ']') in_brackets = false;
    }
    const std::string_view buffer = in_.substr(p_, i - p_);
    const bool port_follows = !eof(i) && in_[i] == ':';
    if (port_follows && buffer.empty()) return State::kFailure;
    if (!port_follows && special() && buffer.empty()) return State::kFailure;
    if (!parse_host(buffer, !special(), out_)) return State::kFailure;
    url_.host_end_ = out_.size();
    // When a port follows, its ':' is skipped here.
    p_ = port_follows ? i + 1 : i;
    return port_follows ? State::kPort : State::kPathStart;
  }

  State port() {
    std::size_t i = p_;
    while (!eof(i) && is_digit(in_[i])) ++i;
    // The digits must run up to the end of the authority, so "h:8x" fails.
    if (!eof(i) && !ends_authority(in_[i])) return State::kFailure;
    std::size_t k = p_;
    while (k < i && in_[k] == '0') ++k;
    if (i - k > 5) return State::kFailure;
    if (i > p_) {
      unsigned value = 0;
      for (; k < i; ++k) value = value * 10 + static_cast<unsigned>(in_[k] - '0');
      if (value > 65535) return State::kFailure;
      // A port equal to the scheme's default is dropped from both the Url and the serialization.
      if (value != detail::default_port(type_)) {
        url_.port_ = static_cast<std::uint16_t>(value);
        out_.push_back(':');
        out_.append(std::to_string(value));
      }
    }
    p_ = i;
    return State::kPathStart;
  }

  void begin_file_host() {
    out_.assign("file://");
    type_ = SchemeType::kFile;
    // 4 is the length of "file". The host offsets sit right after "//", marking an empty host.
    url_.scheme_end_ = 4;
    url_.has_host_ = true;
    url_.username_end_ = url_.host_start_ = url_.host_end_ = out_.size();
  }

  State file() {
    begin_file_host();
    if (!eof(p_) && (in_[p_] == '/' || in_[p_] == '\\')) {
      ++p_;
      return State::kFileSlash;
    }
    if (base_ == nullptr || base_->scheme_type_ != static_cast<std::uint8_t>(SchemeType::kFile)) {
      return State::kPath;
    }
    copy_base_authority();
    copy_base_path();
    const State next = after_base_path();
    if (next == State::kPath) {
      // A reference that starts with a drive letter keeps none of the base path. Any other drops
      // the base's last segment, as the relative state does.
      if (!starts_with_windows_drive_letter(in_.substr(p_))) shorten_path();
      else out_.resize(url_.path_start_);
    }
    return next;
  }

  State file_slash() {
    if (!eof(p_) && (in_[p_] == '/' || in_[p_] == '\\')) {
      ++p_;
      return State::kFileHost;
    }
    if (base_ != nullptr && base_->scheme_type_ == static_cast<std::uint8_t>(SchemeType::kFile)) {
      out_.assign(base_->href_, 0, base_->host_end_);
      url_.host_start_ = base_->host_start_;
      url_.host_end_ = base_->host_end_;
      start_path();
      const std::string_view base_path = base_->path();
      // When the base path begins with a normalized drive such as "/C:/x", that drive is copied,
      // so "/y" against that base gives "/C:/y".
      const std::string_view first = base_path.substr(1, 2);
      const bool first_is_drive = base_path.size() >= 3 && is_normalized_windows_drive_letter(first) &&
                                  (base_path.size() == 3 || base_path[3] == '/');
      if (!starts_with_windows_drive_letter(in_.substr(p_)) && first_is_drive) {
        out_.push_back('/');
        out_.append(first);
      }
    }
    return State::kPath;
  }

  State file_host() {
    std::size_t i = p_;
    while (!eof(i) && in_[i] != '/' && in_[i] != '\\' && in_[i] != '?' && in_[i] != '#') ++i;
    const std::string_view buffer = in_.substr(p_, i - p_);
    p_ = i;
    if (is_windows_drive_letter(buffer)) {
      // The drive letter quirk: "file://C:/x" keeps C: as the first path segment.
      drive_segment_ = buffer;
      return State::kPath;
    }
    if (!buffer.empty()) {
      if (!parse_host(buffer, false, out_)) return State::kFailure;
      if (std::string_view(out_).substr(url_.host_start_) == "localhost") out_.resize(url_.host_start_);
      url_.host_end_ = out_.size();
    }
    return State::kPathStart;
  }

  State path_start() {
    start_path();
    const char c = at(p_);
    if (special()) {
      // The path of a special URL always starts with '/'. One leading slash or backslash is
      // consumed as that slash.
      if (!eof(p_) && (c == '/' || c == '\\')) ++p_;
      return State::kPath;
    }
    if (!override_ && !eof(p_) && c == '?') return begin_query();
    if (!override_ && !eof(p_) && c == '#') return begin_fragment();
    if (!eof(p_)) {
      if (c == '/') ++p_;
      return State::kPath;
    }
    // With a state override and no host, an empty pathname still becomes "/".
    if (override_ && !url_.has_host_) out_.push_back('/');
    return State::kDone;
  }

  bool ends_segment(char c) const {
    // With a state override, '?' and '#' are path data and are encoded with the path set.
    return c == '/' || (special() && c == '\\') || (!override_ && (c == '?' || c == '#'));
  }

  // Each round reads one segment, up to and including its terminator.
  State path() {
    // Each segment's leading '/' is written before the segment is known to be a dot segment;
    // finish_segment removes it when needed.
    start_path();
    while (true) {
      out_.push_back('/');
      const std::size_t seg = out_.size();
      if (!drive_segment_.empty()) {
        out_.append(drive_segment_);
        drive_segment_ = {};
      }
      std::size_t i = p_;
      while (!eof(i) && !ends_segment(in_[i])) ++i;
      detail::append_encoded(out_, in_.substr(p_, i - p_), detail::kPathSet);
      const char term = at(i);
      const bool at_end = eof(i);
      const bool slash = !at_end && is_slash(term);
      finish_segment(seg, slash);
      // p_ moves past the terminator unless the input has ended. begin_query and begin_fragment
      // then get consume false, since the '?' or '#' is already skipped.
      p_ = at_end ? i : i + 1;
      if (slash) continue;
      if (at_end) return State::kDone;
      if (term == '?') return begin_query(false);
      return begin_fragment(false);
    }
  }

  void finish_segment(std::size_t seg, bool slash) {
    const std::string_view segment = std::string_view(out_).substr(seg);
    // ".." removes itself and the previous segment. At the end of the path a '/' is put back, so
    // "/a/b/.." gives "/a/".
    if (is_double_dot(segment)) {
      out_.resize(seg - 1);
      shorten_path();
      if (!slash) out_.push_back('/');
    } else if (is_single_dot(segment)) {
      out_.resize(seg - 1);
      if (!slash) out_.push_back('/');
    } else if (type_ == SchemeType::kFile && seg - 1 == url_.path_start_ &&
               is_windows_drive_letter(segment)) {
      out_[seg + 1] = ':';
    }
  }

  void shorten_path() {
    const std::string_view path = std::string_view(out_).substr(url_.path_start_);
    // A file path that is only a normalized drive, "/C:", is never shortened, so ".." cannot climb
    // above the drive.
    if (type_ == SchemeType::kFile && path.size() == 3 &&
        is_normalized_windows_drive_letter(path.substr(1))) {
      return;
    }
    const std::size_t slash = path.rfind('/');
    if (slash != std::string_view::npos) out_.resize(url_.path_start_ + slash);
  }

  State opaque_path() {
    std::size_t i = p_;
    while (!eof(i) && in_[i] != '?' && in_[i] != '#') ++i;
    for (std::size_t k = p_; k < i; ++k) {
      const auto c = static_cast<unsigned char>(in_[k]);
      // A space before '?' or '#' is encoded so that it survives a serialization
      // round trip; other spaces stay.
      if (c == ' ' && k + 1 == i && !eof(i)) out_.append("%20");
      else if (detail::kC0ControlSet[c]) detail::append_encoded_byte(out_, c);
      else out_.push_back(static_cast<char>(c));
    }
    p_ = i;
    if (eof(i)) return State::kDone;
    return in_[i] == '?' ? begin_query() : begin_fragment();
  }

  State begin_query(bool consume = true) {
    start_path();
    if (consume) ++p_;
    // query_start_ points at the '?' itself.
    url_.query_start_ = out_.size();
    out_.push_back('?');
    return State::kQuery;
  }

  State begin_fragment(bool consume = true) {
    start_path();
    if (consume) ++p_;
    url_.fragment_start_ = out_.size();
    out_.push_back('#');
    return State::kFragment;
  }

  State query() {
    std::size_t i = p_;
    while (!eof(i) && in_[i] != '#') ++i;
    // Special schemes also encode the single quote.
    detail::append_encoded(out_, in_.substr(p_, i - p_),
                           special() ? detail::kSpecialQuerySet : detail::kQuerySet);
    p_ = i;
    return eof(i) ? State::kDone : begin_fragment();
  }

  State fragment() {
    detail::append_encoded(out_, in_.substr(p_), detail::kFragmentSet);
    p_ = in_.size();
    return State::kDone;
  }

  // Takes the base's scheme, credentials, host and port.
  void copy_base_authority() {
    const Url& b = *base_;
    // A base without a host is copied only up to host_end_.
    out_.assign(b.href_, 0, b.has_host_ ? b.path_start_ : b.host_end_);
    type_ = static_cast<SchemeType>(b.scheme_type_);
    url_.scheme_end_ = b.scheme_end_;
    url_.username_end_ = b.username_end_;
    url_.host_start_ = b.host_start_;
    url_.host_end_ = b.host_end_;
    url_.port_ = b.port_;
    url_.has_host_ = b.has_host_;
  }

  void copy_base_path() {
    start_path();
    out_.append(base_->href_, base_->path_start_, base_->path_end() - base_->path_start_);
  }

  void copy_base_query() {
    const Url& b = *base_;
    if (b.query_start_ == Url::npos) return;
    // The base query runs up to the base fragment or the end of the buffer; the fragment itself is
    // never copied.
    const std::size_t end = b.fragment_start_ == Url::npos ? b.href_.size() : b.fragment_start_;
    url_.query_start_ = out_.size();
    out_.append(b.href_, b.query_start_, end - b.query_start_);
  }

  // Marks where the path begins; a URL without an authority has its empty
  // credentials and host there too.
  void start_path() {
    // Only the first call records offsets. Later calls do nothing, so states can call it before
    // writing a query or fragment.
    if (path_started_) return;
    path_started_ = true;
    if (!url_.has_host_) url_.username_end_ = url_.host_start_ = url_.host_end_ = out_.size();
    url_.path_start_ = out_.size();
  }

  std::string_view in_;
  // Index of the next unread byte of in_.
  std::size_t p_ = 0;
  const Url* base_;
  Url& url_;
  // Aliases url_.href_, so every append builds the Url's serialization directly.
  std::string& out_;
  bool override_;
  bool path_started_ = false;
  SchemeType type_ = SchemeType::kOther;
  // Views in_ and holds a drive letter from the file host state, which the path state writes as
  // the first segment.
  std::string_view drive_segment_;
};

std::optional<Url> parse(std::string_view input, const Url* base) { return Parser::parse(input, base); }

void Url::set_path(std::string_view path) { Parser::replace_path(*this, path); }

}  // namespace zun::url
