/*
 * Ends less than soon_after apart form one run: the first end reloads, the second shows the
 * offline page, and later ones wait.
 */
#include "host/core/crash_recovery.h"

namespace zun::host {

RecoveryStep CrashRecovery::on_process_ended(Clock::time_point now) {
  const bool soon = last_end_ && now - *last_end_ < soon_after;
  ends_in_a_row_ = soon ? ends_in_a_row_ + 1 : 1;
  last_end_ = now;
  switch (ends_in_a_row_) {
    case 1: return RecoveryStep::Reload;
    case 2: return RecoveryStep::ShowOfflinePage;
    default: return RecoveryStep::Wait;
  }
}

}  // namespace zun::host
