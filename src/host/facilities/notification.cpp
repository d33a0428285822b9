/*
 * Turns the plugin's commands into toasts through the backend's toast runtime and keeps everything
 * else in one NotificationState shared by all calls and guarded by its mutex. The command hook
 * tries run_service_command first, which answers argument errors at once and hands every
 * service-touching command to a task through answer_from_task, then run_kept_command, which
 * answers the in-memory commands on the calling thread with reply_value. A command that neither
 * knows makes the hook return false. Ids come from the options or from a counter that starts at 1.
 */
#include "host/facilities/notification.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "host/core/channels.h"
#include "host/core/command_tasks.h"
#include "host/core/toast_notices.h"
#include "notification_script_files.h"

namespace zun::host {
namespace {

// A registered listener; in this file it is only stored, by register_listener.
struct Listener {
  std::string event;
  Channel handler;
};

// What the facility keeps for this run; every command may run on a worker.
struct NotificationState {
  // Guards every field below; read_options also takes it just to draw an id from next_id.
  std::mutex mutex;
  // Drawn only when the options carry no integer id; ids given by the page are not checked against
  // it, so two notices can share one.
  std::int64_t next_id = 1;
  // One {id, title, body} object per notification shown, in the order shown.
  std::vector<Json> active;
  // Keyed by id: registering an id again replaces the earlier type.
  std::map<std::string, Json> action_types;
  std::vector<Listener> listeners;
  // Each entry is the whole argument object of create_channel.
  std::vector<Json> channels;
};

struct Notice {
  std::int64_t id = 0;
  std::string title;
  std::string body;
};

// ---- the toast runtime ----

bool service_enabled(App& app) {
  // Nothing is ever asked of the user: false when the apartment is unusable, no notifier can be
  // made for the app identifier, or its setting cannot be read or is anything but Enabled.
  ToastRuntime& runtime = app.backend().toast_runtime();
  Apartment apartment(runtime);
  if (!apartment.usable()) return false;
  auto notifier = make_notifier(runtime, app.context().config.app_identifier);
  if (!notifier) return false;
  auto setting = runtime.notifier_setting(notifier.value());
  return setting && setting.value() == NotificationSetting::Enabled;
}

// ---- arguments ----

Result<Notice> read_options(const Json& options, NotificationState& state) {
  // The title must be a text; a null or absent body leaves it empty.
  if (!options.is_object()) return fail("notification options must be an object");
  auto title = options.find("title");
  if (title == options.end() || !title->is_string()) return fail("a notification needs a title text");
  Notice notice;
  notice.title = title->get<std::string>();
  if (auto body = options.find("body"); body != options.end() && !body->is_null()) {
    if (!body->is_string()) return fail("a notification body must be a text");
    notice.body = body->get<std::string>();
  }
  std::lock_guard lock(state.mutex);
  auto id = options.find("id");
  // An integer id in the options is used as given; anything else (7.5, "7") is ignored and a fresh
  // one drawn, so two calls without ids get 1, then 2.
  notice.id = id != options.end() && id->is_number_integer() ? id->get<std::int64_t>() : state.next_id++;
  return notice;
}

Result<Json> take_list_arg(const CommandCall& call, std::string_view key) {
  auto list = take_json_arg(call, key);
  if (!list) return list.error();
  if (!list.value().is_array())
    return fail("invalid args `" + std::string(key) + "` for command `" + call.name + "`: expected a list");
  return list;
}

std::string permission_text(bool granted) { return granted ? "granted" : "denied"; }

// ---- commands ----

Result<std::int64_t> show_notification(App& app, NotificationState& state, const Json& options) {
  // The id is drawn before the toast is shown, so a failed show still uses up a counter value.
  auto notice = read_options(options, state);
  if (!notice) return notice.error();
  if (Status shown = show_desktop_notification(app, notice.value().title, notice.value().body); !shown)
    return shown.error();
  // Recorded only after the service accepted it.
  std::lock_guard lock(state.mutex);
  state.active.push_back({{"id", notice.value().id}, {"title", notice.value().title}, {"body", notice.value().body}});
  return notice.value().id;
}

// True means the command was taken, answered at once or queued on a task; false passes it to
// run_kept_command.
bool run_service_command(std::string_view command, CommandCall& call, const std::shared_ptr<NotificationState>& state) {
  if (command == "notify" || command == "show") {
    auto options = take_json_arg(call, "options");
    if (!options) {
      reply_result(call, options.error());
      return true;
    }
    // notify and show take one path and differ only in the answer: null or the id.
    bool answer_id = command == "show";
    answer_from_task(call, [state, options = std::move(options).value(), answer_id](App& app) -> CommandOutcome {
      auto id = show_notification(app, *state, options);
      if (!id) return id.error();
      return answer_id ? Json(id.value()) : Json(nullptr);
    });
  } else if (command == "batch") {
    auto list = take_list_arg(call, "notifications");
    if (!list) {
      reply_result(call, list.error());
      return true;
    }
    // Shown in order; the first failure answers with its error, and those shown before it stay
    // shown and listed as active.
    answer_from_task(call, [state, list = std::move(list).value()](App& app) -> CommandOutcome {
      for (const Json& options : list)
        if (auto id = show_notification(app, *state, options); !id) return id.error();
      return Json(nullptr);
    });
  } else if (command == "is_permission_granted") {
    answer_from_task(call, [](App& app) -> CommandOutcome { return Json(service_enabled(app)); });
  } else if (command == "request_permission" || command == "permission_state") {
    answer_from_task(call, [](App& app) -> CommandOutcome { return Json(permission_text(service_enabled(app))); });
  } else if (command == "check_permissions") {
    answer_from_task(call, [](App& app) -> CommandOutcome {
      return Json{{"display", permission_text(service_enabled(app))}};
    });
  } else {
    return false;
  }
  return true;
}

// Each entry is an object with an id or the bare id itself; matching is Json equality, so 1 and
// "1" differ, and an id that matches nothing is passed over silently.
CommandOutcome remove_active(const CommandCall& call, NotificationState& state) {
  auto list = take_list_arg(call, "notifications");
  if (!list) return list.error();
  std::lock_guard lock(state.mutex);
  for (const Json& entry : list.value()) {
    Json id = entry.is_object() && entry.contains("id") ? entry["id"] : entry;
    std::erase_if(state.active, [&id](const Json& shown) { return shown["id"] == id; });
  }
  return Json(nullptr);
}

CommandOutcome register_action_types(const CommandCall& call, NotificationState& state) {
  auto list = take_list_arg(call, "types");
  if (!list) return list.error();
  // Every type is checked before any is stored, so one bad entry stores none of the list.
  for (const Json& type : list.value())
    if (!type.is_object() || !type.contains("id") || !type["id"].is_string())
      return fail("an action type needs an id text");
  std::lock_guard lock(state.mutex);
  for (const Json& type : list.value()) state.action_types[type["id"].get<std::string>()] = type;
  return Json(nullptr);
}

CommandOutcome register_listener(const CommandCall& call, NotificationState& state) {
  auto event = take_string_arg(call, "event");
  if (!event) return event.error();
  auto handler = take_channel_arg(call, "handler");
  if (!handler) return handler.error();
  std::lock_guard lock(state.mutex);
  state.listeners.push_back(Listener{std::move(event).value(), std::move(handler).value()});
  return Json(nullptr);
}

CommandOutcome create_channel(const CommandCall& call, NotificationState& state) {
  auto id = take_string_arg(call, "id");
  if (!id) return id.error();
  auto name = take_string_arg(call, "name");
  if (!name) return name.error();
  std::lock_guard lock(state.mutex);
  // The old entry is removed and the new one appended, so a replaced channel moves to the end of
  // list_channels.
  std::erase_if(state.channels, [&](const Json& channel) { return channel["id"] == id.value(); });
  state.channels.push_back(*call.args);
  return Json(nullptr);
}

CommandOutcome delete_channel(const CommandCall& call, NotificationState& state) {
  auto id = take_string_arg(call, "id");
  if (!id) return id.error();
  std::lock_guard lock(state.mutex);
  // erase_if returns the count removed; zero means the id was never created.
  if (std::erase_if(state.channels, [&](const Json& channel) { return channel["id"] == id.value(); }) == 0)
    return fail("unknown notification channel " + id.value());
  return Json(nullptr);
}

// Nothing is ever pending: only the argument is checked.
CommandOutcome cancel_pending(const CommandCall& call) {
  auto list = take_list_arg(call, "notifications");
  if (!list) return list.error();
  return Json(nullptr);
}

CommandOutcome list_of(NotificationState& state, const std::vector<Json>& list) {
  // Copies under the lock, so a worker cannot change the list while it is being copied.
  std::lock_guard lock(state.mutex);
  return Json(list);
}

// Answers on the calling thread; every branch replaces the initial null outcome before it is sent.
bool run_kept_command(std::string_view command, CommandCall& call, NotificationState& state) {
  CommandOutcome outcome = Json(nullptr);
  if (command == "get_active") outcome = list_of(state, state.active);
  else if (command == "get_pending") outcome = Json::array();
  else if (command == "remove_active") outcome = remove_active(call, state);
  else if (command == "cancel") outcome = cancel_pending(call);
  else if (command == "register_action_types") outcome = register_action_types(call, state);
  else if (command == "register_listener") outcome = register_listener(call, state);
  else if (command == "create_channel") outcome = create_channel(call, state);
  else if (command == "delete_channel") outcome = delete_channel(call, state);
  else if (command == "list_channels") outcome = list_of(state, state.channels);
  else return false;
  reply_value(call, std::move(outcome));
  return true;
}

}  // namespace

Plugin init_notification_plugin() {
  // Shared by the hook and by each task lambda, which captures it, so it lives as long as any
  // queued task.
  auto state = std::make_shared<NotificationState>();
  Plugin plugin;
  plugin.name = std::string(notification_plugin_name);
  plugin.on_command = [state](std::string_view command, CommandCall& call) {
    // The two command sets do not overlap, so the order only decides which is tried first.
    return run_service_command(command, call, state) || run_kept_command(command, call, *state);
  };
  plugin.page_scripts.emplace_back(embedded::notification_script_files[0].bytes);
  return plugin;
}

}  // namespace zun::host
