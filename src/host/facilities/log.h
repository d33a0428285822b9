#pragma once
// The log facility: records with a target and a level go to one process-wide
// logger, which writes the ones its filter keeps to a size-bounded file.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/app.h"

namespace zun::host {

enum class LogLevel { Error = 1, Warn, Info, Debug, Trace };

struct LogRecord {
  LogLevel level;
  std::string_view target;
  std::string_view message;
  std::chrono::system_clock::time_point time;
};

using LogFilter = bool (*)(const LogRecord& record);

// A file named `file_name` + ".log" in the application's log folder
// (application-data folder / app_identifier / "logs").
struct LogFileTarget {
  std::string file_name;
};

struct LogSettings {
  std::vector<LogFileTarget> targets;
  LogLevel level = LogLevel::Trace;
  LogFilter filter = nullptr;
  uint64_t max_file_size = 40'000;
};

// What a file output holds back while its file cannot be written: the last
// few hundred records, a small fixed amount of memory however long the
// failure lasts.
inline constexpr std::size_t max_pending_log_bytes = 64 * 1024;

[[nodiscard]] LogSettings new_log_settings();
void clear_log_targets(LogSettings& settings);
void add_log_target(LogSettings& settings, LogFileTarget target);
void set_log_max_file_size(LogSettings& settings, uint64_t bytes);
// The plugin named "log": at its start it opens (or renews) its files and
// becomes the process's logger.
[[nodiscard]] Plugin build_log_plugin(LogSettings settings);

// The process's logger; records go nowhere until the log plugin has started.
[[nodiscard]] bool log_enabled(LogLevel level);
void write_log_record(LogLevel level, std::string_view target, std::string_view message);

// One line: "[YYYY-MM-DD][HH:MM:SS][target][LEVEL] message\n", UTC.
[[nodiscard]] std::string format_log_line(const LogRecord& record);

// Opens the files of `settings` in `folder` and installs the logger; used by
// the plugin and by tests. Stops any logger installed before.
Status install_file_logger(const LogSettings& settings, const std::filesystem::path& folder);
void uninstall_logger();

}  // namespace zun::host
