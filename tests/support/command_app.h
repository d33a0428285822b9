#pragma once
// An application on the test backend with the program's real grant table and
// dispatcher, and a page that calls commands through the bridge as a web view
// would. The test thread is the UI thread.
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "command_context.h"
#include "config/settings.h"
#include "host/app.h"
#include "host/testing/test_backend.h"
#include "shell/command_dispatcher.h"

namespace zun::testing {

struct Answer {
  bool ok = false;
  host::Json value;
};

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

class CommandApp {
 public:
  explicit CommandApp(host::CommandHandler handler = &shell::desktop_command_handler) {
    auto backend = std::make_unique<host::testing::TestBackend>();
    backend_ = backend.get();
    host::AppBuilder builder;
    builder.set_command_handler(handler);
    auto built = builder.build(std::move(backend), command_app_context(), {});
    EXPECT_TRUE(built.ok());
    app_ = std::move(built).value();
    backend_->drain();  // this thread becomes the UI thread
    backend_->events().on_ready();
    backend_->set_current_url("main", config::start_page_url());
  }

  [[nodiscard]] host::App& app() { return *app_; }
  [[nodiscard]] const host::AppHandle& handle() { return app_; }
  [[nodiscard]] host::testing::TestBackend& backend() { return *backend_; }

  // A call from a frame of `origin` inside the web view `label`.
  void call(AnswerLog& log, std::string command, std::string origin, std::string body = "{}",
            std::string label = "main") {
    backend_->events().on_command(host::IncomingCall{std::move(label), std::move(command), std::move(body),
                                                     std::move(origin), log.responder()});
  }

  // One call answered inline; fails the test when it was not answered at once.
  Answer call_once(std::string command, std::string origin, std::string body = "{}", std::string label = "main") {
    AnswerLog log;
    call(log, std::move(command), std::move(origin), std::move(body), std::move(label));
    EXPECT_EQ(log.size(), 1u);
    return log.size() == 1 ? log.answers()[0] : Answer{};
  }

  // Runs UI jobs until `done` holds; workers and watchdogs post to this thread
  // and wait for it. The bound only turns a hang into a failure.
  template <class Done>
  bool drain_until(Done done) {
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      backend_->drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    backend_->drain();
    return true;
  }

  // Every watchdog and posted job has let go of the application.
  bool drain_until_idle() {
    return drain_until([this] { return app_.use_count() == 1; });
  }

 private:
  host::testing::TestBackend* backend_ = nullptr;
  host::AppHandle app_;
};

}  // namespace zun::testing
