#pragma once
// The find bar's user-facing texts, all in this one place (find_bar.cpp).
#include <string>

namespace zun::host::gtk {

enum class FindText { Placeholder, NoResults };
[[nodiscard]] std::string find_text(FindText text);
// What the bar says after a search: "N of M", "No results" when nothing
// matched, and nothing while no text is searched.
[[nodiscard]] std::string find_status_text(bool searching, unsigned current, unsigned total);

}  // namespace zun::host::gtk
