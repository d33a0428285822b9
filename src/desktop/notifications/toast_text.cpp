#include "desktop/notifications/toast_text.h"

#include <array>
#include <utility>

namespace zun::desktop {
namespace {

void replace_all(std::string& text, char from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == from) out.append(to);
    else out.push_back(c);
  }
  text = std::move(out);
}

}  // namespace

// U+0000..U+001F and U+007F are single bytes; U+0080..U+009F are C2 80..C2 9F
// in UTF-8. No other sequence encodes a Cc code point, so a byte scan suffices
// (and a lone 0x80..0x9F continuation byte is not one of them).
bool holds_control_char(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte <= 0x1F || byte == 0x7F) return true;
    if (byte == 0xC2 && i + 1 < text.size()) {
      auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

bool has_control_chars(std::string_view title, std::string_view body) {
  return holds_control_char(title) || holds_control_char(body);
}

std::string escape_toast_text(std::string_view text) {
  static constexpr std::array<std::pair<char, std::string_view>, 5> steps = {{
      {'&', "&amp;"},
      {'<', "&lt;"},
      {'>', "&gt;"},
      {'"', "&quot;"},
      {'\'', "&apos;"},
  }};
  std::string escaped(text);
  for (const auto& [from, to] : steps) replace_all(escaped, from, to);
  return escaped;
}

std::string toast_template(std::string_view escaped_target, std::string_view escaped_title,
                           std::string_view escaped_body) {
  std::string xml = "<toast activationType=\"protocol\" launch=\"";
  xml.append(escaped_target);
  xml.append("\"><visual><binding template=\"ToastGeneric\"><text>");
  xml.append(escaped_title);
  xml.append("</text><text>");
  xml.append(escaped_body);
  xml.append("</text></binding></visual></toast>");
  return xml;
}

}  // namespace zun::desktop
