#pragma once
// How tests and benchmarks build an application on the test backend: window
// "main" on the start page, the program's identifier and version, and the
// plugins, arguments, settings, command handler and grants they choose. Free
// of GoogleTest, so that benchmarks build their application the same way.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config/build_settings.h"
#include "config/grants.h"
#include "config/settings.h"
#include "host/core/app.h"
#include "host/core/app_context.h"
#include "host/backends/testing/test_backend.h"

namespace zun::test {

struct AppOptions {
  std::vector<host::Plugin> plugins{};
  std::vector<std::string> args{"tnw-zun-desktop"};
  host::Json plugin_settings = host::Json::object();
  // Sets up the backend before the application is built.
  std::function<void(host::testing::TestBackend&)> prepare{};
  // None: pages reach only the plugins' commands.
  host::CommandHandler handler = nullptr;
  // The program's real grant table; without it no command is admitted from a page.
  bool grants = false;
  host::PageLoadFailedHook page_load_failed = nullptr;
  host::SystemEventHook system_event = nullptr;
};

[[nodiscard]] inline host::AppContext app_context(const AppOptions& options) {
  host::AppContext context;
  context.config.app_identifier = std::string(config::app_identifier);
  host::WindowSettings main;
  main.label = std::string(config::main_window_label);
  main.url = config::start_page_url();
  context.config.windows.push_back(main);
  context.config.plugins = options.plugin_settings;
  context.product.version = *host::parse_semantic_version(config::version_text);
  if (options.grants) context.authority = config::build_command_authority_for_app().value();
  return context;
}

struct BuiltApp {
  host::testing::TestBackend* backend = nullptr;  // owned by the application; null when the build failed
  host::AppHandle app;
  std::string error;
};

[[nodiscard]] inline BuiltApp build_app(AppOptions options) {
  auto owned = std::make_unique<host::testing::TestBackend>();
  BuiltApp result;
  result.backend = owned.get();
  if (options.prepare) options.prepare(*owned);
  host::AppBuilder builder;
  if (options.handler) builder.set_command_handler(options.handler);
  builder.on_page_load_failed(options.page_load_failed).on_system_event(options.system_event);
  for (host::Plugin& plugin : options.plugins) builder.add_plugin(std::move(plugin));
  auto built = builder.build(std::move(owned), app_context(options), std::move(options.args));
  if (built) {
    result.app = std::move(built).value();
  } else {
    result.backend = nullptr;
    result.error = built.error().text;
  }
  return result;
}

}  // namespace zun::test
