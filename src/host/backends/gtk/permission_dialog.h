#pragma once
// The permission question as a small dialog of the window: it names the
// origin and what it asks, with Deny and Allow. Only the buttons answer:
// Escape or closing the dialog dismisses it.
#include <functional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "host/core/types.h"

namespace zun::host::gtk {

// Shows the dialog over `parent` and returns at once; `answer` is called
// once, on the UI thread, when the user has chosen or the dialog went.
void ask_in_dialog(GtkWindow* parent, const std::string& origin, const std::vector<Permission>& asked,
                   std::function<void(PermissionAnswer)> answer);

}  // namespace zun::host::gtk
