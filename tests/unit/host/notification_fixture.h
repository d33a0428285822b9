#pragma once
// An application with the notification facility and the program's grants,
// whose toasts go to a scripted toast runtime.
#include <gtest/gtest.h>

#include <vector>

#include "../../support/test_app.h"
#include "host/backends/testing/test_toast_runtime.h"
#include "host/facilities/notification.h"

namespace zun::host {

class NotificationApp : public ::testing::Test {
 protected:
  NotificationApp()
      : app({.plugins = plugins(),
             .prepare = [this](testing::TestBackend& b) { b.set_toast_runtime(&runtime); },
             .grants = true}) {
    app.start();
  }
  static std::vector<Plugin> plugins() {
    std::vector<Plugin> list;
    list.push_back(init_notification_plugin());
    return list;
  }

  testing::TestToastRuntime runtime;
  test::TestApp app;
};

}  // namespace zun::host
