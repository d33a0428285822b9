/*
 * Exercises the file logger that install_file_logger sets up over a temporary folder: creating its
 * folder, renewing the file at a byte bound, filtering records by target and level, formatting
 * lines in UTC, and keeping records waiting while writes fail. Each test starts the logger through
 * start() and TearDown uninstalls it, so no logger carries over into the next test. Failing writes
 * come from a symlink to /dev/full, where every write fails, and from FileSizeLimit, which lowers
 * RLIMIT_FSIZE so a write stops part-way. Results are checked by reading the file back and
 * matching whole lines.
 */
#include "host/facilities/log.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "shell/log_event.h"
#include "shell/startup.h"
#include "../../support/temp_folder.h"

namespace zun::host {
namespace {

// The tests expect the logger to renew its file at exactly this many bytes, so it has to equal the
// limit in shell::app_log_settings(); the cases probe bound - 1, bound and bound + 10.
constexpr uint64_t bound = 1'000'000;

class LogFileTest : public ::testing::Test {
 protected:
  // Leaves no logger installed when the next test begins, which
  // NothingIsFormedBeforeTheLoggerStarts relies on whenever it runs after another test.
  void TearDown() override { uninstall_logger(); }

  std::filesystem::path file() const { return folder_.path() / "logs" / "desktop.log"; }
  // The logs subfolder does not exist until start() or prefill makes it, so each plain start also
  // exercises the creation of missing folders.
  Status start() { return install_file_logger(shell::app_log_settings(), folder_.path() / "logs"); }
  // The old content is all 'x', so a later search for 'x' tells whether the file was kept or
  // renewed.
  void prefill(uint64_t size) {
    std::filesystem::create_directories(file().parent_path());
    test::write_file(file(), std::string(size, 'x'));
  }
  static void info(std::string_view message) { write_log_record(LogLevel::Info, shell::log_target, message); }
  // A message that makes its whole line exactly `length` bytes.
  static std::string message_for_line(std::size_t length) {
    // The overhead is a whole line with an empty message: four bracketed fields, a space and the
    // line feed. Date and time have fixed widths, so any date gives the same length; for example,
    // message_for_line(100) yields 100 minus that overhead bytes of 'm'. It assumes the target and
    // level that info() writes.
    std::size_t overhead = std::string("[2025-01-01][00:00:00][tnw_zun_desktop][INFO] \n").size();
    return std::string(length - overhead, 'm');
  }

  test::TempFolder folder_;
};

TEST_F(LogFileTest, StartCreatesMissingFolderWithParents) {
  ASSERT_TRUE(start());
  EXPECT_TRUE(std::filesystem::exists(file()));
  EXPECT_EQ(std::filesystem::file_size(file()), 0u);
}

TEST_F(LogFileTest, StartFailsWhenTheFolderCannotBeCreated) {
  // A regular file sitting at the folder's path makes creating the folder impossible, and start()
  // has to report that as a failure.
  test::write_file(folder_.path() / "logs", "a file where the folder should be");
  EXPECT_FALSE(start());
}

// The file one byte under the bound survives start, but the next line would pass the bound, so the
// file is renewed before that line is written and no 'x' remains.
TEST_F(LogFileTest, FileJustBelowTheBoundIsKeptAndRenewedByTheNextLine) {
  prefill(bound - 1);
  ASSERT_TRUE(start());
  EXPECT_EQ(std::filesystem::file_size(file()), bound - 1);
  info("event=app_start version=0.1.7");
  std::string content = test::read_file(file());
  EXPECT_EQ(content.find('x'), std::string::npos);
  EXPECT_TRUE(content.ends_with("event=app_start version=0.1.7\n"));
}

TEST_F(LogFileTest, FileAtTheBoundIsRenewedAtStart) {
  prefill(bound);
  ASSERT_TRUE(start());
  EXPECT_EQ(std::filesystem::file_size(file()), 0u);
}

// This leaves 100 bytes of room for a 100-byte line, and reaching the bound exactly still appends.
// The next line then finds a full file and renews it, so the file opens with a bracket instead of
// 'x'.
TEST_F(LogFileTest, LineThatReachesTheBoundExactlyIsAppendedAndTheNextRenews) {
  prefill(bound - 100);
  ASSERT_TRUE(start());
  info(message_for_line(100));
  EXPECT_EQ(std::filesystem::file_size(file()), bound);
  info("event=page_load phase=Started");
  std::string content = test::read_file(file());
  EXPECT_TRUE(content.starts_with("[")) << content.substr(0, 40);
  EXPECT_TRUE(content.ends_with("event=page_load phase=Started\n"));
}

// A line longer than the whole bound is written whole, neither split nor dropped, when the file is
// empty. The next line renews the file, leaving only that short line.
TEST_F(LogFileTest, LineLongerThanTheBoundIsWrittenWholeIntoAnEmptyFile) {
  ASSERT_TRUE(start());
  info(message_for_line(bound + 10));
  EXPECT_EQ(std::filesystem::file_size(file()), bound + 10);
  info("event=page_load phase=Finished");
  EXPECT_TRUE(test::read_file(file()).starts_with("["));
  EXPECT_LT(std::filesystem::file_size(file()), 100u);
}

// Only the own target and its ::-separated submodules are kept, never a prefix of the target nor
// another name. Debug records are dropped whatever their target.
TEST_F(LogFileTest, KeepsOnlyOwnRecordsAtInfoAndAbove) {
  ASSERT_TRUE(start());
  write_log_record(LogLevel::Error, "webview", "host record");
  write_log_record(LogLevel::Info, "tnw_zun_deskto", "too short a target");
  write_log_record(LogLevel::Debug, shell::log_target, "event=debug");
  write_log_record(LogLevel::Warn, "tnw_zun_desktop::shell", "event=submodule");
  shell::log_event(LogLevel::Error, "event=own");
  EXPECT_FALSE(log_enabled(LogLevel::Debug));
  std::string content = test::read_file(file());
  EXPECT_EQ(content.find("host record"), std::string::npos);
  EXPECT_EQ(content.find("too short"), std::string::npos);
  EXPECT_EQ(content.find("event=debug"), std::string::npos);
  EXPECT_NE(content.find("[tnw_zun_desktop::shell][WARN] event=submodule\n"), std::string::npos);
  EXPECT_NE(content.find("[tnw_zun_desktop][ERROR] event=own\n"), std::string::npos);
}

TEST_F(LogFileTest, LineFormatIsUtcWhateverTheTimeZone) {
  // A zone far from UTC makes a formatter that used local time print another hour; the record's
  // time is a sys_days time point, which is UTC.
  setenv("TZ", "Asia/Seoul", 1);
  tzset();
  LogRecord record{LogLevel::Info, "tnw_zun_desktop", "event=app_start version=0.1.7",
                   std::chrono::sys_days{std::chrono::March / 4 / 2025} + std::chrono::hours(5) +
                       std::chrono::minutes(6) + std::chrono::seconds(7)};
  EXPECT_EQ(format_log_line(record), "[2025-03-04][05:06:07][tnw_zun_desktop][INFO] event=app_start version=0.1.7\n");
  // Clears TZ and re-reads it so that later tests format without the zone.
  unsetenv("TZ");
  tzset();
}

TEST_F(LogFileTest, EveryLineHasFourBracketedFieldsAndOneBlank) {
  ASSERT_TRUE(start());
  shell::log_event(LogLevel::Info, "event=page_load phase=Started");
  shell::log_event(LogLevel::Warn, "event=deep_link_window_activation_failed");
  // regex_match needs the whole line to match, so nothing may follow the one optional key=value
  // pair.
  std::regex line(R"(\[\d{4}-\d{2}-\d{2}\]\[\d{2}:\d{2}:\d{2}\]\[tnw_zun_desktop\]\[(INFO|WARN|ERROR)\] event=[a-z_]+( [a-z]+=[A-Za-z0-9.]+)?)");
  std::istringstream lines(test::read_file(file()));
  int count = 0;
  // getline strips each line feed. The count requires exactly the two records and no other line.
  for (std::string text; std::getline(lines, text); ++count) EXPECT_TRUE(std::regex_match(text, line)) << text;
  EXPECT_EQ(count, 2);
}

TEST_F(LogFileTest, FailedWriteStaysPendingAndGoesOutWithTheNextLine) {
  std::filesystem::create_directories(file().parent_path());
  // Opening /dev/full succeeds, so start() works, but every write to it fails with no space left.
  std::filesystem::create_symlink("/dev/full", file());
  ASSERT_TRUE(start());
  info("event=first");
  // Once the link is gone, the next write lands in a new regular file. That file must hold first
  // before second, which shows the failed line was kept and written ahead of the new one.
  std::filesystem::remove(file());
  info("event=second");
  std::string content = test::read_file(file());
  auto first = content.find("event=first\n"), second = content.find("event=second\n");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
}

// The lines of the file, each without its line feed; a last line without one
// (a fragment) is kept as it is.
std::vector<std::string> lines_of(const std::string& content) {
  // For example, "a\nb" gives {a, b}, "a\n" gives {a}, and an empty string gives no lines.
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = content.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(content.substr(start, end - start));
  if (start < content.size()) lines.push_back(content.substr(start));
  return lines;
}

// An own record's line, and the line that tells how many records were dropped.
const std::regex own_line(R"(\[[-0-9]+\]\[[:0-9]+\]\[tnw_zun_desktop\]\[INFO\] event=[a-z_0-9]+)");
// The capture group is the dropped count, which the tests read back with stoi.
const std::regex notice_line(R"(\[[-0-9]+\]\[[:0-9]+\]\[log\]\[WARN\] (\d+) records were dropped )"
                             R"(while the log file could not be written)");

TEST_F(LogFileTest, WhileWritesFailOnlyTheNewestRecordsWaitAndOneLineTellsWhatWasDropped) {
  std::filesystem::create_directories(file().parent_path());
  std::filesystem::create_symlink("/dev/full", file());
  ASSERT_TRUE(start());
  // 1.2 MB of records: more than the whole file may hold.
  constexpr int records = 20000;
  // Numbering from 100000 keeps every line the same length, about 66 bytes, so 20000 records
  // exceed both the file bound and max_pending_log_bytes.
  for (int i = 0; i < records; ++i) info("event=record_" + std::to_string(100000 + i));
  std::filesystem::remove(file());
  info("event=resumed");

  std::string content = test::read_file(file());
  EXPECT_LE(content.size(), bound);
  std::vector<std::string> lines = lines_of(content);
  ASSERT_GE(lines.size(), 3u);
  std::smatch notice;
  ASSERT_TRUE(std::regex_match(lines[0], notice, notice_line)) << lines[0];
  // The records that waited are the newest, in order, up to the last one.
  const int dropped = std::stoi(notice[1]);
  // Every line except the notice and the final resumed line is a kept record.
  const int kept = static_cast<int>(lines.size()) - 2;
  // Dropped and kept records together account for every record, so none was lost uncounted or
  // written twice.
  EXPECT_EQ(dropped + kept, records);
  std::size_t kept_bytes = 0;
  for (int i = 0; i < kept; ++i) {
    EXPECT_TRUE(lines[1 + i].ends_with("event=record_" + std::to_string(100000 + dropped + i))) << lines[1 + i];
    kept_bytes += lines[1 + i].size() + 1;
  }
  // The waiting records are as many of the newest whole lines as fit in max_pending_log_bytes. The
  // lower check shows the buffer fills close to that bound rather than dropping early.
  EXPECT_LE(kept_bytes, max_pending_log_bytes);
  EXPECT_GT(kept_bytes, max_pending_log_bytes - 200);  // the bound, less about two lines
  EXPECT_TRUE(lines.back().ends_with("event=resumed"));
}

// Writes that stop part-way: the process's file size limit stands in for a
// full disk while it lasts.
struct FileSizeLimit {
  explicit FileSizeLimit(rlim_t bytes) {
    // The saved limits are restored by the destructor. SIGXFSZ is ignored because its default
    // action ends the process when a write passes the limit; while it is ignored, the write
    // returns short or fails instead.
    getrlimit(RLIMIT_FSIZE, &saved);
    previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Only the soft limit is lowered, and the hard limit stays as saved, so the destructor can
    // raise the soft limit back without privilege.
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    // The limit is lifted before the old signal action returns, so no write in between can raise
    // SIGXFSZ with its default action.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous_handler);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  rlimit saved{};
  void (*previous_handler)(int) = nullptr;
};

// The second line gets 20 bytes in and third fails outright. After the limit is lifted, fourth
// makes the logger write the rest of second, then third, then fourth.
TEST_F(LogFileTest, AWriteCutShortGoesOnWhereItStoppedAndNoFragmentIsWrittenTwice) {
  ASSERT_TRUE(start());
  info("event=first");
  const uint64_t before = std::filesystem::file_size(file());
  {
    FileSizeLimit limit(before + 20);  // the next line gets 20 bytes in, then no more
    info("event=second_cut_short");
    info("event=third");
  }
  info("event=fourth");

  std::vector<std::string> lines = lines_of(test::read_file(file()));
  // Exactly four lines, each matching own_line in full, show the cut line resumed after its first
  // 20 bytes instead of starting over.
  ASSERT_EQ(lines.size(), 4u) << test::read_file(file());
  const char* messages[] = {"event=first", "event=second_cut_short", "event=third", "event=fourth"};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(std::regex_match(lines[i], own_line)) << lines[i];
    EXPECT_TRUE(lines[i].ends_with(messages[i])) << lines[i];
  }
}

// A line cut short, then more than the pending bound while writes fail,
// then writes that work again: the cut line is finished, the notice follows
// it as a line of its own, then the newest records, every line whole.
TEST_F(LogFileTest, AfterACutLineAndAFailureLongerThanThePendingBoundEveryLineIsWhole) {
  ASSERT_TRUE(start());
  info("event=first");
  constexpr int records = 3000;  // about 190 KB, three times the bound
  {
    // The limit is measured after first is written, so exactly the next 20 bytes of cut_short fit.
    FileSizeLimit limit(std::filesystem::file_size(file()) + 20);
    info("event=cut_short");
    for (int i = 0; i < records; ++i) info("event=record_" + std::to_string(100000 + i));
  }
  info("event=recovered");

  std::vector<std::string> lines = lines_of(test::read_file(file()));
  // That is, at least first, cut_short, the notice, one kept record and recovered.
  ASSERT_GE(lines.size(), 5u);
  EXPECT_TRUE(lines[0].ends_with("] event=first")) << lines[0];
  EXPECT_TRUE(lines[1].ends_with("] event=cut_short")) << lines[1];
  std::smatch notice;
  // The notice is written only after cut_short is finished, never inside it, so it forms a line of
  // its own.
  ASSERT_TRUE(std::regex_match(lines[2], notice, notice_line)) << lines[2];
  const int dropped = std::stoi(notice[1]);
  // Four lines are not records: first, cut_short, the notice and recovered.
  const int kept = static_cast<int>(lines.size()) - 4;
  EXPECT_EQ(dropped + kept, records);
  for (int i = 0; i < kept; ++i)
    EXPECT_TRUE(lines[3 + i].ends_with("] event=record_" + std::to_string(100000 + dropped + i))) << lines[3 + i];
  EXPECT_TRUE(lines.back().ends_with("] event=recovered"));
  // Matching own_line in full on every other line means no record was split or joined with
  // another.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i == 2) continue;  // the notice
    EXPECT_TRUE(std::regex_match(lines[i], own_line)) << i << ": " << lines[i];
  }
}

// A file put in the log's place after a cut-short write gets the cut line
// whole, never its tail.
TEST_F(LogFileTest, AFileReplacedAfterACutShortWriteStartsWithAWholeLine) {
  ASSERT_TRUE(start());
  info("event=first");
  {
    FileSizeLimit limit(std::filesystem::file_size(file()) + 20);
    info("event=cut_short");
    info("event=while_full");
  }
  // The renamed file keeps the 20-byte fragment. In the new file, the rest of cut_short would be a
  // headless tail, so the logger has to write the line from its start.
  std::filesystem::rename(file(), file().string() + ".old");
  info("event=after");

  std::vector<std::string> lines = lines_of(test::read_file(file()));
  // first stays in the renamed file, so the new file holds just these three lines.
  ASSERT_EQ(lines.size(), 3u) << test::read_file(file());
  const char* messages[] = {"] event=cut_short", "] event=while_full", "] event=after"};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(std::regex_match(lines[i], own_line)) << lines[i];
    EXPECT_TRUE(lines[i].ends_with(messages[i])) << lines[i];
  }
}

TEST_F(LogFileTest, NothingIsFormedBeforeTheLoggerStarts) {
  // Before any logger is installed, even Error is disabled, and writing a record must be harmless.
  EXPECT_FALSE(log_enabled(LogLevel::Error));
  info("event=lost");  // must not crash
}

}  // namespace
}  // namespace zun::host
