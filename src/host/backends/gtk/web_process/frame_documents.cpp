#include "host/backends/gtk/web_process/frame_documents.h"

#include <string>

#include "host/backends/gtk/web_process_messages.h"

namespace zun::host::gtk {
namespace {

// The origin is read from the frame's new window object as the document
// comes, before any script of it runs, so no page script has had the chance
// to change what `origin` gives. (A window object kept from the frame's first
// empty document, when that document had the same origin, is the one case in
// which a script may have touched it, and that script's origin is the one it
// would report.) A world of our own would give the same at the cost of a
// second window object, 2 to 5 ms per document on the way to its first paint.
std::string origin_of(WebKitFrame* frame) {
  std::string origin = "null";
  JSCContext* context = webkit_frame_get_js_context(frame);
  if (!context) return origin;
  JSCValue* window = jsc_context_get_global_object(context);
  JSCValue* value = window ? jsc_value_object_get_property(window, "origin") : nullptr;
  if (value && jsc_value_is_string(value)) {
    char* text = jsc_value_to_string(value);
    origin = text;
    g_free(text);
  }
  if (value) g_object_unref(value);
  if (window) g_object_unref(window);
  g_object_unref(context);
  return origin;
}

// Emitted for each frame's new document before any script of it runs (the
// page bridge runs in every frame, so every document gets a window object),
// and so before any permission request it could make reaches the window.
void on_window_object_cleared(WebKitScriptWorld*, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  const bool page_frame = webkit_frame_is_main_frame(frame) != FALSE;
  const std::string origin = origin_of(frame);
  webkit_web_page_send_message_to_view(
      page, webkit_user_message_new(frame_document_message, g_variant_new("(bs)", page_frame, origin.c_str())),
      nullptr, nullptr, nullptr);
}

}  // namespace

void report_frame_documents() {
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   nullptr);
}

}  // namespace zun::host::gtk
