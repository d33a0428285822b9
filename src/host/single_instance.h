#pragma once
// The single-instance facility: a second launch hands its working folder and
// arguments to the running instance and ends with exit code 0.
#include <string>
#include <vector>

#include "host/app.h"

namespace zun::host {

using SecondLaunchCallback = void (*)(const std::vector<std::string>& args, const std::string& working_folder);

// Plugin "single-instance". In the running instance a hand-over goes first to
// the deep-link facility (when registered) and then to `callback`.
[[nodiscard]] Plugin init_single_instance_plugin(SecondLaunchCallback callback);

}  // namespace zun::host
