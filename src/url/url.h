#pragma once
// A URL record and its parser, following the WHATWG URL Standard.
//
// A parsed Url keeps its serialization (href) in one buffer and marks where each
// component begins and ends in it, so every getter is a view into that buffer and
// never allocates.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zun::url {

class Url;

// Parses `input` as a URL, relative to `base` when one is given. Failure is an
// empty optional; no input makes it throw, crash or read out of bounds. Bytes
// that are not valid UTF-8 are read as U+FFFD, as a browser reads them.
[[nodiscard]] std::optional<Url> parse(std::string_view input, const Url* base = nullptr);

class Url {
 public:
  // The whole serialization.
  [[nodiscard]] std::string_view href() const noexcept { return href_; }
  // Lower case, without the trailing ':'.
  [[nodiscard]] std::string_view scheme() const noexcept { return {href_.data(), scheme_end_}; }
  // Percent-encoded; empty when absent.
  [[nodiscard]] std::string_view username() const noexcept;
  [[nodiscard]] std::string_view password() const noexcept;
  // A file URL may have an empty host; a URL without "//" has none at all.
  [[nodiscard]] bool has_host() const noexcept { return has_host_; }
  // The serialized host (IPv6 in brackets); empty when there is none.
  [[nodiscard]] std::string_view host() const noexcept;
  // Absent for the scheme's default port and when none was given.
  [[nodiscard]] std::optional<std::uint16_t> port() const noexcept { return port_; }
  // The serialized path; an opaque path as it stands.
  [[nodiscard]] std::string_view path() const noexcept;
  [[nodiscard]] bool has_opaque_path() const noexcept { return opaque_path_; }
  // Without the '?'; absent when the URL has no '?', empty for a bare '?'.
  [[nodiscard]] std::optional<std::string_view> query() const noexcept;
  // Without the '#'; absent when the URL has no '#', empty for a bare '#'.
  [[nodiscard]] std::optional<std::string_view> fragment() const noexcept;
  // True for ftp, file, http, https, ws and wss.
  [[nodiscard]] bool is_special() const noexcept;
  // ASCII serialization of the origin: "scheme://host[:port]", or "null" for an
  // opaque origin. A blob: URL takes the origin of the http(s) URL in its path.
  [[nodiscard]] std::string origin() const;

  // Replaces the path as assigning `pathname` does: the text is parsed as a path
  // (dot segments resolved, characters percent-encoded). No effect on a URL with
  // an opaque path.
  void set_path(std::string_view path);
  // Replaces the query with already-serialized text (nullopt removes the '?').
  // Characters that a query cannot hold, such as '#', are percent-encoded, so
  // the result always parses back to itself.
  void set_query(std::optional<std::string_view> query);

  friend bool operator==(const Url& a, const Url& b) noexcept { return a.href_ == b.href_; }

 private:
  friend class Parser;
  // Only the parser makes a Url, so every Url is a parsed one.
  Url() = default;
  static constexpr std::size_t npos = std::string::npos;

  [[nodiscard]] std::size_t path_end() const noexcept;
  // Inserts or removes the "/." that keeps a host-less path starting with "//"
  // from reading as an authority.
  void fix_path_prefix();

  std::string href_;
  std::size_t scheme_end_ = 0;      // index of the ':' after the scheme
  std::size_t username_end_ = 0;    // end of the user name (start of ":password" or "@")
  std::size_t host_start_ = 0;
  std::size_t host_end_ = 0;        // start of ":port", "/." or the path
  std::size_t path_start_ = 0;
  std::size_t query_start_ = npos;  // index of '?'
  std::size_t fragment_start_ = npos;  // index of '#'
  std::optional<std::uint16_t> port_;
  std::uint8_t scheme_type_ = 0;
  bool has_host_ = false;
  bool opaque_path_ = false;
};

// Parses a host as the URL parser does for the host of a special URL (is_opaque
// false: domain to ASCII, IPv4, IPv6) or of a non-special one (is_opaque true).
// Appends the serialized host to `out`; false on failure (out is then unspecified).
[[nodiscard]] bool parse_host(std::string_view input, bool is_opaque, std::string& out);

}  // namespace zun::url
