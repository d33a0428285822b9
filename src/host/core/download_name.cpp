#include "host/core/download_name.h"

#include "url/utf8.h"

namespace zun::host {
namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Drops C0 controls and DEL (one byte each) and the C1 controls U+0080 to
// U+009F (0xC2 0x80-0x9F in UTF-8) from valid UTF-8.
std::string without_controls(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) continue;
    if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      ++i;
      continue;
    }
    kept.push_back(text[i]);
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
  std::string name = without_controls(valid);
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
