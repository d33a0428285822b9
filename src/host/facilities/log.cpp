#include "host/facilities/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>

namespace zun::host {
namespace {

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
// cannot be written stay pending, oldest first, and go out before the next
// line; beyond max_pending_log_bytes the oldest are dropped (the newest line
// is always kept), and one line in the file says so where they are missing.
class FileOutput {
 public:
  FileOutput(std::filesystem::path path, uint64_t max_size) : path_(std::move(path)), max_size_(max_size) {}
  ~FileOutput() { close(); }
  FileOutput(const FileOutput&) = delete;
  FileOutput& operator=(const FileOutput&) = delete;

  Status open() {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    struct stat info {};
    if (fd_ < 0 || ::fstat(fd_, &info) != 0) {
      close();
      return fail("cannot open log file " + path_.string());
    }
    tracked_ = static_cast<uint64_t>(info.st_size);
    // A line cut short went to a file that is no longer at the path: it
    // starts again whole in this one.
    if (info.st_dev != dev_ || info.st_ino != ino_) front_written_ = 0;
    dev_ = info.st_dev;
    ino_ = info.st_ino;
    return success();
  }

  Status renew() {
    close();
    std::error_code error;
    std::filesystem::remove(path_, error);
    if (error) return fail("cannot delete log file " + path_.string() + ": " + error.message());
    return open();
  }

  void write(std::string line) {
    pending_bytes_ += line.size();
    pending_.push_back(Pending{std::move(line), 0});
    drop_oldest_beyond_bound();
    flush();
  }

  [[nodiscard]] uint64_t tracked_size() const { return tracked_; }

 private:
  struct Pending {
    std::string line;
    uint64_t notice_of = 0;  // not 0: the line that says so many records were dropped
  };

  // A line whose head is in the file is never dropped: its tail must follow.
  void drop_oldest_beyond_bound() {
    while (pending_bytes_ > max_pending_log_bytes) {
      std::size_t oldest = front_written_ != 0 ? 1 : 0;
      if (pending_.size() - oldest < 2) return;
      Pending& dropped = pending_[oldest];
      dropped_ += dropped.notice_of != 0 ? dropped.notice_of : 1;
      pending_bytes_ -= dropped.line.size();
      pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(oldest));
    }
  }

  // Each line goes whole into one file, in order: one that would take the
  // file past its bound renews it first, and one that a failing write cut
  // short goes on from the first byte that did not reach the file.
  void flush() {
    if (fd_ < 0 && !open()) return report("cannot open the log file");
    while (!pending_.empty()) {
      // The notice goes where the records are missing: after a line cut
      // short has been finished, before the newer lines.
      if (dropped_ != 0 && front_written_ == 0) queue_notice();
      const std::string& line = pending_.front().line;
      if (front_written_ == 0 && tracked_ != 0 && tracked_ + line.size() > max_size_) {
        if (!renew()) return report("cannot renew the log file");
      }
      while (front_written_ < line.size()) {
        ssize_t written = ::write(fd_, line.data() + front_written_, line.size() - front_written_);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
          close();  // opened again next time, in case the path now names another file
          return report("cannot write the log file");
        }
        front_written_ += static_cast<std::size_t>(written);
        tracked_ += static_cast<uint64_t>(written);
      }
      pending_bytes_ -= line.size();
      pending_.pop_front();
      front_written_ = 0;
    }
  }

  void queue_notice() {
    std::string notice = format_log_line(LogRecord{LogLevel::Warn, "log",
                                                   std::to_string(dropped_) +
                                                       " records were dropped while the log file could not be written",
                                                   std::chrono::system_clock::now()});
    pending_bytes_ += notice.size();
    pending_.push_front(Pending{std::move(notice), dropped_});
    dropped_ = 0;
  }

  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  void report(const char* what) const { std::fprintf(stderr, "log: %s (%s)\n", what, path_.c_str()); }

  std::filesystem::path path_;
  uint64_t max_size_;
  int fd_ = -1;
  dev_t dev_ = 0;  // the file open now, or last open
  ino_t ino_ = 0;
  uint64_t tracked_ = 0;
  std::deque<Pending> pending_;
  std::size_t pending_bytes_ = 0;
  std::size_t front_written_ = 0;  // bytes of the oldest pending line already in the file
  uint64_t dropped_ = 0;           // records dropped since the last notice was queued
};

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
  static LoggerSlot* const slot = new LoggerSlot;
  return *slot;
}
std::atomic<int> max_level{0};  // 0: nothing is formed

}  // namespace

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
    auto folder = app.backend().app_data_folder() / app.context().config.app_identifier / "logs";
    return install_file_logger(settings, folder);
  };
  return plugin;
}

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
    if (output->tracked_size() >= settings.max_file_size) {
      if (Status renewed = output->renew(); !renewed) return renewed.error();
    }
    installed->outputs.push_back(std::move(output));
  }
  LoggerSlot& slot = logger_slot();
  std::lock_guard lock(slot.mutex);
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

bool log_enabled(LogLevel level) { return static_cast<int>(level) <= max_level.load(); }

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
  if (!logger || static_cast<int>(level) > static_cast<int>(logger->level)) return;
  if (logger->filter && !logger->filter(record)) return;
  std::string line = format_log_line(record);
  for (auto& output : logger->outputs) output->write(line);
}

}  // namespace zun::host
