#include "host/backends/gtk/permission_dialog.h"

#include "host/core/page_permissions.h"
#include "host/core/translation.h"

namespace zun::host::gtk {
namespace {

using Answer = std::function<void(PermissionAnswer)>;

// Escape and the window's close give GTK_RESPONSE_DELETE_EVENT; a dialog
// destroyed with its window gives GTK_RESPONSE_NONE.
PermissionAnswer answer_of(gint response) {
  switch (response) {
    case GTK_RESPONSE_ACCEPT: return PermissionAnswer::Allowed;
    case GTK_RESPONSE_REJECT: return PermissionAnswer::Denied;
    default: return PermissionAnswer::Dismissed;
  }
}

void on_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* answer = static_cast<Answer*>(data);
  (*answer)(answer_of(response));
  gtk_widget_destroy(GTK_WIDGET(dialog));  // frees the answer with the handler's data
}

}  // namespace

void ask_in_dialog(GtkWindow* parent, const std::string& origin, const std::vector<Permission>& asked,
                   std::function<void(PermissionAnswer)> answer) {
  const auto flags = static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT);
  GtkWidget* dialog = gtk_message_dialog_new(parent, flags, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s",
                                             permission_question(origin, asked).c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), tr("Permission request"));
  // TRANSLATORS: the underscore marks the key that answers with Alt (Alt+D denies, Alt+A allows).
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), tr("_Deny"), GTK_RESPONSE_REJECT, tr("_Allow"), GTK_RESPONSE_ACCEPT,
                         nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT);
  g_signal_connect_data(dialog, "response", G_CALLBACK(on_response), new Answer(std::move(answer)),
                        [](gpointer data, GClosure*) { delete static_cast<Answer*>(data); }, GConnectFlags{});
  gtk_widget_show(dialog);
}

}  // namespace zun::host::gtk
