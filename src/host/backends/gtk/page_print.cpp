#include "host/backends/gtk/page_print.h"

#include <string>

#include "host/backends/gtk/gobject_ptr.h"

namespace zun::host::gtk {
namespace {

#ifdef ZUN_E2E_PRINT_SEAM
// The e2e build only: with ZUN_E2E_PRINT_FOLDER set, each print goes, without
// a dialog, to the next print-N.pdf in that folder through GTK's print-to-file
// printer, so that a test can see what the user would have printed.
bool print_to_test_folder(WebKitPrintOperation* operation) {
  const char* folder = g_getenv("ZUN_E2E_PRINT_FOLDER");
  if (!folder || !*folder) return false;
  static unsigned printed = 0;
  const std::string file = std::string(folder) + "/print-" + std::to_string(++printed) + ".pdf";
  gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
  GObjectPtr<GtkPrintSettings> settings(gtk_print_settings_new());
  gtk_print_settings_set_printer(settings.get(), "Print to File");
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  g_free(uri);
  webkit_print_operation_set_print_settings(operation, settings.get());
  // Printing goes on after the caller drops the operation: it holds itself until the end.
  g_object_ref(operation);
  g_signal_connect(operation, "finished", G_CALLBACK(+[](WebKitPrintOperation* done, gpointer) {
                     g_object_unref(done);
                   }), nullptr);
  webkit_print_operation_print(operation);
  return true;
}
#else
bool print_to_test_folder(WebKitPrintOperation*) { return false; }
#endif

void run_print(WebKitPrintOperation* operation, GtkWindow* window) {
  if (print_to_test_folder(operation)) return;
  webkit_print_operation_run_dialog(operation, window);
}

gboolean on_print_request(WebKitWebView*, WebKitPrintOperation* operation, gpointer window) {
  run_print(operation, GTK_WINDOW(window));
  return TRUE;
}

}  // namespace

void print_page(WebKitWebView* view, GtkWindow* window) {
  GObjectPtr<WebKitPrintOperation> operation(webkit_print_operation_new(view));
  run_print(operation.get(), window);
}

void handle_page_print_requests(WebKitWebView* view, GtkWindow* window) {
  g_signal_connect(view, "print", G_CALLBACK(on_print_request), window);
}

}  // namespace zun::host::gtk
