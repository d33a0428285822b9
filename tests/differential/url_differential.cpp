// Compares zun::url with Node's URL class over the cases that gen_url_cases.js
// wrote: the same href and origin, or both fail. Prints each divergence that
// is not a known departure of Node's parser from the URL standard, and exits
// non-zero when there is any.
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "url/url.h"

namespace {

struct Case {
  std::string input;
  std::optional<std::string> base;
  std::optional<std::string> href;  // absent: Node failed
  std::string origin;
};

// Known departures of Node 20's parser (an older revision of the standard) from
// the current one. Each returns true when the divergence is that departure.
struct Departure {
  const char* reason;
  bool (*matches)(const Case& c, const std::optional<zun::url::Url>& ours);
};

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

bool has_xn_label(std::string_view host) {
  for (std::size_t at = 0; at < host.size();) {
    if (host.substr(at, 4) == "xn--") return true;
    const std::size_t dot = host.find('.', at);
    if (dot == std::string_view::npos) break;
    at = dot + 1;
  }
  return false;
}

bool has_arabic_indic_digit(std::string_view s) {
  // U+0660..U+0669 and U+06F0..U+06F9 in UTF-8.
  for (std::size_t i = 0; i + 1 < s.size(); ++i) {
    const auto a = static_cast<unsigned char>(s[i]);
    const auto b = static_cast<unsigned char>(s[i + 1]);
    if ((a == 0xD9 && b >= 0xA0 && b <= 0xA9) || (a == 0xDB && b >= 0xB0 && b <= 0xB9)) return true;
  }
  return false;
}

// The input as the parser reads it: leading/trailing C0 controls and spaces
// and all tabs and newlines removed.
std::string cleaned(std::string_view in) {
  while (!in.empty() && static_cast<unsigned char>(in.front()) <= 0x20) in.remove_prefix(1);
  while (!in.empty() && static_cast<unsigned char>(in.back()) <= 0x20) in.remove_suffix(1);
  std::string out;
  for (char c : in) {
    if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
  }
  return out;
}

const Departure kDepartures[] = {
    // A serialized path never holds a "." or ".." segment; Node leaves them
    // in when an earlier segment merely starts with '.' (".a", ".:").
    {"dot segments left unresolved after a segment starting with '.'",
     [](const Case& c, const std::optional<zun::url::Url>& ours) {
       if (!ours || !c.href || ours->has_opaque_path()) return false;
       std::string_view href = *c.href;
       href = href.substr(0, href.find_first_of("?#"));
       const auto ends_with = [&](std::string_view tail) {
         return href.size() >= tail.size() && href.substr(href.size() - tail.size()) == tail;
       };
       return href.find("/./") != std::string_view::npos || href.find("/../") != std::string_view::npos ||
              ends_with("/.") || ends_with("/..");
     }},
    // A space that ends an opaque path before '?' or '#' is written as %20 so
    // that it survives a round trip; Node keeps the bare space.
    {"opaque path space before '?' or '#' encoded as %20",
     [](const Case& c, const std::optional<zun::url::Url>& ours) {
       if (!ours || !c.href || !ours->has_opaque_path()) return false;
       const std::string href(ours->href());
       return replace_all(replace_all(href, "%20?", " ?"), "%20#", " #") == *c.href;
     }},
    // Shortening a file path keeps a lone first segment only when it is
    // exactly a drive letter ("c:"); Node also keeps a longer segment that
    // merely starts with one ("x:y@z").
    {"file path segment that starts with a drive letter kept by '..'",
     [](const Case& c, const std::optional<zun::url::Url>& ours) {
       if (!ours || !c.href || ours->scheme() != "file") return false;
       const auto theirs = zun::url::parse(*c.href);
       if (!theirs) return false;
       const std::string_view path = theirs->path();
       const auto alpha = [](char ch) { return (ch | 0x20) >= 'a' && (ch | 0x20) <= 'z'; };
       return path.size() > 3 && alpha(path[1]) && (path[2] == ':' || path[2] == '|') && path[3] != '/';
     }},
    // Against a base with an opaque path (data:text/plain,x) only a fragment may
    // be resolved; Node resolves some path and query references (e.g. "../x") too.
    {"relative reference resolved against an opaque-path base",
     [](const Case& c, const std::optional<zun::url::Url>& ours) {
       if (ours || !c.href || !c.base) return false;
       const auto base = zun::url::parse(*c.base);
       return base && base->has_opaque_path() && cleaned(c.input).substr(0, 1) != "#";
     }},
    // A trailing ".." segment leaves the path [""] (serialized "/"); for a
    // non-special URL with a host Node drops the path altogether.
    {"'..' at the end of a non-special path leaves \"/\"",
     [](const Case& c, const std::optional<zun::url::Url>& ours) {
       if (!ours || !c.href || ours->is_special() || ours->path() != "/") return false;
       std::string expected(ours->href());
       expected.erase(static_cast<std::size_t>(ours->path().data() - ours->href().data()), 1);
       return expected == *c.href && cleaned(c.input).find("..") != std::string::npos;
     }},
    // An all-ASCII domain is only lower-cased; Node still rejects a label that
    // starts with "xn--" and is not valid punycode.
    {"ASCII domain with an invalid xn-- label",
     [](const Case& c, const std::optional<zun::url::Url>& ours) {
       return ours && !c.href && has_xn_label(ours->host());
     }},
    // CheckBidi: a label may not start with an Arabic-Indic digit (bidi class
    // AN); Node's IDNA lets it through.
    {"bidi rule for a label starting with an Arabic-Indic digit",
     [](const Case& c, const std::optional<zun::url::Url>& ours) {
       return !ours && c.href && has_arabic_indic_digit(c.input);
     }},
    // The path percent-encode set gained '^' after Node's parser was written.
    {"path '^' encoded as %5E",
     [](const Case& c, const std::optional<zun::url::Url>& ours) {
       return ours && c.href && replace_all(std::string(ours->href()), "%5E", "^") == *c.href;
     }},
};

std::optional<Case> read_case(const std::string& line) {
  const auto j = nlohmann::json::parse(line, nullptr, false);
  if (j.is_discarded()) return std::nullopt;
  Case c;
  c.input = j["input"];
  if (j["base"].is_string()) c.base = j["base"].get<std::string>();
  if (!j.contains("failure")) {
    c.href = j["href"].get<std::string>();
    c.origin = j["origin"];
  }
  return c;
}

std::string as_json(std::string_view s) { return nlohmann::json(std::string(s)).dump(); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: url_differential CASES.jsonl\n";
    return 2;
  }
  std::ifstream file(argv[1]);
  std::string line;
  std::size_t total = 0;
  std::size_t unexplained = 0;
  std::map<std::string, std::size_t> explained;
  while (std::getline(file, line)) {
    const auto c = read_case(line);
    if (!c) {
      std::cerr << "unreadable line: " << line << "\n";
      return 2;
    }
    ++total;
    std::optional<zun::url::Url> base;
    if (c->base) base = zun::url::parse(*c->base);
    const auto ours = zun::url::parse(c->input, base ? &*base : nullptr);
    const bool same = ours.has_value() == c->href.has_value() &&
                      (!ours || (ours->href() == *c->href && ours->origin() == c->origin));
    if (same) continue;
    bool known = false;
    for (const auto& d : kDepartures) {
      if (d.matches(*c, ours)) {
        ++explained[d.reason];
        known = true;
        break;
      }
    }
    if (known) continue;
    if (++unexplained <= 50) {
      std::cout << "DIVERGENCE input=" << as_json(c->input) << " base=" << (c->base ? as_json(*c->base) : "null")
                << "\n  node: " << (c->href ? as_json(*c->href) + " origin " + c->origin : "failure")
                << "\n  ours: " << (ours ? as_json(ours->href()) + " origin " + ours->origin() : "failure") << "\n";
    }
  }
  std::cout << total << " cases, " << unexplained << " unexplained divergences\n";
  for (const auto& [reason, n] : explained) std::cout << "  known Node departure (" << reason << "): " << n << "\n";
  if (total < 100000) {
    std::cout << "too few cases\n";
    return 1;
  }
  return unexplained == 0 ? 0 : 1;
}
