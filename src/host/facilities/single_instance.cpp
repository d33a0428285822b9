#include "host/facilities/single_instance.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "host/facilities/deep_link.h"

namespace zun::host {
namespace {

constexpr std::string_view folder_key = "cwd";
constexpr std::string_view args_key = "args";

std::string working_folder() {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::current_path(error);
  return error ? std::string() : folder.string();
}

// UI thread, in the running instance: the deep-link facility sees the
// arguments first, then the program's callback.
void receive(App& app, SecondLaunchCallback callback, std::string_view message) {
  std::optional<SecondLaunch> launch = decode_second_launch(message);
  if (!launch) return;
  if (auto links = app.state().lookup<DeepLinkState>()) forward_link_arguments(app, *links, launch->args);
  if (callback) callback(launch->args, launch->working_folder);
}

Status hand_over(App& app) {
  const std::string& identifier = app.context().config.app_identifier;
  std::optional<std::string> message = encode_second_launch({app.args(), working_folder()});
  if (!message) return fail("the arguments of this launch are too large to hand to the running instance");
  if (Status sent = app.backend().send_to_primary(identifier, *message); !sent) return sent.error();
  // The build stops starting plugins once an exit code is set: no window, no setup hook.
  app.exit_app(0);
  return success();
}

Status claim(App& app, SecondLaunchCallback callback) {
  // The backend keeps the receiver for the rest of the run; a weak reference
  // keeps it from holding the application alive through its own backend.
  std::weak_ptr<App> weak = app.handle();
  auto role = app.backend().claim_single_instance(
      app.context().config.app_identifier, [weak, callback](std::string message) {
        if (AppHandle running = weak.lock()) receive(*running, callback, message);
      });
  if (!role) return role.error();
  if (role.value() == InstanceRole::Secondary) return hand_over(app);
  return success();
}

}  // namespace

std::optional<std::string> encode_second_launch(const SecondLaunch& launch) {
  Json message = Json::object();
  message[std::string(folder_key)] = launch.working_folder;
  message[std::string(args_key)] = launch.args;
  // Linux arguments are bytes; what is not UTF-8 travels as U+FFFD.
  std::string text = message.dump(-1, ' ', false, Json::error_handler_t::replace);
  if (text.size() > max_second_launch_message_bytes) return std::nullopt;
  return text;
}

std::optional<SecondLaunch> decode_second_launch(std::string_view message) {
  if (message.size() > max_second_launch_message_bytes) return std::nullopt;
  std::optional<Json> parsed = parse_json(message);
  if (!parsed || !parsed->is_object() || parsed->size() != 2) return std::nullopt;
  auto folder = parsed->find(folder_key);
  auto args = parsed->find(args_key);
  if (folder == parsed->end() || args == parsed->end() || !folder->is_string() || !args->is_array()) return std::nullopt;
  if (!std::ranges::all_of(*args, [](const Json& arg) { return arg.is_string(); })) return std::nullopt;
  return SecondLaunch{args->get<std::vector<std::string>>(), folder->get<std::string>()};
}

Plugin init_single_instance_plugin(SecondLaunchCallback callback) {
  Plugin plugin;
  plugin.name = "single-instance";
  plugin.setup = [callback](App& app) { return claim(app, callback); };
  return plugin;
}

}  // namespace zun::host
