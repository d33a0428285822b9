#pragma once
// The AppContext that command tests and benchmarks build their application
// from: the window "main" on the start page and the program's real grants.
#include <string>

#include "config/grants.h"
#include "config/settings.h"
#include "host/app_context.h"

namespace zun::testing {

[[nodiscard]] inline host::AppContext command_app_context() {
  host::AppContext context;
  host::WindowSettings main;
  main.label = std::string(config::main_window_label);
  main.url = config::start_page_url();
  context.config.windows.push_back(main);
  context.authority = config::build_command_authority_for_app();
  return context;
}

}  // namespace zun::testing
