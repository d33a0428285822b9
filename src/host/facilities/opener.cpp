/*
 * Stores, at plugin setup, a SystemBrowserOpener in the application's state store that forwards
 * URL texts to the backend; open_in_system_browser later looks it up there and calls it.
 */
#include "host/facilities/opener.h"

#include <memory>

#include "opener_script_files.h"

namespace zun::host {

Plugin init_opener_plugin() {
  Plugin plugin;
  plugin.name = std::string(opener_plugin_name);
  plugin.setup = [](App& app) {
    // The backend belongs to the application, which outlives its state store.
    Backend& backend = app.backend();
    app.state().store(std::make_shared<SystemBrowserOpener>(
        [&backend](const std::string& url_text) { return backend.open_in_system_browser(url_text); }));
    return success();
  };
  plugin.page_scripts.emplace_back(embedded::opener_script_files[0].bytes);
  return plugin;
}

Status open_in_system_browser(App& app, const std::string& url_text) {
  std::shared_ptr<SystemBrowserOpener> opener = app.state().lookup<SystemBrowserOpener>();
  // Happens when the plugin's setup has not run, so nothing was stored.
  if (!opener) return fail("the system-browser opener is not registered");
  return opener->open_in_system_browser(url_text);
}

}  // namespace zun::host
