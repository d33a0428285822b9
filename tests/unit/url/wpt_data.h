#pragma once
// Loads the Web Platform Tests URL data files.

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "url/url.h"

namespace zun::url::testing {

// JSON text with "\uD800"-style escapes of unpaired surrogates replaced by
// "\uFFFD": a strict JSON reader rejects them, and a browser converts such a
// string to U+FFFD before the URL parser sees it.
inline std::string replace_lone_surrogates(const std::string& text) {
  const auto surrogate_at = [&](std::size_t i, char lo, char hi) {
    if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return false;
    const char a = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 2])));
    const char b = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 3])));
    return a == 'D' && b >= lo && b <= hi;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out.push_back(text[i]);
      continue;
    }
    const bool high = surrogate_at(i, '8', 'B');
    if (high && surrogate_at(i + 6, 'C', 'F')) {
      out.append(text, i, 12);
      i += 11;
    } else if (high || surrogate_at(i, 'C', 'F')) {
      out.append("\\uFFFD");
      i += 5;
    } else {
      out.append(text, i, 2);
      ++i;
    }
  }
  return out;
}

inline nlohmann::json load_wpt(std::string_view name) {
  std::ifstream file(std::string(ZUN_TEST_FIXTURES) + "/wpt-url/" + std::string(name), std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return nlohmann::json::parse(replace_lone_surrogates(text.str()));
}

// Parses from an exactly sized heap copy, so that a sanitizer build catches any
// read past the end of the input.
inline std::optional<Url> parse_exact(std::string_view input, const Url* base = nullptr) {
  const auto copy = std::make_unique<char[]>(input.size() + (input.empty() ? 1 : 0));
  std::copy(input.begin(), input.end(), copy.get());
  return parse(std::string_view(copy.get(), input.size()), base);
}

}  // namespace zun::url::testing
