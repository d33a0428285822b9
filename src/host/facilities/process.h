#pragma once
// The process facility, plugin "process":
//   restart  -> starts the program anew with its program path alone (no
//               start-up link is replayed), then ends this process with exit
//               code 0; when the new process cannot be started, answers the
//               error and this one runs on.
//   exit     {code: integer} -> ends the application with that code (no grant
//               admits it; it is here for completeness of the facility).
#include <string>
#include <string_view>
#include <vector>

#include "host/core/app.h"

namespace zun::host {

inline constexpr std::string_view process_plugin_name = "process";

// The process's arguments as texts, with the program path first. Those after
// it are then overwritten with zero bytes where the process keeps them, so
// that its command line, which other local users can read, no longer shows a
// start-up link and its sign-in token.
[[nodiscard]] std::vector<std::string> take_process_arguments(int argc, char** argv);

[[nodiscard]] Plugin init_process_plugin();

}  // namespace zun::host
