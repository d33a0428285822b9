#pragma once
// An application on the test backend with chosen host facilities and the
// program's real grant table: pages call the facilities through the bridge as
// a web view would, and the test thread is the UI thread.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../../support/command_app.h"
#include "../../support/command_context.h"
#include "config/build_settings.h"
#include "config/settings.h"
#include "host/app.h"
#include "host/testing/test_backend.h"

namespace zun::test {

inline const std::string service_page = std::string(config::service_origin);
inline const std::string apex_page = std::string(config::apex_origin);
inline const std::string offline_page = std::string(config::local_page_origin);

class FacilityApp {
 public:
  explicit FacilityApp(std::vector<host::Plugin> plugins, host::Json plugin_settings = host::Json::object(),
                       const std::function<void(host::testing::TestBackend&)>& prepare = {},
                       std::vector<std::string> args = {"tnw-zun-desktop"}) {
    auto backend = std::make_unique<host::testing::TestBackend>();
    backend_ = backend.get();
    if (prepare) prepare(*backend_);
    host::AppContext context = testing::command_app_context();
    context.config.app_identifier = std::string(config::app_identifier);
    context.config.plugins = std::move(plugin_settings);
    context.product.version = *host::parse_semantic_version(config::version_text);
    host::AppBuilder builder;
    for (host::Plugin& plugin : plugins) builder.add_plugin(std::move(plugin));
    auto built = builder.build(std::move(backend), std::move(context), std::move(args));
    EXPECT_TRUE(built.ok()) << (built ? "" : built.error().text);
    if (!built) return;
    app_ = std::move(built).value();
    backend_->drain();
    backend_->events().on_ready();
    backend_->drain();
  }
  ~FacilityApp() {
    if (app_) wait([this] { return app_.use_count() == 1; });
  }
  FacilityApp(const FacilityApp&) = delete;
  FacilityApp& operator=(const FacilityApp&) = delete;

  // One call from a frame of `origin`, waited for (tasks answer from workers).
  testing::Answer call(std::string command, std::string origin, const host::Json& args = host::Json::object(),
                       std::string label = "main") {
    testing::AnswerLog log;
    backend_->events().on_command(
        host::IncomingCall{std::move(label), std::move(command), args.dump(), std::move(origin), log.responder()});
    EXPECT_TRUE(wait([&] { return log.size() > 0; })) << "no answer";
    return log.size() > 0 ? log.answers()[0] : testing::Answer{};
  }

  // Runs UI jobs until `done`; the bound only turns a hang into a failure.
  bool wait(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      backend_->drain();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  [[nodiscard]] host::App& app() { return *app_; }
  [[nodiscard]] host::testing::TestBackend& backend() { return *backend_; }

 private:
  host::testing::TestBackend* backend_ = nullptr;
  host::AppHandle app_;
};

// The error text of a refused or failed call ("" when it succeeded).
inline std::string error_of(const testing::Answer& answer) {
  return !answer.ok && answer.value.is_string() ? answer.value.get<std::string>() : "";
}

}  // namespace zun::test
