#pragma once
#include <string>

#include "host/core/result.h"

namespace zun::host::gtk {

// Opens the URL with the desktop's default handler for its scheme. Any thread;
// returns once the handler is started, not when it has shown the page.
[[nodiscard]] Status open_with_default_handler(const std::string& url);

}  // namespace zun::host::gtk
