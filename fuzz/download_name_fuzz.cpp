// Suggested download names of any bytes. What must hold: the name is one
// plain file name that stays inside the downloads folder (never empty, never
// "." or "..", never a dot file, no folder separator, no NUL), valid UTF-8
// without control characters and within the length bound; the numbered name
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

void check_plain(std::string_view name, std::size_t longest) {
  if (name.empty() || name.size() > longest) std::abort();
  if (name.front() == '.' || name.front() == ' ' || name.back() == ' ') std::abort();
  if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) std::abort();
  if (!zun::url::detail::is_valid_utf8(name) || has_control_character(name)) std::abort();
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
