// Page calls through the host's command bridge into the whole program on the
// test backend: the real handler, facilities, grants and setup hook. Each
// input is one call: a command name, a calling origin, a web-view label, the
// page the main window shows, and a body of any bytes.
//
// Input: four selector bytes (name, origin, label, page), then the lines
//   <name>\n<origin>\n<label>\n<page>\n<body...>
// A selector picks from the lists below; the value one past a list's end takes
// that line of the input instead.
//
// What must hold for every call, checked against the grant table as data, not
// against the host's admission code:
// - it is answered exactly once, with valid JSON;
// - a call that the grants do not admit for its origin and label reaches no
//   command receiver, and its answer is never a success;
// - the program's own state moves only through the admitted call that owns
//   it: the connection attempt through desktop_retry, the ready mark through
//   desktop_ready or desktop_retry, the unread count (tray tooltip, taskbar
//   badge) through desktop_unread, toasts through the notification commands,
//   a new process through restart; any other window or tray request comes
//   from an admitted call.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "config/app_context.h"
#include "config/grants.h"
#include "config/settings.h"
#include "desktop/connection.h"
#include "host/core/app.h"
#include "host/backends/testing/test_backend.h"
#include "shell/command_dispatcher.h"
#include "shell/startup.h"
#include "url/url.h"

namespace {

using namespace zun;

[[noreturn]] void violated(const std::string& rule, const std::string& name) {
  std::fprintf(stderr, "rule broken for command \"%s\": %s\n", name.c_str(), rule.c_str());
  std::abort();
}

// ---- the inputs' vocabulary ----

std::string service_host() { return std::string(url::parse(config::service_origin)->host()); }
std::string apex_host() { return std::string(url::parse(config::apex_origin)->host()); }

std::string in_capitals(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::vector<std::string> command_names() {
  std::vector<std::string> names;
  for (const config::CommandGrantSpec& spec : config::command_grant_specs) names.emplace_back(spec.command);
  // Near misses of every granted name: capital first letter, a trailing blank, cut short by one.
  for (const config::CommandGrantSpec& spec : config::command_grant_specs) {
    std::string name(spec.command);
    names.push_back(in_capitals(name.substr(0, 1)) + name.substr(1));
    names.push_back(name + " ");
    names.push_back(name.substr(0, name.size() - 1));
  }
  // The host's other commands, and names that look like commands.
  for (const char* name :
       {"plugin:__channel|fetch", "plugin:process|exit", "plugin:app|name", "plugin:app|show",
        "plugin:app|default_window_icon", "plugin:deep-link|get_current", "plugin:deep-link|register",
        "plugin:deep-link|is_registered", "plugin:opener|open_url", "plugin:opener|open_path", "plugin:log|log",
        "plugin:window|close", "plugin:window|set_title", "plugin:webview|create_webview", "plugin:event|emit",
        "plugin:event|listen", "plugin:menu|new", "plugin:tray|new", "plugin:path|resolve_directory",
        "plugin:image|from_bytes", "plugin:resources|open", "plugin:notification|", "plugin:updater|",
        "plugin:single-instance|claim", "plugin:tnw-navigation-guard|allow", "plugin:", "plugin:|", "desktop_",
        "desktop_command", ""})
    names.emplace_back(name);
  return names;
}

std::vector<std::string> origins() {
  const std::string service(config::service_origin), apex(config::apex_origin), local(config::local_page_origin);
  const std::string host = service_host();
  return {service,
          service + ":443",
          "https://user:secret@" + host,
          "HTTPS://" + in_capitals(host),
          service + "/desktop?thread=1#top",
          "http://" + host,
          "https://" + host + ":8443",
          "wss://" + host,
          "https://" + host + ".",
          "blob:" + service + "/4c1d",
          "https://" + host + ".evil.example",
          apex,
          "http://" + apex_host(),
          local,
          local + "/",
          "zun-local://LOCALHOST",
          "http://localhost",
          "null",
          "",
          "https://evil.example",
          "https://",
          "not a url"};
}

std::vector<std::string> labels() { return {"main", "Main", "main ", "", "other"}; }

// What the main window shows: the caller test of the commands reads it.
std::vector<std::optional<std::string>> pages() {
  const std::string service(config::service_origin), apex(config::apex_origin), local(config::local_page_origin);
  return {config::start_page_url(),
          service + "/acme/chat?thread=1",
          config::offline_page_url(),
          config::offline_page_url() + "?again",
          local + "/other.html",
          apex + "/",
          "https://evil.example/",
          std::nullopt};
}

struct Call {
  std::string name, origin, label, body;
  std::optional<std::string> page;
};

// Takes the next line of `rest`; the last field keeps everything after it.
std::string next_line(std::string_view& rest) {
  std::size_t end = rest.find('\n');
  std::string line(rest.substr(0, end));
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return line;
}

template <class T>
T pick(const std::vector<T>& list, std::uint8_t selector, T custom) {
  std::size_t index = selector % (list.size() + 1);
  return index == list.size() ? std::move(custom) : list[index];
}

Call read_call(const std::uint8_t* data, std::size_t size) {
  static const auto names = command_names();
  static const auto origin_list = origins();
  static const auto label_list = labels();
  static const auto page_list = pages();
  std::uint8_t selectors[4] = {};
  for (std::size_t i = 0; i < 4 && i < size; ++i) selectors[i] = data[i];
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  rest.remove_prefix(std::min<std::size_t>(4, size));
  Call call;
  call.name = pick(names, selectors[0], next_line(rest));
  call.origin = pick(origin_list, selectors[1], next_line(rest));
  call.label = pick(label_list, selectors[2], next_line(rest));
  call.page = pick(page_list, selectors[3], std::optional<std::string>(next_line(rest)));
  call.body = std::string(rest);
  return call;
}

// ---- which calls the grants admit, read from the table as data ----

enum class Side { Service, Apex, Local, Other };

// The calling page's side: the host's own local origin exactly, else an https
// page on the default port of the service's or the apex's host, whatever its
// credentials, path, query and fragment.
Side side_of(const std::string& origin) {
  if (origin == config::local_page_origin) return Side::Local;
  auto page = url::parse(origin);
  if (!page || page->scheme() != "https" || page->port()) return Side::Other;
  if (page->host() == service_host()) return Side::Service;
  if (page->host() == apex_host()) return Side::Apex;
  return Side::Other;
}

bool admitted(const Call& call) {
  if (call.body.size() > host::max_command_body_bytes) return false;
  if (call.name == host::channel_data_command) return true;  // needs no grant
  if (call.label != config::main_window_label) return false;
  const Side side = side_of(call.origin);
  for (const config::CommandGrantSpec& spec : config::command_grant_specs) {
    if (spec.command != call.name) continue;
    switch (spec.pages) {
      case config::GrantPages::Service:
        return side == Side::Service;
      case config::GrantPages::ServiceAndApex:
        return side == Side::Service || side == Side::Apex;
      case config::GrantPages::Local:
        return side == Side::Local;
    }
  }
  return false;
}

// ---- the program, with its command receivers watched ----

// Every name that reached the command handler or a facility's receiver (UI thread).
std::vector<std::string> reached;

bool watched_command_handler(host::CommandCall&& call) {
  reached.push_back(call.name);
  return shell::desktop_command_handler(std::move(call));
}

host::AppBuilder watched_program() {
  auto assembled = shell::assemble_desktop_app();
  if (!assembled) {
    std::fprintf(stderr, "the program was not assembled: %s\n", assembled.error().text.c_str());
    std::abort();
  }
  host::AppBuilder builder = std::move(assembled).value();
  builder.set_command_handler(watched_command_handler);
  for (host::Plugin plugin : builder.plugins()) {
    if (!plugin.on_command) continue;
    plugin.on_command = [inner = plugin.on_command, prefix = "plugin:" + plugin.name + "|"](
                            std::string_view command, host::CommandCall& call) {
      reached.push_back(prefix + std::string(command));
      return inner(command, call);
    };
    builder.add_plugin(std::move(plugin));  // replaces the original in its place
  }
  return builder;
}

// The built-in facilities answer inside the host without a receiver we can watch.
bool has_watched_receiver(const std::string& name) {
  return name != host::channel_data_command && !name.starts_with("plugin:app|") &&
         !name.starts_with("plugin:resources|");
}

std::filesystem::path data_folder;
void remove_data_folder() {
  std::error_code ignored;
  std::filesystem::remove_all(data_folder, ignored);
}

struct Program {
  Program() {
    data_folder = std::filesystem::temp_directory_path() / ("zun-bridge-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(data_folder);
    std::atexit(remove_data_folder);
    auto owned = std::make_shared<host::testing::TestBackend>();
    backend = owned.get();
    backend->set_app_data_folder(data_folder);
    auto context = config::build_app_context(*backend, config::built_in_pages());
    if (!context) {
      std::fprintf(stderr, "the configuration was not built: %s\n", context.error().text.c_str());
      std::abort();
    }
    // An update check meets a closed port at once instead of the network.
    context.value().config.plugins["updater"]["endpoints"] = host::Json::array({"https://127.0.0.1:1/feed"});
    auto built = watched_program().build(owned, std::move(context).value(), {"tnw-zun-desktop"});
    if (!built) {
      std::fprintf(stderr, "the program did not build: %s\n", built.error().text.c_str());
      std::abort();
    }
    app = std::move(built).value();
    backend->events().on_ready();  // window "main", then the setup hook
    backend->drain();
  }

  host::testing::TestBackend* backend = nullptr;
  host::AppHandle app;
};

struct Snapshot {
  std::uint64_t attempt = 0;
  bool ready = false;
};

Snapshot connection(const Program& program) {
  auto state = program.app->state().lookup<desktop::ConnectionState>();
  if (!state) std::abort();
  return {state->attempt.load(), state->ready.load()};
}

struct Answer {
  std::mutex mutex;
  int count = 0;
  bool ok = false;
  std::string json;
};

std::atomic<std::uint64_t> calls_made{0}, answers_given{0};

// Delivers the call as the transport would and runs the UI thread until it is
// answered. The clock moves on meanwhile, so a watchdog that the call started
// wakes and ends instead of piling up.
std::shared_ptr<Answer> deliver(Program& program, const Call& call) {
  auto answer = std::make_shared<Answer>();
  ++calls_made;
  program.backend->events().on_command(
      host::IncomingCall{call.label, call.name, call.body, call.origin, [answer](bool ok, std::string json) {
                           std::lock_guard lock(answer->mutex);
                           ++answer->count;
                           answer->ok = ok;
                           answer->json = std::move(json);
                           ++answers_given;
                         }});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  for (;;) {
    program.backend->drain();
    program.backend->advance_time(desktop::ready_timeout);
    {
      std::lock_guard lock(answer->mutex);
      if (answer->count > 0) break;
    }
    if (std::chrono::steady_clock::now() > deadline) violated("the call was never answered", call.name);
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  program.backend->drain();
  return answer;
}

bool is_notification_command(const std::string& name) {
  return name.starts_with("desktop_notification_") || name.starts_with("plugin:notification|");
}

void check_effects(const Program& program, const Call& call, bool admitted_call, const Snapshot& before) {
  const Snapshot after = connection(program);
  if (after.attempt != before.attempt && !(admitted_call && call.name == "desktop_retry"))
    violated("the connection attempt changed", call.name);
  if (after.ready != before.ready &&
      !(admitted_call && (call.name == "desktop_ready" || call.name == "desktop_retry")))
    violated("the ready mark changed", call.name);

  for (const host::testing::Request& request : program.backend->requests()) {
    const std::string& kind = request.kind;
    if (kind == "current_url") continue;  // reading changes nothing
    // A watchdog of an earlier retry may still switch to the offline page.
    if (kind == "navigate" && request.detail == config::offline_page_url()) continue;
    bool owned_by_call = true;
    if (kind == "set_tray_tooltip" || kind == "set_taskbar_overlay") owned_by_call = call.name == "desktop_unread";
    if (kind == "spawn_self" || kind == "exit") owned_by_call = call.name == "plugin:process|restart";
    if (!admitted_call || !owned_by_call) violated("the backend was asked to " + kind, call.name);
  }
  auto& toasts = program.backend->default_toast_runtime();
  if ((!toasts.shown().empty() || !toasts.cleared_ids().empty()) && !(admitted_call && is_notification_command(call.name)))
    violated("toasts were shown or cleared", call.name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Program& program = *new Program();  // lives until the process ends, as the program's own does

  const Call call = read_call(data, size);
  program.backend->set_current_url(std::string(config::main_window_label), call.page);
  program.backend->drain();
  program.backend->clear_requests();
  program.backend->default_toast_runtime().reset();
  reached.clear();
  const Snapshot before = connection(program);
  const bool admitted_call = admitted(call);

  auto answer = deliver(program, call);
  {
    std::lock_guard lock(answer->mutex);
    if (answer->count != 1) violated("answered " + std::to_string(answer->count) + " times", call.name);
    if (!host::Json::accept(answer->json)) violated("the answer is not JSON: " + answer->json, call.name);
    if (!admitted_call && answer->ok) violated("a refused call was answered with a success", call.name);
  }
  // A late second answer to an earlier call shows here.
  if (answers_given != calls_made) violated("an earlier call was answered again", call.name);

  if (!admitted_call && !reached.empty()) violated("a refused call reached " + reached.front(), call.name);
  if (admitted_call && has_watched_receiver(call.name) && reached != std::vector<std::string>{call.name})
    violated("an admitted call did not reach its receiver once", call.name);
  check_effects(program, call, admitted_call, before);
  return 0;
}
