// One admitted page call, from the bridge through the admission test and the
// dispatcher to desktop_ready and its answer, on the test backend.
#include <cstdlib>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "../tests/support/app_options.h"
#include "config/build_settings.h"
#include "config/grants.h"
#include "config/settings.h"
#include "desktop/connection.h"
#include "host/core/app.h"
#include "host/core/json.h"
#include "host/backends/testing/test_backend.h"
#include "shell/command_dispatcher.h"

namespace {

using namespace zun;

struct BenchApp {
  BenchApp() {
    test::BuiltApp built = test::build_app({.handler = &shell::desktop_command_handler, .grants = true});
    if (!built.app) std::abort();
    backend = built.backend;
    app = std::move(built.app);
    backend->drain();
    backend->events().on_ready();
    backend->set_current_url("main", config::start_page_url());
    desktop::store_connection_state(*app);
  }
  host::testing::TestBackend* backend = nullptr;
  host::AppHandle app;
};

void BM_AdmittedDesktopReady(benchmark::State& bench) {
  BenchApp fixture;
  const std::string origin(config::service_origin);
  std::size_t answered = 0;
  for (auto _ : bench) {
    fixture.backend->events().on_command(
        host::IncomingCall{"main", "desktop_ready", "{}", origin, [&answered](bool ok, std::string) {
                             answered += ok ? 1 : 0;
                           }});
    // The test backend records every request; unbounded, that record would be
    // what this measures.
    fixture.backend->clear_requests();
  }
  if (answered != static_cast<std::size_t>(bench.iterations())) bench.SkipWithError("a call was not admitted");
}
BENCHMARK(BM_AdmittedDesktopReady);

void BM_AdmissionTestOnly(benchmark::State& bench) {
  const host::CommandAuthority authority = config::build_command_authority_for_app().value();
  const host::CallingPage page{false, url::parse(config::service_origin)};
  for (auto _ : bench) {
    auto grants = host::resolve_command_grants(authority, "plugin:updater|check", "main", "main", page);
    benchmark::DoNotOptimize(grants);
  }
}
BENCHMARK(BM_AdmissionTestOnly);

// The reader of a call's arguments: a short text, and one long enough that
// the nesting bound must be watched.
void BM_ParseCallArguments(benchmark::State& bench) {
  std::string text = R"({"count":3})";
  if (bench.range(0) != 0) {
    text = R"({"title":")" + std::string(200, 't') + R"(","body":"b","target":"/acme/chat"})";
  }
  for (auto _ : bench) {
    auto parsed = host::parse_json(text);
    benchmark::DoNotOptimize(parsed);
  }
}
BENCHMARK(BM_ParseCallArguments)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
