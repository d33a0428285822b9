#pragma once
// What a desktop notification takes from a toast's XML document.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zun::host::gtk {

struct ToastContent {
  std::string root;              // name of the document element
  std::string activation_type;   // the toast's activationType attribute
  std::string launch;            // the toast's launch attribute, unescaped
  std::vector<std::string> texts;  // the text elements' contents in document order
  [[nodiscard]] std::string title() const { return texts.empty() ? std::string() : texts[0]; }
  [[nodiscard]] std::string body() const { return texts.size() < 2 ? std::string() : texts[1]; }
};

// A real XML parse (entities and character references resolved); nullopt for
// text that is not one well-formed element.
[[nodiscard]] std::optional<ToastContent> parse_toast_xml(std::string_view xml);

}  // namespace zun::host::gtk
