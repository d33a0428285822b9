#pragma once
// Every record the program writes has this form: the module root as target,
// a message "event=<name>" (in two cases with one key=value pair), and no URL,
// link, token or page text.
#include <string_view>

#include "host/facilities/log.h"

namespace zun::shell {

inline constexpr std::string_view log_target = "tnw_zun_desktop";

inline void log_event(host::LogLevel level, std::string_view message) {
  if (host::log_enabled(level)) host::write_log_record(level, log_target, message);
}

// The log filter: keeps only the program's own records.
[[nodiscard]] inline bool keep_own_log_records(const host::LogRecord& record) {
  return record.target.starts_with(log_target);
}

}  // namespace zun::shell
