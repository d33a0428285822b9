#pragma once
// The application's one command handler: the seven shell commands by exact
// name, their arguments in a fixed order, and one answer per call.
#include "host/core/app.h"

namespace zun::shell {

// true when the name is one of the seven, whatever the command's outcome; the
// call has then been answered or moved into a task that answers it. false
// leaves the call untouched and unanswered, for the host's not-found answer.
bool desktop_command_handler(host::CommandCall&& call);

}  // namespace zun::shell
