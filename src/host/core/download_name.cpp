#include "host/core/download_name.h"

#include "url/utf8.h"

namespace zun::host {
namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Characters a name must not carry: controls (C0, DEL, C1), which no file
// name needs, and the invisible ones that change how the rest reads: the
// direction marks and isolates that can make "invoice\u202Efdp.desktop" show as
// a PDF, zero-width characters and the byte order mark.
bool is_dropped(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x200B && c <= 0x200D) || (c >= 0x202A && c <= 0x202E) ||
         c == 0x2060 || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

// `text` without the dropped characters; `text` is valid UTF-8.
std::string without_dropped(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    if (!is_dropped(c)) kept.append(text.substr(i, length));
    i += length;
  }
  return kept;
}

// Where the extension begins ("." included), or npos when there is none.
std::size_t extension_start(std::string_view name) {
  std::size_t dot = name.rfind('.');
  return dot == 0 ? std::string_view::npos : dot;
}

// At most `bytes` bytes of valid UTF-8, cut before a code point.
std::string_view utf8_prefix(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  while (bytes > 0 && is_continuation(static_cast<unsigned char>(text[bytes]))) --bytes;
  return text.substr(0, bytes);
}

std::string shortened(std::string name) {
  if (name.size() <= max_download_name_bytes) return name;
  constexpr std::size_t longest_kept_extension = 32;
  std::size_t dot = extension_start(name);
  std::string_view extension;
  if (dot != std::string::npos && name.size() - dot <= longest_kept_extension)
    extension = std::string_view(name).substr(dot);
  std::string_view stem = std::string_view(name).substr(0, name.size() - extension.size());
  std::string cut(utf8_prefix(stem, max_download_name_bytes - extension.size()));
  cut += extension;
  return cut;
}

}  // namespace

std::string plain_download_name(std::string_view suggested) {
  std::size_t separator = suggested.find_last_of("/\\");
  if (separator != std::string_view::npos) suggested.remove_prefix(separator + 1);
  std::string valid;
  url::detail::append_utf8_replacing(valid, suggested);
  std::string name = without_dropped(valid);
  std::size_t first = name.find_first_not_of(". ");
  if (first == std::string::npos) return std::string(fallback_download_name);
  name.erase(0, first);
  // Blanks are trimmed at the end after the cut, which may end on one.
  name = shortened(std::move(name));
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

std::string numbered_download_name(std::string_view name, unsigned number) {
  std::size_t dot = extension_start(name);
  std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot);
  return std::string(stem) + " (" + std::to_string(number) + ")" + std::string(extension);
}

}  // namespace zun::host
