// Suggested download names of any bytes. What must hold: the name is one
// plain file name that stays inside the downloads folder (never empty, never
// "." or "..", never a dot file, no folder separator, no NUL), valid UTF-8
// without control characters, direction marks and isolates, zero-width
// characters or byte order marks, and within the length bound; the numbered name
// of a later file of the same name keeps all of that; and the rule is stable,
// so a plain name is kept as it is.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "host/core/download_name.h"
#include "url/utf8.h"

namespace {

bool has_control_character(std::string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (byte < 0x20 || byte == 0x7F) return true;
    if (byte == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) <= 0x9F) return true;
  }
  return false;
}

// U+200B-U+200D, U+202A-U+202E, U+2060, U+2066-U+2069 and U+FEFF in UTF-8.
bool has_hidden_character(std::string_view name) {
  for (std::size_t i = 0; i + 2 < name.size(); ++i) {
    const auto a = static_cast<unsigned char>(name[i]), b = static_cast<unsigned char>(name[i + 1]),
               c = static_cast<unsigned char>(name[i + 2]);
    if (a == 0xE2 && b == 0x80 && ((c >= 0x8B && c <= 0x8D) || (c >= 0xAA && c <= 0xAE))) return true;
    if (a == 0xE2 && b == 0x81 && (c == 0xA0 || (c >= 0xA6 && c <= 0xA9))) return true;
    if (a == 0xEF && b == 0xBB && c == 0xBF) return true;
  }
  return false;
}

void check_plain(std::string_view name, std::size_t longest) {
  if (name.empty() || name.size() > longest) std::abort();
  if (name.front() == '.' || name.front() == ' ' || name.back() == ' ') std::abort();
  if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) std::abort();
  if (!zun::url::detail::is_valid_utf8(name) || has_control_character(name) || has_hidden_character(name))
    std::abort();
  const std::filesystem::path folder = "/home/user/Downloads";
  const std::filesystem::path file = folder / std::string(name);
  if (file.parent_path() != folder || file.filename() != name) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view suggested(reinterpret_cast<const char*>(data), size);
  const std::string name = zun::host::plain_download_name(suggested);
  check_plain(name, zun::host::max_download_name_bytes);
  if (zun::host::plain_download_name(name) != name) std::abort();

  // The numbering runs up to 9999: " (9999)" adds seven bytes at the most.
  const unsigned number = size == 0 ? 1 : 1 + data[0] % 9999;
  check_plain(zun::host::numbered_download_name(name, number), zun::host::max_download_name_bytes + 7);
  return 0;
}
