// Arbitrary bytes as a received link text and as a new-link event payload,
// through the real intake and dispatch on the test backend: nothing may crash,
// and every page the main window is sent to lies on the service origin.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "host/core/app.h"
#include "host/backends/testing/test_backend.h"
#include "shell/deep_links.h"
#include "../tests/support/app_options.h"

namespace {

using namespace zun;

struct FuzzApp {
  FuzzApp() {
    test::BuiltApp built = test::build_app({});
    if (!built.app) std::abort();
    backend = built.backend;
    app = std::move(built.app);
    backend->events().on_ready();
    backend->drain();
    backend->clear_requests();
  }

  // Until every task and posted job has let go of the application.
  void settle() const {
    while (app.use_count() > 1) backend->drain();
    backend->drain();
  }

  host::testing::TestBackend* backend = nullptr;
  host::AppHandle app;
};

void require_on_service_origin(const url::Url& target) {
  if (target.origin() != config::service_origin) {
    std::fprintf(stderr, "target off the service origin: %s\n", std::string(target.href()).c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FuzzApp fuzz;
  const std::string input(reinterpret_cast<const char*>(data), size);

  if (auto link = url::parse(input)) {
    if (auto target = shell::received_link_target(*link)) require_on_service_origin(*target);
    shell::handle_deep_links(fuzz.app, {*link});
  }
  shell::on_deep_link_event(fuzz.app, input);
  fuzz.settle();

  for (const auto& request : fuzz.backend->requests("navigate")) {
    auto target = url::parse(request.detail);
    if (!target) std::abort();
    require_on_service_origin(*target);
  }
  fuzz.backend->clear_requests();
  return 0;
}
