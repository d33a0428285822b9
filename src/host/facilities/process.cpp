/*
 * Handles the process plugin's restart and exit commands, and takes the process arguments while
 * wiping them from the command line. Both commands reply to the page before calling exit_app, so
 * the answer is sent while the loop winds down; restart replies with an error instead when the new
 * process cannot be spawned.
 */
#include "host/facilities/process.h"

#include <climits>
#include <cstring>

namespace zun::host {
namespace {

void restart(CommandCall& call) {
  App& app = *call.app;
  // The program path alone: a start-up link (a sign-in token, say) is not replayed.
  std::vector<std::string> program(app.args().begin(), app.args().begin() + (app.args().empty() ? 0 : 1));
  if (Status spawned = app.backend().spawn_self(program); !spawned) {
    reply_result(call, fail("restart failed: " + spawned.error().text));
    return;
  }
  // Answered first: the page may still read it while the loop winds down.
  reply_unit(call, success());
  app.exit_app(0);
}

void exit_process(CommandCall& call) {
  auto code = take_json_arg(call, "code");
  if (!code) return reply_result(call, code.error());
  const Json& value = code.value();
  // Unsigned values must not exceed INT_MAX; signed ones must lie in the int range; floats, texts
  // and the rest fail. So -1 passes and 4294967296 fails.
  bool fits = value.is_number_unsigned() ? value.get<unsigned long long>() <= INT_MAX
                                         : value.is_number_integer() && value.get<long long>() >= INT_MIN &&
                                               value.get<long long>() <= INT_MAX;
  if (!fits)
    return reply_result(call, fail("invalid args `code` for command `" + call.name + "`: expected a 32-bit integer"));
  reply_unit(call, success());
  // Safe narrowing: the range was checked above.
  call.app->exit_app(static_cast<int>(value.get<long long>()));
}

}  // namespace

std::vector<std::string> take_process_arguments(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  // argv[0] is kept; strlen bytes are zeroed, leaving each terminator, after the copy above has
  // been taken.
  for (int i = 1; i < argc; ++i) std::memset(argv[i], 0, std::strlen(argv[i]));
  return args;
}

Plugin init_process_plugin() {
  Plugin plugin;
  plugin.name = std::string(process_plugin_name);
  plugin.on_command = [](std::string_view command, CommandCall& call) {
    if (command == "restart") restart(call);
    else if (command == "exit") exit_process(call);
    else return false;
    return true;
  };
  return plugin;
}

}  // namespace zun::host
