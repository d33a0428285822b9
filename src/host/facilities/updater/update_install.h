#pragma once
// Replacing the program's executable on this backend: the new bytes are
// written beside it, synced, and renamed over it in one step, so the old file
// stays whole on every failure and a reader sees either the old or the new.
#include <filesystem>
#include <string_view>

#include "host/core/result.h"

namespace zun::host {

// Writes `bytes` over `target` atomically and keeps its permission bits (0755
// when there is no file yet). An error when the folder is not writable.
[[nodiscard]] Status replace_file_atomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace zun::host
