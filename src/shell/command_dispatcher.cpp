#include "shell/command_dispatcher.h"

#include <memory>
#include <optional>
#include <string_view>

#include "desktop/commands.h"

namespace zun::shell {
namespace {

enum class Command { Ready, Retry, Unread, Channel, NotificationSend, NotificationClear, NotificationPermission };

// The length picks the candidates; then the whole name must match byte for
// byte. Nothing is allocated and no argument is read before a match.
std::optional<Command> match_command(std::string_view name) {
  switch (name.size()) {
    case 13:
      if (name == "desktop_ready") return Command::Ready;
      if (name == "desktop_retry") return Command::Retry;
      break;
    case 14:
      if (name == "desktop_unread") return Command::Unread;
      break;
    case 15:
      if (name == "desktop_channel") return Command::Channel;
      break;
    case 25:
      if (name == "desktop_notification_send") return Command::NotificationSend;
      break;
    case 26:
      if (name == "desktop_notification_clear") return Command::NotificationClear;
      break;
    case 31:
      if (name == "desktop_notification_permission") return Command::NotificationPermission;
      break;
    default:
      break;
  }
  return std::nullopt;
}

// The task owns the whole call from here on and takes its own arguments; the
// join handle is dropped at once.
void spawn_detached(host::CommandCall&& call, void (*body)(host::CommandCall)) {
  host::AppHandle app = call.app;
  // std::function needs a copyable callable; the call itself is move-only.
  auto owned = std::make_shared<host::CommandCall>(std::move(call));
  app->spawn_task([owned, body] { body(std::move(*owned)); }).detach();
}

// Runs one inline command: the calling window first, then the application,
// then page arguments; the first argument that fails answers the call.
void run_inline(Command command, host::CommandCall& call) {
  auto window = host::take_window_arg(call);
  if (!window) return host::reply_result(call, window.error());
  if (command == Command::NotificationClear) return host::reply_unit(call, desktop::desktop_notification_clear(window.value()));
  host::AppHandle app = host::take_app_arg(call);
  switch (command) {
    case Command::Ready:
      return host::reply_unit(call, desktop::desktop_ready(window.value(), *app));
    case Command::Retry:
      return host::reply_unit(call, desktop::desktop_retry(window.value(), *app));
    case Command::Unread: {
      auto count = host::take_u32_arg(call, "count");
      if (!count) return host::reply_result(call, count.error());
      return host::reply_unit(call, desktop::desktop_unread(window.value(), *app, count.value()));
    }
    case Command::Channel:
      return host::reply_value(call, desktop::desktop_channel(window.value(), *app));
    default:
      return;  // the notification commands do not come here
  }
}

}  // namespace

bool desktop_command_handler(host::CommandCall&& call) {
  auto command = match_command(call.name);
  if (!command) return false;
  switch (*command) {
    case Command::NotificationSend:
      spawn_detached(std::move(call), &desktop::desktop_notification_send);
      break;
    case Command::NotificationPermission:
      spawn_detached(std::move(call), &desktop::desktop_notification_permission);
      break;
    default: {
      host::CommandCall owned = std::move(call);  // released when answered
      run_inline(*command, owned);
      break;
    }
  }
  return true;
}

}  // namespace zun::shell
