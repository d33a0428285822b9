#pragma once
// Where this program's own executable is: what the desktop entry names, what
// a restart starts and what an update replaces.
#include <filesystem>

#include "host/core/result.h"

namespace zun::host {

// The path of the executable that `link` names (this process's own by
// default). Once an install has renamed a new file over it, the kernel names
// the running one "<path> (deleted)"; the path given is still <path>.
[[nodiscard]] Result<std::filesystem::path> running_executable(const std::filesystem::path& link = "/proc/self/exe");

}  // namespace zun::host
