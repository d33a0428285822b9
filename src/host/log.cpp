/*
 * Writes log records to size-limited files, one per target, in a process-wide logger.
 * install_file_logger builds every FileOutput first and only then swaps the new Logger into the
 * slot under its mutex. write_log_record formats each record and writes it to every output under
 * that same mutex, so lines from different threads never interleave. max_level mirrors the
 * installed level, which lets log_enabled answer without the lock; the level is checked again
 * under the lock. A FileOutput deletes and reopens its file when the next write would go past the
 * size limit. Lines it fails to write are kept and go out with the next write.
 */
#include "host/log.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <system_error>

namespace zun::host {
namespace {

// A value outside the enumerators falls through to the "INFO" name.
constexpr std::string_view level_name(LogLevel level) {
  switch (level) {
    case LogLevel::Error: return "ERROR";
    case LogLevel::Warn: return "WARN";
    case LogLevel::Info: return "INFO";
    case LogLevel::Debug: return "DEBUG";
    case LogLevel::Trace: return "TRACE";
  }
  return "INFO";
}

// One output file with the size it has reached in this process. Lines that
// could not be written stay pending and go out with the next line.
class FileOutput {
 public:
  FileOutput(std::filesystem::path path, uint64_t max_size) : path_(std::move(path)), max_size_(max_size) {}
  ~FileOutput() { close(); }
  FileOutput(const FileOutput&) = delete;
  FileOutput& operator=(const FileOutput&) = delete;

  // The file is opened for appending. When its size cannot be read, tracking starts at 0, which
  // also means the file is not renewed on the next write.
  Status open() {
    file_ = std::fopen(path_.c_str(), "ab");
    if (!file_) return fail("cannot open log file " + path_.string());
    std::error_code error;
    auto size = std::filesystem::file_size(path_, error);
    tracked_ = error ? 0 : size;
    return success();
  }

  // After the delete, open creates an empty file, so tracking restarts from 0. A file that is
  // already missing is not an error for std::filesystem::remove.
  Status renew() {
    close();
    std::error_code error;
    std::filesystem::remove(path_, error);
    if (error) return fail("cannot delete log file " + path_.string() + ": " + error.message());
    return open();
  }

  void write(const std::string& line) {
    // The line is queued before anything can fail, so every early return below keeps it for the
    // next call.
    pending_ += line;
    if (!file_ && !open()) return report("cannot open the log file");
    // For example, with a limit of 1000, 950 bytes tracked and 80 pending, the total is 1030, so
    // the file is renewed and tracking ends at 80. An empty file is never renewed, so one
    // oversized line is still written.
    if (tracked_ != 0 && tracked_ + pending_.size() > max_size_) {
      if (!renew()) return report("cannot renew the log file");
    }
    if (std::fwrite(pending_.data(), 1, pending_.size(), file_) != pending_.size() || std::fflush(file_) != 0) {
      // What reached the file is unknown; keep the lines and reopen next time.
      close();
      return report("cannot write the log file");
    }
    // Tracking advances only by what was written, so it stays the size this process has given the
    // file.
    tracked_ += pending_.size();
    pending_.clear();
  }

  [[nodiscard]] uint64_t tracked_size() const { return tracked_; }

 private:
  void close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
  }
  void report(const char* what) const { std::fprintf(stderr, "log: %s (%s)\n", what, path_.c_str()); }

  std::filesystem::path path_;
  uint64_t max_size_;
  std::FILE* file_ = nullptr;
  uint64_t tracked_ = 0;
  std::string pending_;
};

// Level and filter are copied from the settings at install time and do not change afterwards.
struct Logger {
  LogLevel level;
  LogFilter filter;
  std::vector<std::unique_ptr<FileOutput>> outputs;
};

// The process's logger. It is never destroyed: detached tasks and watchdogs
// may still write records while the process ends and its statics go.
struct LoggerSlot {
  std::mutex mutex;
  std::unique_ptr<Logger> logger;  // guarded by mutex
};
LoggerSlot& logger_slot() {
  // The slot is allocated once and never deleted.
  static LoggerSlot* const slot = new LoggerSlot;
  return *slot;
}
std::atomic<int> max_level{0};  // 0: nothing is formed

}  // namespace

// The default writes to one file, app.log.
LogSettings new_log_settings() {
  LogSettings settings;
  settings.targets.push_back(LogFileTarget{"app"});
  return settings;
}

void clear_log_targets(LogSettings& settings) { settings.targets.clear(); }
void add_log_target(LogSettings& settings, LogFileTarget target) { settings.targets.push_back(std::move(target)); }
void set_log_max_file_size(LogSettings& settings, uint64_t bytes) { settings.max_file_size = bytes; }

Plugin build_log_plugin(LogSettings settings) {
  Plugin plugin;
  plugin.name = "log";
  plugin.setup = [settings = std::move(settings)](App& app) {
    // Logs go to <app data folder>/<app identifier>/logs.
    auto folder = app.backend().app_data_folder() / app.context().config.app_identifier / "logs";
    return install_file_logger(settings, folder);
  };
  return plugin;
}

// Every output is opened before the slot is touched, so any failure here leaves the previously
// installed logger in place.
Status install_file_logger(const LogSettings& settings, const std::filesystem::path& folder) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    std::filesystem::create_directories(folder, error);
    if (error) return fail("cannot create log folder " + folder.string() + ": " + error.message());
  }
  auto installed = std::make_unique<Logger>(Logger{settings.level, settings.filter, {}});
  for (const LogFileTarget& target : settings.targets) {
    auto output = std::make_unique<FileOutput>(folder / (target.file_name + ".log"), settings.max_file_size);
    if (Status opened = output->open(); !opened) return opened.error();
    // A file already at or over the limit is renewed, so this run starts with an empty file.
    if (output->tracked_size() >= settings.max_file_size) {
      if (Status renewed = output->renew(); !renewed) return renewed.error();
    }
    installed->outputs.push_back(std::move(output));
  }
  LoggerSlot& slot = logger_slot();
  std::lock_guard lock(slot.mutex);
  // Replacing the logger destroys the old outputs under the lock, which closes their files.
  slot.logger = std::move(installed);
  max_level = static_cast<int>(settings.level);
  return success();
}

void uninstall_logger() {
  LoggerSlot& slot = logger_slot();
  std::lock_guard lock(slot.mutex);
  slot.logger.reset();
  max_level = 0;
}

// This is only a fast pre-check; write_log_record repeats the check against the installed logger.
bool log_enabled(LogLevel level) { return static_cast<int>(level) <= max_level.load(); }

// Produces "[YYYY-MM-DD][hh:mm:ss][target][LEVEL] message" in UTC, with a line feed at the end.
std::string format_log_line(const LogRecord& record) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(record.time);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "[%04d-%02d-%02d][%02d:%02d:%02d]", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  std::string line;
  line.reserve(64 + record.target.size() + record.message.size());
  line += stamp;
  line += '[';
  line += record.target;
  line += "][";
  line += level_name(record.level);
  line += "] ";
  line += record.message;
  line += '\n';
  return line;
}

void write_log_record(LogLevel level, std::string_view target, std::string_view message) {
  LogRecord record{level, target, message, std::chrono::system_clock::now()};
  LoggerSlot& slot = logger_slot();
  std::lock_guard lock(slot.mutex);
  const Logger* logger = slot.logger.get();
  // Without a logger, or when the level is above the installed one, the record is dropped.
  if (!logger || static_cast<int>(level) > static_cast<int>(logger->level)) return;
  // A filter that returns false drops the record before it is formatted.
  if (logger->filter && !logger->filter(record)) return;
  std::string line = format_log_line(record);
  for (auto& output : logger->outputs) output->write(line);
}

}  // namespace zun::host
