#pragma once
// The program's start: assembles the host, its facilities and the program's
// own hooks, builds the configuration and runs the event loop.
#include <memory>
#include <string>
#include <vector>

#include "config/app_context.h"
#include "host/core/app.h"
#include "host/facilities/log.h"
#include "shell/navigation_guard.h"

namespace zun::shell {

// What a start is made of besides the backend. The program starts with the
// defaults; tests hand in broken parts to see a start fail.
struct StartOptions {
  config::BuiltInTexts texts{};
  host::Plugin (*guard)() = navigation_guard_plugin;
};

// Returns the process's exit code once the event loop has ended, or 101 when
// the start fails. `args` are the process arguments with the program path first.
int run_desktop_app(std::vector<std::string> args, std::shared_ptr<host::Backend> backend = host::make_backend(),
                    const StartOptions& options = {});
// The program's entry: answers --help and --version (command_line.h), else
// takes the process's arguments (wiping all but the program path from the
// process's memory, see take_process_arguments) and starts.
int run_desktop_app(int argc, char** argv);

// The host's builder with the program's handler, facilities and hooks, in
// order; an error when the guard plugin cannot be built, for then no
// navigation would be guarded.
[[nodiscard]] host::Result<host::AppBuilder> assemble_desktop_app(host::Plugin guard = navigation_guard_plugin());

// The setup hook, run once on the UI thread after the main window exists.
host::Status setup_app(host::App& app);
// The page-load hook: one record per page-load event, without the URL.
void log_page_load(const host::Window& webview, const std::string& url, host::PageLoadPhase phase);
// The log facility's settings: one file "desktop", Info, own records only, 1,000,000 bytes.
[[nodiscard]] host::LogSettings app_log_settings();

// The size of the configuration thread's stack.
inline constexpr std::size_t config_thread_stack = 8 * 1024 * 1024;
inline constexpr std::string_view fatal_start_message = "error while running Tarnwell Zun desktop app";

}  // namespace zun::shell
