/*
 * Routes WebKit downloads to the host's download events. For each download that starts, a Transfer
 * is attached as object data and freed with the download. Its handlers for decide-destination,
 * failed and finished reach the shared state through that data. decide-destination asks the host
 * for a file through the web view's label and cancels the download when none comes back. finished
 * then reports the end with success unless failed ran first. The DownloadRoutes given to
 * handle_downloads must outlive every download of that context.
 */
#include "host/gtk/downloads.h"

#include <filesystem>

namespace zun::host::gtk {
namespace {

// What one download carries along, as object data of the WebKitDownload.
struct Transfer {
  DownloadRoutes* routes = nullptr;
  std::optional<std::filesystem::path> file;  // set once the host gave one
  bool failed = false;
};

constexpr const char* transfer_key = "zun-transfer";

Transfer& transfer_of(WebKitDownload* download) {
  // The data is always present: on_download_started sets it before connecting any handler that
  // calls this.
  return *static_cast<Transfer*>(g_object_get_data(G_OBJECT(download), transfer_key));
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested_name, gpointer) {
  Transfer& transfer = transfer_of(download);
  WebKitWebView* view = webkit_download_get_web_view(download);
  // A download with no web view, or whose view has no label, gets no file and is cancelled below.
  std::optional<std::string> label = view ? transfer.routes->label_of(view) : std::nullopt;
  // A null suggested name is passed on as an empty string.
  if (label) transfer.file = transfer.routes->events->on_download_started(*label, suggested_name ? suggested_name : "");
  if (!transfer.file) {
    webkit_download_cancel(download);
    // Returning TRUE marks the destination as decided, so WebKit does not pick one of its own.
    return TRUE;
  }
  // The host made the file empty and for this download alone.
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, transfer.file->c_str());
  return TRUE;
}

// Only marks the transfer; the report is left to on_finished, which follows.
void on_failed(WebKitDownload* download, GError*, gpointer) { transfer_of(download).failed = true; }

// Emitted after "failed" too, so it reports either way, once.
void on_finished(WebKitDownload* download, gpointer) {
  Transfer& transfer = transfer_of(download);
  // A download that never got a file was cancelled in on_decide_destination and reports nothing.
  if (transfer.file) transfer.routes->events->on_download_ended(*transfer.file, !transfer.failed);
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  // The destroy notify deletes the Transfer when the download drops the data or is finalized.
  auto* transfer = new Transfer{static_cast<DownloadRoutes*>(data), std::nullopt, false};
  g_object_set_data_full(G_OBJECT(download), transfer_key, transfer,
                         [](gpointer owned) { delete static_cast<Transfer*>(owned); });
  // No user data is passed: each handler finds its Transfer through transfer_of.
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
}

}  // namespace

void handle_downloads(WebKitWebContext* context, DownloadRoutes& routes) {
  // The address of routes is kept as signal data, so routes must stay alive as long as the context
  // can start downloads.
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), &routes);
}

}  // namespace zun::host::gtk
