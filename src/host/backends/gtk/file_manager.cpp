/*
 * Shows a file in the file manager over the session bus, falling back to opening its parent
 * folder. show_in_file_manager starts an asynchronous ShowItems call and passes a heap-allocated
 * Showing to the callback. On any error or timeout the callback opens the folder, and it always
 * deletes the Showing.
 */
#include "host/backends/gtk/file_manager.h"

#include <gio/gio.h>

#include <string>
#include <system_error>

#include "host/backends/gtk/opener.h"

namespace zun::host::gtk {
namespace {

constexpr const char* file_manager = "org.freedesktop.FileManager1";
constexpr const char* file_manager_path = "/org/freedesktop/FileManager1";
constexpr int call_timeout_ms = 5000;

void open_folder(const std::string& folder) {
  if (gchar* uri = g_filename_to_uri(folder.c_str(), nullptr, nullptr)) {
    (void)open_with_default_handler(uri);
    g_free(uri);
  }
}

struct Showing {
  std::string folder;
};

void on_shown(GObject* bus, GAsyncResult* result, gpointer data) {
  auto* showing = static_cast<Showing*>(data);
  if (GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr)) {
    g_variant_unref(reply);
  } else {
    open_folder(showing->folder);
  }
  delete showing;
}

}  // namespace

void show_in_file_manager(const std::filesystem::path& file) {
  const std::string folder = file.parent_path().string();
  std::error_code error;
  // An error from exists counts as a missing file. That case, a failed URI conversion, or no
  // session bus all go straight to the folder.
  gchar* uri = std::filesystem::exists(file, error) ? g_filename_to_uri(file.c_str(), nullptr, nullptr) : nullptr;
  GDBusConnection* bus = uri ? g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr) : nullptr;
  if (!bus) {
    g_free(uri);
    return open_folder(folder);
  }
  const gchar* uris[] = {uri, nullptr};
  // The empty second argument is the startup id.
  g_dbus_connection_call(bus, file_manager, file_manager_path, file_manager, "ShowItems",
                         g_variant_new("(^ass)", uris, ""), G_VARIANT_TYPE("()"), G_DBUS_CALL_FLAGS_NONE,
                         call_timeout_ms, nullptr, &on_shown,
                         new Showing{folder});
  g_free(uri);
  g_object_unref(bus);
}

}  // namespace zun::host::gtk
