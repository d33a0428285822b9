#pragma once
// One web view's bookkeeping for the navigations whose frame the engine does
// not name when it asks for a decision (see web_process_messages.h):
// - its own loads of the page (the start page, navigate, reload), which are
//   top-level by construction;
// - held navigations, until the web process (or, without it, the response)
//   shows whether they were the page's own;
// - the page-load reports of a held top-level load, which never loads: its
//   Started is kept back while a hold is open and dropped with the load, and
//   only once that load has ended does the navigation meet the host, so that
//   whatever the guard puts into the page lands in the page as it was.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zun::host::gtk {

class NavigationHolds {
 public:
  void expect_own_load(std::string url);
  // True once for each expected URL.
  [[nodiscard]] bool take_own_load(std::string_view url);

  // False when the hold cannot be recorded (too many are open): the
  // navigation must then be refused, never let through unheld.
  [[nodiscard]] bool hold(std::string url);
  // True when the URL was held (and is not any more).
  [[nodiscard]] bool release(std::string_view url);

  // The page-load reports. A Started that arrives while a hold is open is
  // kept back, since a held top-level load starts before its hold is settled.
  [[nodiscard]] bool report_started();
  // A held navigation turned out to be the page's own: its load is quiet,
  // and the navigation is decided once that load has ended.
  void held_load_is_top_level(std::string url);
  struct Finish {
    bool report = true;
    std::optional<std::string> held_top_level;  // decide this navigation now
  };
  [[nodiscard]] Finish load_finished();
  // A kept Started that is due: once no hold is open any more, or at once
  // when the load has moved on (committed or finished) and so is a real one.
  [[nodiscard]] bool take_started_when_unheld();
  [[nodiscard]] bool take_kept_started();
  // A new page committed: what was expected or held for the old one is moot
  // (the window tells the web process so too).
  void page_committed();

  // How many holds may be open at once.
  static constexpr std::size_t most_held = 64;

 private:
  std::vector<std::string> own_loads_;
  std::vector<std::string> held_;
  bool started_kept_ = false;
  std::optional<std::string> quiet_load_;  // the held top-level URL whose load is under way
};

}  // namespace zun::host::gtk
