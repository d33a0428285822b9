#pragma once
// What a window does when its web view's content process ends (a crash, or
// the system ending it for memory): it reloads the page it showed; when the
// process ends again soon after, it shows the built-in offline page instead,
// and when even that ends soon after, it waits. So a page that keeps
// crashing never loops.
#include <chrono>
#include <optional>

namespace zun::host {

enum class RecoveryStep { Reload, ShowOfflinePage, Wait };

class CrashRecovery {
 public:
  using Clock = std::chrono::steady_clock;
  // Ends closer together than this belong to one run of trouble.
  static constexpr std::chrono::seconds soon_after{30};

  [[nodiscard]] RecoveryStep on_process_ended(Clock::time_point now);

 private:
  std::optional<Clock::time_point> last_end_;
  int ends_in_a_row_ = 0;
};

}  // namespace zun::host
