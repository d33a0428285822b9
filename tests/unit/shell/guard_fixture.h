#pragma once
// An application on the test backend with the system-browser opener, a window
// handle for "main" and the program's log records captured in a temp folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/core/app.h"
#include "host/facilities/log.h"
#include "host/facilities/opener.h"
#include "host/backends/testing/test_backend.h"
#include "shell/log_event.h"

namespace zun::shell::test {

class GuardAppFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    log_folder_ = std::filesystem::temp_directory_path() /
                  ("zun-nav-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(log_folder_);
    host::LogSettings settings = host::new_log_settings();
    host::clear_log_targets(settings);
    host::add_log_target(settings, host::LogFileTarget{"desktop"});
    settings.level = host::LogLevel::Info;
    settings.filter = &keep_own_log_records;
    ASSERT_TRUE(host::install_file_logger(settings, log_folder_).ok());

    auto backend = std::make_unique<host::testing::TestBackend>();
    backend_ = backend.get();
    host::AppBuilder builder;
    for (host::Plugin& plugin : plugins()) builder.add_plugin(std::move(plugin));
    auto built = builder.build(std::move(backend), host::AppContext{}, {});
    ASSERT_TRUE(built.ok());
    app_ = std::move(built).value();
    backend_->clear_requests();  // the backend's own start
  }

  void TearDown() override {
    if (app_) {
      app_->tasks().wait_idle();
      backend_->drain();  // posted jobs hold the application
    }
    app_.reset();
    host::uninstall_logger();
    std::filesystem::remove_all(log_folder_);
  }

  // The opener by default; a test may store its own opener instead.
  virtual std::vector<host::Plugin> plugins() { return {host::init_opener_plugin()}; }

  [[nodiscard]] host::Window main_window() const { return host::Window(app_, "main"); }

  // Each record of the program as "LEVEL message".
  [[nodiscard]] std::vector<std::string> records() const {
    std::vector<std::string> found;
    std::ifstream file(log_folder_ / "desktop.log");
    const std::string marker = "[" + std::string(log_target) + "][";
    for (std::string line; std::getline(file, line);) {
      const auto at = line.find(marker);
      if (at == std::string::npos) continue;
      std::string rest = line.substr(at + marker.size());
      const auto close = rest.find("] ");
      if (close != std::string::npos) found.push_back(rest.substr(0, close) + " " + rest.substr(close + 2));
    }
    return found;
  }

  [[nodiscard]] std::vector<std::string> browser_requests() const {
    std::vector<std::string> urls;
    for (const auto& request : backend_->requests("open_in_system_browser")) urls.push_back(request.detail);
    return urls;
  }

  host::AppHandle app_;
  host::testing::TestBackend* backend_ = nullptr;
  std::filesystem::path log_folder_;
};

}  // namespace zun::shell::test
