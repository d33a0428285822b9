#pragma once
// An application on the test backend with window "main" showing the service's
// desktop page, a scripted toast runtime, and helpers to make page calls.
#include <chrono>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "../../support/test_app.h"
#include "config/settings.h"
#include "host/core/app.h"
#include "host/backends/testing/test_backend.h"
#include "host/backends/testing/test_toast_runtime.h"

namespace zun::test {

inline host::AppContext desktop_context(bool with_main_window = true) {
  host::AppContext context;
  context.config.app_identifier = std::string(config::app_identifier);
  if (with_main_window) {
    host::WindowSettings main;
    main.label = std::string(config::main_window_label);
    main.url = config::start_page_url();
    context.config.windows.push_back(main);
  }
  context.config.plugins = {{"updater", {{"endpoints", {config::update_endpoint()}}, {"pubkey", "k"}}}};
  return context;
}

class DesktopTestApp {
 public:
  explicit DesktopTestApp(host::AppContext context = desktop_context()) {
    auto built = host::AppBuilder().build(host::make_backend(), std::move(context), {});
    if (!built) throw std::runtime_error(built.error().text);
    app_ = std::move(built).value();
    backend_ = &host::testing::last_test_backend();
    backend_->set_toast_runtime(&toasts_);
    backend_->events().on_ready();  // creates the windows; no setup hook is installed
    backend_->clear_requests();
  }
  // Lets the tasks finish and runs what they posted, so that the application
  // ends here, on the UI thread, unless a watchdog still sleeps with it.
  ~DesktopTestApp() {
    app_->tasks().wait_idle();
    backend_->drain();
  }
  DesktopTestApp(const DesktopTestApp&) = delete;
  DesktopTestApp& operator=(const DesktopTestApp&) = delete;

  [[nodiscard]] host::App& app() { return *app_; }
  [[nodiscard]] const host::AppHandle& handle() { return app_; }
  [[nodiscard]] host::testing::TestBackend& backend() { return *backend_; }
  [[nodiscard]] host::testing::TestToastRuntime& toasts() { return toasts_; }
  [[nodiscard]] host::Window main_window() { return host::Window(app_, std::string(config::main_window_label)); }

  // A page call of `name` from `label`, with `args`, and a responder that keeps the answer.
  host::CommandCall call(std::string name, host::Json args, std::string label = "main") {
    auto answer = std::make_shared<std::promise<Answer>>();
    answers_ = answer->get_future().share();
    return host::CommandCall{std::move(name), std::move(args), label, label, app_,
                             host::Responder([answer](bool ok, host::Json value) {
                               answer->set_value(Answer{ok, std::move(value)});
                             }),
                             {}};
  }
  // The answer to the latest call, running UI jobs while it is awaited.
  Answer answer() {
    while (answers_.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) backend_->drain();
    return answers_.get();
  }

 private:
  host::testing::TestToastRuntime toasts_;  // outlives the application's workers
  host::AppHandle app_;
  host::testing::TestBackend* backend_ = nullptr;
  std::shared_future<Answer> answers_;
};

// Runs `body` on a thread that is not the UI thread, draining UI jobs on this
// one meanwhile and once more after, for requests it posted without waiting.
template <class F>
auto off_ui_thread(host::testing::TestBackend& backend, F body) {
  auto result = std::async(std::launch::async, std::move(body));
  while (result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) backend.drain();
  backend.drain();
  return result.get();
}

}  // namespace zun::test
