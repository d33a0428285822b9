#pragma once
// The per-user folders the desktop roles write to, found the XDG way.
#include <filesystem>
#include <string_view>
#include <vector>

#include "host/core/result.h"

namespace zun::host::gtk {

// $<variable> when it holds an absolute path, else $HOME/<fallback_under_home>
// (relative values are ignored, as the XDG base directory rules say).
[[nodiscard]] std::filesystem::path xdg_folder(const char* variable, std::string_view fallback_under_home);
[[nodiscard]] std::filesystem::path home_folder();
// The system data folders: the absolute entries of $XDG_DATA_DIRS, else
// /usr/local/share and /usr/share.
[[nodiscard]] std::vector<std::filesystem::path> xdg_data_dirs();

// $XDG_RUNTIME_DIR, or else the folder "zun-runtime" in the user's cache folder
// ($XDG_CACHE_HOME, else ~/.cache), created with mode 0700 and refused when
// another user owns it or may enter it.
[[nodiscard]] Result<std::filesystem::path> user_runtime_folder();

// Writes `text` to `file` through a temporary file in the same folder and a
// rename, so that readers see the old or the new content, never a part.
[[nodiscard]] Status write_file_atomically(const std::filesystem::path& file, std::string_view text);

}  // namespace zun::host::gtk
