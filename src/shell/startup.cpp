/*
 * Starts the program. The entry answers --help and --version first. It then assembles the host
 * builder with the command handler, the facilities and the navigation guard, builds the
 * configuration on its own thread, and runs the built app's event loop. Once the main window
 * exists, setup_app prepares the desktop shell, registers the link schemes, passes start-up links
 * on and listens for later ones. In run_desktop_app, each failure before run() gives exit code
 * 101.
 */
#include "shell/startup.h"

#include <cstdio>
#include <optional>

#include "config/app_context.h"
#include "desktop/connection.h"
#include "desktop/desktop_shell.h"
#include "host/core/translation.h"
#include "host/facilities/deep_link.h"
#include "host/facilities/notification.h"
#include "host/facilities/opener.h"
#include "host/facilities/process.h"
#include "host/facilities/single_instance.h"
#include "host/facilities/updater/updater.h"
#include "shell/command_dispatcher.h"
#include "shell/command_line.h"
#include "shell/deep_links.h"
#include "shell/log_event.h"
#include "shell/navigation_guard.h"

namespace zun::shell {
namespace {

// A second launch reaches this instance only as a deep link; the hand-over
// itself needs nothing more.
void ignore_second_launch(const std::vector<std::string>&, const std::string&) {}

std::optional<host::AppContext> build_context_on_own_thread(const host::Backend& backend,
                                                            const config::BuiltInTexts& texts) {
  // This stays empty if the thread body never assigned it, and the join check below treats that as
  // a failure.
  std::optional<host::Result<host::AppContext>> built;
  // The body runs on a thread with a stack of config_thread_stack bytes. The lambda captures by
  // reference, which holds because the thread is joined before this function returns.
  auto thread = host::OsThread::spawn(config_thread_stack, [&] {
    built = config::app_context_thread_body(backend, config::built_in_pages(), texts);
  });
  if (!thread) {
    std::fprintf(stderr, "%s\n", thread.error().text.c_str());
    return std::nullopt;
  }
  // There are three separate messages: the thread did not start, the thread failed or left no
  // result, or the configuration returned an error.
  if (host::Status joined = thread.value().join(); !joined || !built) {
    std::fprintf(stderr, "the configuration failed during its creation\n");
    return std::nullopt;
  }
  if (!*built) {
    std::fprintf(stderr, "the configuration failed during its creation: %s\n", built->error().text.c_str());
    return std::nullopt;
  }
  return std::move(*built).value();
}

int fatal_start_error(const host::Error& error) {
  std::fprintf(stderr, "%s: %s\n", fatal_start_message.data(), error.text.c_str());
  return 101;
}

}  // namespace

host::LogSettings app_log_settings() {
  host::LogSettings settings = host::new_log_settings();
  // The default targets are cleared first so that the file "desktop" is the only target.
  host::clear_log_targets(settings);
  host::add_log_target(settings, host::LogFileTarget{"desktop"});
  settings.level = host::LogLevel::Info;
  settings.filter = keep_own_log_records;
  host::set_log_max_file_size(settings, 1'000'000);
  return settings;
}

host::Result<host::AppBuilder> assemble_desktop_app(host::Plugin guard) {
  host::AppBuilder builder;
  builder.set_command_handler(desktop_command_handler);
  builder.add_plugin(host::build_log_plugin(app_log_settings()));
  builder.add_plugin(host::init_process_plugin());
  builder.add_plugin(host::init_updater_plugin());
  builder.add_plugin(host::init_single_instance_plugin(ignore_second_launch));
  builder.add_plugin(host::init_opener_plugin());
  builder.add_plugin(host::init_deep_link_plugin());
  builder.add_plugin(host::init_notification_plugin());
  // No start without the guard: every navigation of the window must meet it.
  auto built_guard = host::build_plugin(std::move(guard));
  if (!built_guard) return built_guard.error();
  builder.add_plugin(std::move(built_guard).value());
  builder.on_page_load(log_page_load);
  builder.on_page_load_failed(desktop::on_page_load_failed);
  builder.on_system_event(desktop::on_system_event);
  builder.setup(setup_app);
  return builder;
}

int run_desktop_app(std::vector<std::string> args, std::shared_ptr<host::Backend> backend,
                    const StartOptions& options) {
  // The builder is assembled first, so a guard that cannot be built stops the start before the
  // configuration thread runs.
  auto builder = assemble_desktop_app(options.guard());
  if (!builder) return fatal_start_error(builder.error());

  auto context = build_context_on_own_thread(*backend, options.texts);
  // No second message here, because build_context_on_own_thread has already printed the cause.
  if (!context) return 101;

  auto app = builder.value().build(std::move(backend), std::move(*context), std::move(args));
  if (!app) return fatal_start_error(app.error());
  return app.value()->run();
}

int run_desktop_app(int argc, char** argv) {
  host::use_translations(host::translations_folder());  // before the program says anything to the user
  // Answered before the backend exists: no display is opened and no running
  // copy is reached.
  if (auto answer = information_request({argv, argv + argc})) {
    // Exit code 1 when writing or flushing standard output fails, otherwise 0.
    return std::fputs(answer->c_str(), stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
  }
  return run_desktop_app(host::take_process_arguments(argc, argv));
}

host::Status setup_app(host::App& app) {
  log_event(host::LogLevel::Info, "event=app_start version=" + host::to_string(app.context().product.version));

  if (host::Status desktop = desktop::setup_desktop_shell(app); !desktop) return desktop;

  auto links = app.state().lookup<host::DeepLinkState>();
  if (!links) {
    std::fprintf(stderr, "state not managed for the deep-link facility\n");
    std::abort();
  }
  if (host::Status registered = host::register_link_schemes(app, *links); !registered) return registered;

  // The links the program started with are handled before the listener exists; later links arrive
  // only through the event.
  auto start_links = host::current_links(*links);
  if (!start_links) return start_links.error();
  if (start_links.value()) handle_deep_links(app.handle(), *start_links.value());

  // With an invalid event name no listener is added and setup still succeeds, so only start-up
  // links are handled.
  if (host::App::is_valid_event_name(host::new_link_event)) {
    app.listen_app_event(std::string(host::new_link_event),
                         [handle = app.handle()](const std::string& payload) { on_deep_link_event(handle, payload); });
  }
  return host::success();
}

void log_page_load(const host::Window&, const std::string&, host::PageLoadPhase phase) {
  // The URL parameter is never used, so no address reaches the log.
  log_event(host::LogLevel::Info, phase == host::PageLoadPhase::Started ? "event=page_load phase=Started"
                                                                        : "event=page_load phase=Finished");
}

}  // namespace zun::shell
