#include "host/backends/gtk/link_status.h"

namespace zun::host::gtk {
namespace {

// A small box in the colours of the theme's tooltips, so it reads on any page.
constexpr const char* label_css =
    "label { padding: 2px 8px; border-top-right-radius: 4px; font-size: 90%;"
    " background-color: @theme_bg_color; color: @theme_fg_color;"
    " border: 1px solid @borders; border-left-width: 0; border-bottom-width: 0; }";
// Long addresses are shortened in the middle: the host and the file name stay.
constexpr int most_characters = 90;

}  // namespace

LinkStatus::LinkStatus(WebKitWebView* view) : view_(GObjectPtr<WebKitWebView>::share(view)) {
  overlay_ = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay_), GTK_WIDGET(view));
  label_ = gtk_label_new(nullptr);
  gtk_label_set_ellipsize(GTK_LABEL(label_), PANGO_ELLIPSIZE_MIDDLE);
  gtk_label_set_max_width_chars(GTK_LABEL(label_), most_characters);
  gtk_label_set_single_line_mode(GTK_LABEL(label_), TRUE);
  gtk_widget_set_halign(label_, GTK_ALIGN_START);
  gtk_widget_set_valign(label_, GTK_ALIGN_END);
  gtk_widget_set_no_show_all(label_, TRUE);  // hidden until the pointer is on a link
  GObjectPtr<GtkCssProvider> style(gtk_css_provider_new());
  gtk_css_provider_load_from_data(style.get(), label_css, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(label_), GTK_STYLE_PROVIDER(style.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), label_);
  gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay_), label_, TRUE);
  g_signal_connect(view, "mouse-target-changed", G_CALLBACK(on_target_changed), this);
}

LinkStatus::~LinkStatus() { g_signal_handlers_disconnect_by_data(view_.get(), this); }

void LinkStatus::on_target_changed(WebKitWebView*, WebKitHitTestResult* hit, guint, gpointer data) {
  auto& self = *static_cast<LinkStatus*>(data);
  const char* uri = webkit_hit_test_result_context_is_link(hit) ? webkit_hit_test_result_get_link_uri(hit) : nullptr;
  if (!uri || !*uri) return gtk_widget_hide(self.label_);
  gtk_label_set_text(GTK_LABEL(self.label_), uri);  // text, never markup
  gtk_widget_show(self.label_);
}

}  // namespace zun::host::gtk
