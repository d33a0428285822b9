/*
 * Answers com.canonical.dbusmenu method calls for a fixed list of items, working only on
 * GVariants. answer() unpacks each call by method name, checks every id with has_item() and builds
 * the reply from layout() and properties(). Ids on the wire are positions: item k is items_[k -
 * 1], and 0 is the root. A click runs nothing here; answer() only lists the ids of the enabled
 * items that were clicked, for the caller to act on.
 */
#include "host/backends/gtk/dbus_menu.h"

namespace zun::host::gtk {

namespace {

constexpr guint32 layout_revision = 1;

// A host asks for the properties it wants by name; no names asks for all.
bool wanted(const char* const* names, const char* name) { return !names || !*names || g_strv_contains(names, name); }

// Takes a property dictionary's one value out of it, consuming the dictionary.
GVariant* only_value(GVariant* properties, const char* name) {
  // properties() returns a floating dictionary. Sinking it gives this function a reference it
  // owns, so the unref below frees the dictionary while the looked-up value keeps its own
  // reference. A name the dictionary lacks yields nullptr.
  g_variant_ref_sink(properties);
  GVariant* value = g_variant_lookup_value(properties, name, nullptr);
  g_variant_unref(properties);
  return value;
}

std::string no_item(int id) { return "the menu has no item " + std::to_string(id); }

}  // namespace

// Copies the text and doubles every underscore: Save_as becomes Save__as, and a text with no
// underscore comes back unchanged.
std::string dbus_menu_label(std::string_view text) {
  std::string label;
  label.reserve(text.size());
  for (char c : text) {
    label += c;
    if (c == '_') label += '_';
  }
  return label;
}

// The root carries only children-display. An item always sends its label but sends enabled only
// when it is false, since true is the default. Callers check has_item(id) first, because id k
// indexes items_[k - 1] without a bounds check.
GVariant* DbusMenu::properties(int id, const char* const* names) const {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  if (id == 0) {
    if (wanted(names, "children-display"))
      g_variant_builder_add(&builder, "{sv}", "children-display", g_variant_new_string("submenu"));
  } else {
    const MenuItemSpec& item = items_[static_cast<std::size_t>(id) - 1];
    if (wanted(names, "label"))
      g_variant_builder_add(&builder, "{sv}", "label", g_variant_new_string(dbus_menu_label(item.text).c_str()));
    if (!item.enabled && wanted(names, "enabled"))
      g_variant_builder_add(&builder, "{sv}", "enabled", g_variant_new_boolean(FALSE));
  }
  return g_variant_builder_end(&builder);
}

// Only the root has children; a depth of -1 means all levels.
GVariant* DbusMenu::layout(int id, int depth, const char* const* names) const {
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  // Only the root gets children, and only while depth is not 0. Each child is laid out with depth
  // - 1, so a depth of 1 or -1 still lists every item.
  if (id == 0 && depth != 0)
    for (int child = 1; has_item(child); ++child)
      g_variant_builder_add(&children, "v", layout(child, depth - 1, names));
  return g_variant_new("(i@a{sv}av)", id, properties(id, names), &children);
}

DbusMenu::Answer DbusMenu::answer(std::string_view method, GVariant* parameters) const {
  Answer answer;
  // Only a clicked event on an enabled item counts. The item's own id, not its position, goes into
  // clicked.
  auto click = [&](int id, std::string_view event) {
    if (id == 0 || event != "clicked") return;  // hovered, opened, closed: nothing to do
    const MenuItemSpec& item = items_[static_cast<std::size_t>(id) - 1];
    if (item.enabled) answer.clicked.push_back(item.id);
  };
  gint32 id = 0;
  const char* text = nullptr;
  if (method == "GetLayout") {
    gint32 depth = 0;
    const char** names = nullptr;
    // ^a&s gives an array of strings that point into parameters, so only the array itself is freed
    // below.
    g_variant_get(parameters, "(ii^a&s)", &id, &depth, &names);
    if (has_item(id))
      answer.reply = g_variant_new("(u@(ia{sv}av))", layout_revision, layout(id, depth, names));
    else
      answer.error = no_item(id);
    g_free(names);
  } else if (method == "GetGroupProperties") {
    GVariantIter* ids = nullptr;
    const char** names = nullptr;
    g_variant_get(parameters, "(ai^a&s)", &ids, &names);
    GVariantBuilder found;
    g_variant_builder_init(&found, G_VARIANT_TYPE("a(ia{sv})"));
    while (g_variant_iter_next(ids, "i", &id))
      if (has_item(id)) g_variant_builder_add(&found, "(i@a{sv})", id, properties(id, names));
    answer.reply = g_variant_new("(a(ia{sv}))", &found);
    g_variant_iter_free(ids);
    g_free(names);
  } else if (method == "GetProperty") {
    g_variant_get(parameters, "(i&s)", &id, &text);
    const char* names[] = {text, nullptr};
    // Asking for one name filters the dictionary down to that property. A property at its default,
    // such as enabled on an enabled item, is absent, so it ends in the has-no-property error.
    GVariant* value = has_item(id) ? only_value(properties(id, names), text) : nullptr;
    if (value) {
      answer.reply = g_variant_new("(v)", value);
      g_variant_unref(value);
    } else {
      answer.error = has_item(id) ? "menu item " + std::to_string(id) + " has no property " + text : no_item(id);
    }
  } else if (method == "Event") {
    g_variant_get(parameters, "(i&svu)", &id, &text, nullptr, nullptr);
    if (has_item(id)) {
      click(id, text);
      answer.reply = g_variant_new("()");
    } else {
      answer.error = no_item(id);
    }
  } else if (method == "EventGroup") {
    GVariantIter* events = nullptr;
    g_variant_get(parameters, "(a(isvu))", &events);
    GVariantBuilder unknown;
    g_variant_builder_init(&unknown, G_VARIANT_TYPE("ai"));
    const gsize count = g_variant_iter_n_children(events);
    bool any_known = false;
    // With three items, events for ids 2 and 9 click item 2 and reply with [9]. Events that name
    // only 9 end in the error below.
    while (g_variant_iter_next(events, "(i&svu)", &id, &text, nullptr, nullptr)) {
      if (has_item(id)) {
        any_known = true;
        click(id, text);
      } else {
        g_variant_builder_add(&unknown, "i", id);
      }
    }
    g_variant_iter_free(events);
    // As dbusmenu has it: an error only when no event reached an item.
    if (count > 0 && !any_known) {
      // The builder was never ended, so it is cleared here to release what it holds.
      g_variant_builder_clear(&unknown);
      answer.error = "the events name no item of the menu";
    } else {
      answer.reply = g_variant_new("(ai)", &unknown);
    }
  } else if (method == "AboutToShow") {
    g_variant_get(parameters, "(i)", &id);
    if (has_item(id))
      answer.reply = g_variant_new("(b)", FALSE);  // the layout never changes
    else
      answer.error = no_item(id);
  } else if (method == "AboutToShowGroup") {
    GVariantIter* ids = nullptr;
    g_variant_get(parameters, "(ai)", &ids);
    GVariantBuilder unknown;
    g_variant_builder_init(&unknown, G_VARIANT_TYPE("ai"));
    while (g_variant_iter_next(ids, "i", &id))
      if (!has_item(id)) g_variant_builder_add(&unknown, "i", id);
    g_variant_iter_free(ids);
    // No item needs an update, so the first array is always empty. The second lists the ids the
    // menu lacks.
    answer.reply = g_variant_new("(@aiai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0), &unknown);
  } else {
    answer.error = "com.canonical.dbusmenu has no method " + std::string(method);
  }
  return answer;
}

}  // namespace zun::host::gtk
