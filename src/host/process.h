#pragma once
// The process facility, plugin "process":
//   restart  -> starts the program anew with this process's arguments, then
//               ends this process with exit code 0; when the new process
//               cannot be started, answers the error and this one runs on.
//   exit     {code: integer} -> ends the application with that code (no grant
//               admits it; it is here for completeness of the facility).
#include <string_view>

#include "host/app.h"

namespace zun::host {

inline constexpr std::string_view process_plugin_name = "process";

[[nodiscard]] Plugin init_process_plugin();

}  // namespace zun::host
