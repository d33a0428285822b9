#include "host/backends/gtk/navigation_holds.h"

#include <algorithm>
#include <utility>

namespace zun::host::gtk {
namespace {

// A page that starts far more loads than it finishes must not grow the list
// of own loads; one forgotten is merely held or refused like any other.
constexpr std::size_t most_own_loads = 64;

bool take(std::vector<std::string>& list, std::string_view url) {
  auto found = std::find(list.begin(), list.end(), url);
  if (found == list.end()) return false;
  list.erase(found);
  return true;
}

}  // namespace

void NavigationHolds::expect_own_load(std::string url) {
  if (own_loads_.size() == most_own_loads) own_loads_.erase(own_loads_.begin());
  own_loads_.push_back(std::move(url));
}

bool NavigationHolds::take_own_load(std::string_view url) { return take(own_loads_, url); }

// A full list refuses: dropping an old hold instead would let its response load.
bool NavigationHolds::hold(std::string url) {
  if (held_.size() == most_held) return false;
  held_.push_back(std::move(url));
  return true;
}

bool NavigationHolds::release(std::string_view url) { return take(held_, url); }

bool NavigationHolds::report_started() {
  if (!held_.empty()) {
    started_kept_ = true;
    return false;
  }
  return true;
}

void NavigationHolds::held_load_is_top_level(std::string url) {
  started_kept_ = false;
  quiet_load_ = std::move(url);
}

NavigationHolds::Finish NavigationHolds::load_finished() {
  if (!quiet_load_) return Finish{};
  return Finish{false, std::exchange(quiet_load_, std::nullopt)};
}

bool NavigationHolds::take_started_when_unheld() { return held_.empty() && take_kept_started(); }

bool NavigationHolds::take_kept_started() { return std::exchange(started_kept_, false); }

void NavigationHolds::page_committed() {
  own_loads_.clear();
  held_.clear();
}

}  // namespace zun::host::gtk
