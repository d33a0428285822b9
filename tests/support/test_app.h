#pragma once
// An application on the test backend, built from AppOptions, whose pages call
// commands through the bridge as a web view would. The test thread is the UI
// thread: waiting means running the UI jobs that tasks post from workers.
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app_options.h"
#include "config/settings.h"
#include "host/core/app.h"
#include "host/backends/testing/test_backend.h"

namespace zun::test {

inline const std::string service_page = std::string(config::service_origin);
inline const std::string apex_page = std::string(config::apex_origin);
inline const std::string offline_page = std::string(config::local_page_origin);

// A page call's answer as the responder saw it.
struct Answer {
  bool ok = false;
  host::Json value;
  bool operator==(const Answer&) const = default;
};
inline void PrintTo(const Answer& answer, std::ostream* out) {
  *out << (answer.ok ? "ok " : "error ") << answer.value.dump();
}

// The error text of a refused or failed call ("" when it succeeded).
inline std::string error_of(const Answer& answer) {
  return !answer.ok && answer.value.is_string() ? answer.value.get<std::string>() : "";
}

// Answers of page calls, in the order they arrived, from whichever thread.
class AnswerLog {
 public:
  std::function<void(bool, std::string)> responder() {
    return [this](bool ok, std::string json) {
      std::lock_guard lock(mutex_);
      answers_.push_back(Answer{ok, host::Json::parse(json)});
    };
  }
  [[nodiscard]] std::vector<Answer> answers() const {
    std::lock_guard lock(mutex_);
    return answers_;
  }
  [[nodiscard]] std::size_t size() const {
    std::lock_guard lock(mutex_);
    return answers_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Answer> answers_;
};

class TestApp {
 public:
  // Builds the application without starting it; a failed build leaves
  // handle() empty and build_error() set, for tests of refused starts.
  explicit TestApp(AppOptions options = {}) {
    BuiltApp built = build_app(std::move(options));
    backend_ = built.backend;
    app_ = std::move(built.app);
    build_error_ = std::move(built.error);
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

  // The loop's ready event, which creates window "main" on the start page,
  // without running the loop to its end (the app would then count it as
  // unreachable); the requests so far are forgotten.
  void start() {
    EXPECT_TRUE(app_) << build_error_;
    if (!app_) return;
    backend_->events().on_ready();
    backend_->drain();
    backend_->set_current_url("main", config::start_page_url());
    backend_->clear_requests();
  }

  // A call from a frame of `origin` inside the web view `label`; its answer
  // goes to `log` whenever it comes.
  void call(AnswerLog& log, std::string command, std::string origin, std::string body = "{}",
            std::string label = "main") {
    backend_->events().on_command(host::IncomingCall{std::move(label), std::move(command), std::move(body),
                                                     std::move(origin), log.responder()});
  }

  // One call, waited for (tasks answer from workers).
  Answer call(std::string command, std::string origin, const host::Json& args = host::Json::object(),
              std::string label = "main") {
    AnswerLog log;
    call(log, std::move(command), std::move(origin), args.dump(), std::move(label));
    EXPECT_TRUE(wait_until([&] { return log.size() > 0; })) << "no answer";
    return log.size() > 0 ? log.answers()[0] : Answer{};
  }

  // One call answered inline; fails the test when it was not answered at once.
  Answer call_once(std::string command, std::string origin, std::string body = "{}", std::string label = "main") {
    AnswerLog log;
    call(log, std::move(command), std::move(origin), std::move(body), std::move(label));
    EXPECT_EQ(log.size(), 1u);
    return log.size() == 1 ? log.answers()[0] : Answer{};
  }

  // Runs UI jobs until `done` holds; workers and watchdogs post to this thread
  // and wait for it. The deadline only turns a hang into a failure.
  bool wait_until(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      backend_->drain();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // Every task and posted job has let go of the application.
  bool wait_until_idle() {
    return wait_until([this] { return app_.use_count() == 1; });
  }

  [[nodiscard]] host::App& app() const { return *app_; }
  [[nodiscard]] const host::AppHandle& handle() const { return app_; }
  [[nodiscard]] host::testing::TestBackend& backend() const { return *backend_; }
  [[nodiscard]] const std::string& build_error() const { return build_error_; }

  // The kinds of the backend requests since start(), in order.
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
