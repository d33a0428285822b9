#pragma once
// An application built on the test backend with chosen plugins and arguments,
// for tests of facilities and of work that crosses threads.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "config/settings.h"
#include "host/app.h"
#include "host/testing/test_backend.h"

namespace zun::test {

inline host::AppContext test_context(host::Json plugins = host::Json::object()) {
  host::AppContext context;
  context.config.app_identifier = std::string(config::app_identifier);
  host::WindowSettings main;
  main.label = std::string(config::main_window_label);
  main.url = config::start_page_url();
  context.config.windows.push_back(main);
  context.config.plugins = std::move(plugins);
  return context;
}

class TestApp {
 public:
  // Builds the application; the backend is set up by `prepare` before the build.
  explicit TestApp(std::vector<host::Plugin> plugins, std::vector<std::string> args = {"tnw-zun-desktop"},
                   host::Json plugin_settings = host::Json::object(),
                   const std::function<void(host::testing::TestBackend&)>& prepare = {}) {
    auto backend = std::make_unique<host::testing::TestBackend>();
    backend_ = backend.get();
    if (prepare) prepare(*backend_);
    host::AppBuilder builder;
    for (host::Plugin& plugin : plugins) builder.add_plugin(std::move(plugin));
    auto built = builder.build(std::move(backend), test_context(std::move(plugin_settings)), std::move(args));
    if (built) app_ = std::move(built).value();
    else build_error_ = built.error().text;
  }
  // Waits until no task or UI job holds the application any more, so that it
  // ends here and not on a worker thread.
  ~TestApp() {
    if (!app_) return;
    wait_until([this] { return app_.use_count() == 1; });
    backend_->drain();
  }
  TestApp(const TestApp&) = delete;
  TestApp& operator=(const TestApp&) = delete;

  // The loop's ready event, which creates window "main", without running the
  // loop to its end (the app would then count it as unreachable); the requests
  // so far are forgotten.
  void start() {
    backend_->events().on_ready();
    backend_->drain();
    backend_->clear_requests();
  }

  // Runs UI jobs until `done` holds, for work that tasks post from workers.
  // The deadline only keeps a broken test from hanging.
  bool wait_until(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      backend_->drain();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  [[nodiscard]] const host::AppHandle& app() const { return app_; }
  [[nodiscard]] host::testing::TestBackend& backend() const { return *backend_; }
  [[nodiscard]] const std::string& build_error() const { return build_error_; }

  [[nodiscard]] std::vector<std::string> kinds() const {
    std::vector<std::string> kinds;
    for (const auto& request : backend_->requests()) kinds.push_back(request.kind);
    return kinds;
  }

 private:
  host::testing::TestBackend* backend_ = nullptr;
  host::AppHandle app_;
  std::string build_error_;
};

// A plugin that records the payloads of one app event from its start on; put it
// before a facility to see what that facility raises while the app is built.
inline host::Plugin event_recorder_plugin(std::string event, std::shared_ptr<std::vector<std::string>> payloads) {
  host::Plugin plugin;
  plugin.name = "test-event-recorder";
  plugin.setup = [event = std::move(event), payloads](host::App& app) {
    app.listen_app_event(event, [payloads](const std::string& payload) { payloads->push_back(payload); });
    return host::success();
  };
  return plugin;
}

}  // namespace zun::test
