#pragma once
// Commands whose work blocks (network, the notification service) run on the
// task runtime and answer from there; the bridge carries the answer back to
// the UI thread.
#include <functional>
#include <memory>
#include <utility>

#include "host/core/app.h"

namespace zun::host {

inline void answer_from_task(CommandCall& call, std::function<CommandOutcome(App&)> work) {
  // std::function needs a copyable callable; the call itself is move-only.
  auto owned = std::make_shared<CommandCall>(std::move(call));
  owned->app->spawn_task([owned, work = std::move(work)] { reply_value(*owned, work(*owned->app)); }).detach();
}

}  // namespace zun::host
