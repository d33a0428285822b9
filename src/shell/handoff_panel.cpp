/*
 * Builds the JavaScript that shows the hand-off panel. It takes the embedded panel text, writes
 * the service origin over its placeholder, and then appends the sign-in URL as a JSON string
 * literal and a closing ");". Each string is checked as UTF-8 before it is escaped, so a byte
 * sequence that no JavaScript string can hold gives no script.
 */
#include "shell/handoff_panel.h"

#include <algorithm>
#include <array>

#include "handoff_panel_files.h"

namespace zun::shell {

namespace {

constexpr std::string_view origin_placeholder = "\"@ZUN_SERVICE_ORIGIN@\"";

// Length of the UTF-8 sequence at the start of text, or 0 when it is not a
// well-formed one (overlong forms, surrogates and values past U+10FFFF are not).
std::size_t utf8_sequence_length(std::string_view text) {
  // Callers pass non-empty text; is_utf8 calls this only while bytes remain.
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) {
    return 1;
  }
  std::size_t length = 0;
  char32_t code = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is rejected rather than read past it.
  if (text.size() < length) {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) {
      return 0;
    }
    code = (code << 6) | (next & 0x3F);
  }
  // Indexed by sequence length. The bytes C0 80 decode to 0, which is below 0x80 and therefore an
  // overlong form, so they give 0. The bytes C3 A9 decode to 0xE9 and give 2.
  constexpr std::array<char32_t, 5> smallest{0, 0, 0x80, 0x800, 0x10000};
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  if (code < smallest[length] || code > 0x10FFFF || surrogate) {
    return 0;
  }
  return length;
}

bool is_utf8(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = utf8_sequence_length(text);
    if (length == 0) {
      return false;
    }
    text.remove_prefix(length);
  }
  return true;
}

void append_escaped(std::string& out, char c) {
  constexpr std::string_view hex = "0123456789abcdef";
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\b': out += "\\b"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\f': out += "\\f"; return;
    case '\r': out += "\\r"; return;
    default: break;
  }
  const auto byte = static_cast<unsigned char>(c);
  if (byte < 0x20) {
    out += "\\u00";
    out += hex[byte >> 4];
    out += hex[byte & 0x0F];
  } else {
    out += c;
  }
}

}  // namespace

std::optional<std::string> write_json_string(std::string_view text) {
  if (!is_utf8(text)) {
    return std::nullopt;
  }
  std::string out;
  out.reserve(std::max<std::size_t>(128, text.size() + 2));
  out += '"';
  for (char c : text) {
    append_escaped(out, c);
  }
  out += '"';
  return out;
}

std::string handoff_panel_script(std::string_view service_origin) {
  // The placeholder includes its quotes, so it is replaced by a complete JSON string literal. Only
  // its first occurrence is replaced, and a text without it is returned unchanged.
  std::string script(zun::embedded::handoff_panel_files[0].bytes);
  // An origin's serialization is ASCII, so writing it cannot fail; the empty
  // string would still give a link on the service page's own origin.
  const std::string origin = write_json_string(service_origin).value_or("\"\"");
  const std::size_t at = script.find(origin_placeholder);
  if (at != std::string::npos) {
    script.replace(at, origin_placeholder.size(), origin);
  }
  return script;
}

std::optional<std::string> handoff_panel_call(std::string_view service_origin,
                                              std::string_view url_text) {
  std::optional<std::string> url = write_json_string(url_text);
  if (!url) {
    return std::nullopt;
  }
  // For a url_text of a"b the result is the fixed text, then "a\"b", then ");", which is a call of
  // the panel function with the URL.
  return handoff_panel_script(service_origin) + *url + ");";
}

}  // namespace zun::shell
