#pragma once
// Printing the page: Ctrl+P and the page's window.print() open the system's
// print dialog for the page (the engine's print operation), where printing to
// a file works like any printer.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace zun::host::gtk {

// The print dialog for the page, over the window.
void print_page(WebKitWebView* view, GtkWindow* window);

// Makes the page's own print requests (window.print()) open the same dialog.
void handle_page_print_requests(WebKitWebView* view, GtkWindow* window);

}  // namespace zun::host::gtk
