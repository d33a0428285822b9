#include "host/backends/gtk/downloads.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace zun::host::gtk {
namespace {

// What one download carries along, as object data of the WebKitDownload.
struct Transfer {
  WebContextRoutes* routes = nullptr;
  std::optional<std::filesystem::path> file;  // set once the host gave one
  bool failed = false;
};

constexpr const char* transfer_key = "zun-transfer";

Transfer& transfer_of(WebKitDownload* download) {
  return *static_cast<Transfer*>(g_object_get_data(G_OBJECT(download), transfer_key));
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested_name, gpointer) {
  Transfer& transfer = transfer_of(download);
  WebKitWebView* view = webkit_download_get_web_view(download);
  std::optional<std::string> label = view ? transfer.routes->label_of(view) : std::nullopt;
  if (label) transfer.file = transfer.routes->events->on_download_started(*label, suggested_name ? suggested_name : "");
  if (!transfer.file) {
    webkit_download_cancel(download);
    return TRUE;
  }
  // The host made the file empty and for this download alone.
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, transfer.file->c_str());
  return TRUE;
}

void on_failed(WebKitDownload* download, GError*, gpointer) { transfer_of(download).failed = true; }

// The engine calls a download whose connection broke off finished; fewer
// bytes than the response announced is a failure all the same. (A body with a
// content coding has a length of its own, so only a plain one is measured.)
bool ended_short(WebKitDownload* download) {
  WebKitURIResponse* response = webkit_download_get_response(download);
  if (!response) return false;
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  const char* coding = headers ? soup_message_headers_get_one(headers, "Content-Encoding") : nullptr;
  if (coding && std::string_view(coding) != "identity") return false;
  const guint64 announced = webkit_uri_response_get_content_length(response);
  return announced > 0 && webkit_download_get_received_data_length(download) < announced;
}

// Emitted after "failed" too, so it reports either way, once.
void on_finished(WebKitDownload* download, gpointer) {
  Transfer& transfer = transfer_of(download);
  if (ended_short(download)) transfer.failed = true;
  if (transfer.file) transfer.routes->events->on_download_ended(*transfer.file, !transfer.failed);
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto* transfer = new Transfer{static_cast<WebContextRoutes*>(data), std::nullopt, false};
  g_object_set_data_full(G_OBJECT(download), transfer_key, transfer,
                         [](gpointer owned) { delete static_cast<Transfer*>(owned); });
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
}

}  // namespace

void handle_downloads(WebKitWebContext* context, WebContextRoutes& routes) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), &routes);
}

}  // namespace zun::host::gtk
