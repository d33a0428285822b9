#include "host/core/json.h"

namespace zun::host {

std::optional<Json> parse_json(std::string_view text) {
  // A raw NUL is never JSON, and the parser would take it for the end of the
  // text: "{...}\0anything" would read as the object before it.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  bool too_deep = false;
  // The parser itself keeps its nesting on the heap; the callback discards any
  // container that opens at the bound, so nothing deeper is ever built. Every
  // level opens with a bracket of its own, so a text no longer than the bound
  // cannot pass it: a call's arguments, nearly always, are parsed without the
  // callback and the bookkeeping it costs for every value.
  Json::parser_callback_t check_depth = nullptr;
  if (text.size() > static_cast<std::size_t>(max_json_depth)) {
    check_depth = [&too_deep](int depth, Json::parse_event_t event, Json&) {
      if (event != Json::parse_event_t::object_start && event != Json::parse_event_t::array_start) return true;
      if (depth < max_json_depth) return true;
      too_deep = true;
      return false;
    };
  }
  Json parsed = Json::parse(text, std::move(check_depth), /*allow_exceptions=*/false);
  if (too_deep || parsed.is_discarded()) return std::nullopt;
  return parsed;
}

}  // namespace zun::host
