/*
 * Builds the find bar's widgets and drives the view's WebKitFindController from them. Typing calls
 * search(), which starts both a search and a match count. The engine answers later through
 * counted-matches or failed-to-find-text, which set total_ and current_. step() moves between
 * matches and tracks current_ itself, wrapping at both ends, because the engine reports no
 * position. show_status() turns the three fields into the label's text.
 */
#include "host/backends/gtk/find_bar.h"

#include <algorithm>

#include "host/core/translation.h"

namespace zun::host::gtk {
namespace {

constexpr guint find_options = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;
// Counting stops here; a page with more matches than this shows this many.
constexpr guint most_matches = 10000;

}  // namespace

std::string find_text(FindText text) {
  switch (text) {
    case FindText::Placeholder: return tr("Find on page");
    case FindText::NoResults: return tr("No results");
  }
  // Reached only with a value outside the enum.
  return {};
}

std::string find_status_text(bool searching, unsigned current, unsigned total) {
  if (!searching) return {};
  // A search with no matches reads No results whatever current is. Otherwise, for current 3 and
  // total 12, the English text is 3 of 12.
  if (total == 0) return find_text(FindText::NoResults);
  // TRANSLATORS: the find bar's count: the match shown (1) and how many the page has (2).
  return fill_in(tr("%1$s of %2$s"), {std::to_string(current), std::to_string(total)});
}

FindBar::FindBar(WebKitWebView* view)
    : view_(view), finder_(GObjectPtr<WebKitFindController>::share(webkit_web_view_get_find_controller(view))) {
  bar_ = GObjectPtr<GtkWidget>::share(gtk_search_bar_new());
  entry_ = GObjectPtr<GtkWidget>::share(gtk_search_entry_new());
  GtkWidget* bar = bar_.get();
  GtkWidget* entry = entry_.get();
  gtk_entry_set_placeholder_text(GTK_ENTRY(entry), find_text(FindText::Placeholder).c_str());
  gtk_entry_set_width_chars(GTK_ENTRY(entry), 30);
  // Once packed, status_ is owned by the row, so it is held as a plain pointer.
  status_ = gtk_label_new(nullptr);
  gtk_label_set_width_chars(GTK_LABEL(status_), 12);
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_box_pack_start(GTK_BOX(row), entry, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), status_, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(bar), row);
  gtk_search_bar_connect_entry(GTK_SEARCH_BAR(bar), GTK_ENTRY(entry));
  gtk_search_bar_set_show_close_button(GTK_SEARCH_BAR(bar), TRUE);

  g_signal_connect(entry, "search-changed", G_CALLBACK(on_search_changed), this);
  g_signal_connect(entry, "activate", G_CALLBACK(on_activate), this);
  g_signal_connect(entry, "key-press-event", G_CALLBACK(on_entry_key), this);
  g_signal_connect(entry, "stop-search", G_CALLBACK(on_stop), this);
  g_signal_connect(bar, "notify::search-mode-enabled", G_CALLBACK(on_mode_changed), this);
  g_signal_connect(finder_.get(), "counted-matches", G_CALLBACK(on_counted), this);
  g_signal_connect(finder_.get(), "failed-to-find-text", G_CALLBACK(on_failed), this);
}

// Disconnecting every handler that carries this keeps signals from reaching a destroyed bar,
// whichever of the objects outlives it.
FindBar::~FindBar() {
  g_signal_handlers_disconnect_by_data(finder_.get(), this);
  g_signal_handlers_disconnect_by_data(bar_.get(), this);
  g_signal_handlers_disconnect_by_data(entry_.get(), this);
}

void FindBar::open() {
  gtk_search_bar_set_search_mode(GTK_SEARCH_BAR(bar_.get()), TRUE);
  gtk_widget_grab_focus(entry_.get());
  gtk_editable_select_region(GTK_EDITABLE(entry_.get()), 0, -1);
}

void FindBar::step(bool backwards) {
  // With the bar closed, a step only opens it. With no search text or no matches, it does nothing.
  if (!gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(bar_.get()))) return open();
  if (!searching_ || total_ == 0) return;
  if (backwards) {
    // Wraps at both ends: with 5 matches, going back from 1 reaches 5, and going forward from 5
    // reaches 1.
    current_ = current_ <= 1 ? total_ : current_ - 1;
    webkit_find_controller_search_previous(finder_.get());
  } else {
    current_ = current_ >= total_ ? 1 : current_ + 1;
    webkit_find_controller_search_next(finder_.get());
  }
  show_status();
}

void FindBar::search() {
  const char* text = gtk_entry_get_text(GTK_ENTRY(entry_.get()));
  searching_ = text && *text;
  // The position stays 0 until on_counted reports the new total.
  current_ = 0;
  total_ = 0;
  if (!searching_) {
    webkit_find_controller_search_finish(finder_.get());
    return show_status();
  }
  webkit_find_controller_search(finder_.get(), text, find_options, most_matches);
  webkit_find_controller_count_matches(finder_.get(), text, find_options, most_matches);
}

void FindBar::show_status() {
  gtk_label_set_text(GTK_LABEL(status_), find_status_text(searching_, current_, total_).c_str());
}

void FindBar::on_search_changed(GtkSearchEntry*, gpointer self) { static_cast<FindBar*>(self)->search(); }

void FindBar::on_activate(GtkEntry*, gpointer self) { static_cast<FindBar*>(self)->step(false); }

gboolean FindBar::on_entry_key(GtkWidget*, GdkEventKey* key, gpointer data) {
  const bool enter = key->keyval == GDK_KEY_Return || key->keyval == GDK_KEY_KP_Enter;
  // Only Shift with Return or keypad Enter is handled here, and returning TRUE stops the key from
  // going further. Plain Enter reaches activate, which steps forward.
  if (!enter || !(key->state & GDK_SHIFT_MASK)) return FALSE;
  static_cast<FindBar*>(data)->step(true);
  return TRUE;
}

void FindBar::on_stop(GtkSearchEntry*, gpointer self) {
  // Turning the mode off raises notify::search-mode-enabled, so on_mode_changed does the clean-up.
  gtk_search_bar_set_search_mode(GTK_SEARCH_BAR(static_cast<FindBar*>(self)->bar_.get()), FALSE);
}

// However the bar closes (Escape, its close button), the highlight goes and
// the page has the focus again.
void FindBar::on_mode_changed(GObject*, GParamSpec*, gpointer data) {
  auto& self = *static_cast<FindBar*>(data);
  if (gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(self.bar_.get()))) return;
  webkit_find_controller_search_finish(self.finder_.get());
  gtk_widget_grab_focus(GTK_WIDGET(self.view_));
}

void FindBar::on_counted(WebKitFindController*, guint count, gpointer data) {
  auto& self = *static_cast<FindBar*>(data);
  // A count that arrives after the text was cleared is ignored.
  if (!self.searching_) return;
  self.total_ = count;
  // A fresh search starts at match 1. A recount keeps the position already reached, and no matches
  // means position 0.
  self.current_ = count == 0 ? 0 : std::max(self.current_, 1u);
  self.show_status();
}

void FindBar::on_failed(WebKitFindController*, gpointer data) {
  auto& self = *static_cast<FindBar*>(data);
  if (!self.searching_) return;
  self.total_ = 0;
  self.current_ = 0;
  self.show_status();
}

}  // namespace zun::host::gtk
