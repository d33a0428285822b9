#pragma once
// The permission question as a small dialog of the window: it names the
// origin and what it asks, with Deny and Allow. Closing it denies.
#include <functional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "host/core/types.h"

namespace zun::host::gtk {

// Shows the dialog over `parent` and returns at once; `answer` is called
// once, on the UI thread, when the user has chosen.
void ask_in_dialog(GtkWindow* parent, const std::string& origin, const std::vector<Permission>& asked,
                   std::function<void(bool allowed)> answer);

}  // namespace zun::host::gtk
