/*
 * Parses a toast's XML with GLib's GMarkup parser, keeping the document element's name, its
 * activationType and launch attributes, and the text elements' contents in order. The three
 * callbacks share one ParseState: depth counts open elements so that a start at depth zero is a
 * root, roots counts those, and text collects the text element being read. Invalid UTF-8, a parse
 * error, a second root or non-space text outside the root gives nullopt.
 */
#include "host/backends/gtk/toast_content.h"

#include <glib.h>

#include <cstring>

namespace zun::host::gtk {

namespace {

struct ParseState {
  ToastContent content;
  int depth = 0;
  int roots = 0;
  std::optional<std::string> text;  // inside a text element
};

const char* attribute(const gchar** names, const gchar** values, const char* wanted) {
  for (; *names; ++names, ++values)
    if (std::strcmp(*names, wanted) == 0) return *values;
  return nullptr;
}

void on_start(GMarkupParseContext*, const gchar* element, const gchar** names, const gchar** values,
              gpointer data, GError** error) {
  auto& state = *static_cast<ParseState*>(data);
  if (state.depth++ == 0) {
    // A second element starting at depth zero is a second root; the error stops the parse.
    if (++state.roots > 1) {
      g_set_error_literal(error, G_MARKUP_ERROR, G_MARKUP_ERROR_INVALID_CONTENT, "more than one root element");
      return;
    }
    state.content.root = element;
    const char* type = attribute(names, values, "activationType");
    const char* launch = attribute(names, values, "launch");
    state.content.activation_type = type ? type : "";
    state.content.launch = launch ? launch : "";
  }
  // Starting empty means an empty text element still adds an empty string to texts.
  if (std::strcmp(element, "text") == 0) state.text.emplace();
}

void on_end(GMarkupParseContext*, const gchar* element, gpointer data, GError**) {
  auto& state = *static_cast<ParseState*>(data);
  --state.depth;
  if (std::strcmp(element, "text") == 0 && state.text) {
    state.content.texts.push_back(std::move(*state.text));
    state.text.reset();
  }
}

void on_text(GMarkupParseContext*, const gchar* text, gsize length, gpointer data, GError** error) {
  auto& state = *static_cast<ParseState*>(data);
  if (state.text) {
    state.text->append(text, length);
    return;
  }
  // Outside the document element only white space may stand.
  for (gsize i = 0; state.depth == 0 && i < length; ++i)
    if (!g_ascii_isspace(text[i])) {
      g_set_error_literal(error, G_MARKUP_ERROR, G_MARKUP_ERROR_INVALID_CONTENT, "text outside the root element");
      return;
    }
}

}  // namespace

std::optional<ToastContent> parse_toast_xml(std::string_view xml) {
  if (!g_utf8_validate(xml.data(), static_cast<gssize>(xml.size()), nullptr)) return std::nullopt;
  // CDATA sections arrive as plain text, so they join a text element's content.
  static const GMarkupParser parser{on_start, on_end, on_text, nullptr, nullptr};
  ParseState state;
  GMarkupParseContext* context =
      g_markup_parse_context_new(&parser, G_MARKUP_TREAT_CDATA_AS_TEXT, &state, nullptr);
  GError* error = nullptr;
  bool parsed = g_markup_parse_context_parse(context, xml.data(), static_cast<gssize>(xml.size()), &error) &&
                g_markup_parse_context_end_parse(context, &error);
  g_clear_error(&error);
  g_markup_parse_context_free(context);
  // An input with no element at all leaves roots at zero and is refused here.
  if (!parsed || state.roots != 1) return std::nullopt;
  return std::move(state.content);
}

}  // namespace zun::host::gtk
