// Downloads: the plain file name, files that are never replaced, and what the
// host does when a page starts a download and when it ends.
#include "host/core/downloads.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../support/temp_folder.h"
#include "../../support/test_app.h"
#include "host/core/download_name.h"
#include "host/core/toast_notices.h"
#include "host/backends/testing/test_toast_runtime.h"

namespace zun::host {
namespace {

TEST(PlainDownloadName, KeepsOnePlainNameOfAnySuggestion) {
  const std::string long_stem(300, 'a');
  const std::string cut_stem(max_download_name_bytes - 4, 'a');
  // 100 two-byte characters, cut so that no character is split.
  std::string umlauts;
  for (int i = 0; i < 150; ++i) umlauts += "\xC3\xBC";
  // Three- and four-byte characters, cut one, two or three bytes into one.
  std::string euros, emoji;
  for (int i = 0; i < 100; ++i) euros += "\xE2\x82\xAC";
  for (int i = 0; i < 60; ++i) emoji += "\xF0\x9F\x98\x80";
  const std::string extension_32 = "." + std::string(31, 'e');
  const std::string extension_33 = "." + std::string(32, 'e');
  const struct {
    std::string suggested;
    std::string name;
  } cases[] = {
      {"report.txt", "report.txt"},
      {"Quarterly report 2024.pdf", "Quarterly report 2024.pdf"},
      {"../../.bashrc", "bashrc"},
      {"/etc/passwd", "passwd"},
      {"..\\..\\Windows\\win.ini", "win.ini"},
      {"dir/", "download"},
      {"...hidden", "hidden"},
      {". .x", "x"},
      {"..", "download"},
      {".", "download"},
      {"", "download"},
      {"   ", "download"},
      {"  spaced.txt  ", "spaced.txt"},
      {"tab\there.txt", "tabhere.txt"},
      {"line\r\nbreak.txt", "linebreak.txt"},
      {std::string("nul\0.txt", 8), "nul.txt"},
      {"del\x7F.txt", "del.txt"},
      {"c1\xC2\x85next.txt", "c1next.txt"},                 // U+0085 NEXT LINE
      {"kept\xC2\xA0nbsp.txt", "kept\xC2\xA0nbsp.txt"},     // U+00A0 is no control
      {"bad\xFF.txt", "bad\xEF\xBF\xBD.txt"},              // invalid UTF-8 becomes U+FFFD
      {"r\xC3\xA9sum\xC3\xA9.pdf", "r\xC3\xA9sum\xC3\xA9.pdf"},
      {"\x01\x02\x03", "download"},
      {long_stem + ".txt", cut_stem + ".txt"},
      {long_stem, std::string(max_download_name_bytes, 'a')},
      {umlauts, umlauts.substr(0, max_download_name_bytes)},
      {"a" + umlauts, "a" + umlauts.substr(0, max_download_name_bytes - 2)},
      {euros, euros.substr(0, 198)},                   // 200 would end two bytes into a euro sign
      {"a" + euros, "a" + euros.substr(0, 198)},       // one byte into it
      {"ab" + euros, "ab" + euros.substr(0, 198)},     // all of it fits
      {emoji, emoji.substr(0, 200)},                   // ends on a character
      {"a" + emoji, "a" + emoji.substr(0, 196)},       // three bytes into one
      {"ab" + emoji, "ab" + emoji.substr(0, 196)},     // two bytes into one
      {"abc" + emoji, "abc" + emoji.substr(0, 196)},   // one byte into one
      // The ends of the control ranges, and the first characters past them.
      {"us\x1F.txt", "us.txt"},
      {"space\x20.txt", "space .txt"},
      {"c1\xC2\x9F.txt", "c1.txt"},                      // U+009F
      {"nb\xC2\xA0.txt", "nb\xC2\xA0.txt"},               // U+00A0
      // An extension of up to 32 bytes outlasts the cut; a longer one is cut with the rest.
      {long_stem + extension_32, std::string(max_download_name_bytes - 32, 'a') + extension_32},
      {long_stem + extension_33, std::string(max_download_name_bytes, 'a')},
      // Direction marks and isolates, zero-width characters and the byte order mark.
      {"invoice\xE2\x80\xAE" "fdp.desktop", "invoicefdp.desktop"},  // U+202E
      {"a\xE2\x80\xAA" "b\xE2\x80\xAB" "c\xE2\x80\xAC" "d\xE2\x80\xAD.txt", "abcd.txt"},
      {"a\xE2\x81\xA6" "b\xE2\x81\xA7" "c\xE2\x81\xA8" "d\xE2\x81\xA9.txt", "abcd.txt"},
      {"z\xE2\x80\x8B" "w\xE2\x80\x8C" "j\xE2\x80\x8D" "n\xE2\x81\xA0.txt", "zwjn.txt"},
      {"\xEF\xBB\xBF" "bom.txt", "bom.txt"},
      {"\xE2\x80\xAE\xE2\x81\xA6\xE2\x80\x8B\xEF\xBB\xBF", "download"},
      {". \xE2\x80\x8B.hidden", "hidden"},
      // Their neighbours are kept.
      {"a\xE2\x80\x8A" "b\xE2\x80\xAF.txt", "a\xE2\x80\x8A" "b\xE2\x80\xAF.txt"},  // U+200A, U+202F
      // A cut that ends on blanks leaves none at the end.
      {std::string(max_download_name_bytes - 2, 'a') + "    tail", std::string(max_download_name_bytes - 2, 'a')},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(::testing::PrintToString(item.suggested));
    EXPECT_EQ(plain_download_name(item.suggested), item.name);
  }
}

TEST(NumberedDownloadName, PutsTheNumberBeforeTheExtension) {
  EXPECT_EQ(numbered_download_name("report.txt", 1), "report (1).txt");
  EXPECT_EQ(numbered_download_name("archive.tar.gz", 12), "archive.tar (12).gz");
  EXPECT_EQ(numbered_download_name("README", 2), "README (2)");
}

TEST(ReserveDownloadFile, NeverReplacesAFileAndCreatesTheFolder) {
  test::TempFolder temp;
  const auto folder = temp.path() / "Downloads";
  auto first = reserve_download_file(folder, "report.txt");
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, folder / "report.txt");
  test::write_file(*first, "the first report");
  auto second = reserve_download_file(folder, "../report.txt");
  auto third = reserve_download_file(folder, "report.txt");
  ASSERT_TRUE(second && third);
  EXPECT_EQ(*second, folder / "report (1).txt");
  EXPECT_EQ(*third, folder / "report (2).txt");
  EXPECT_EQ(test::read_file(*first), "the first report");
  EXPECT_EQ(std::filesystem::file_size(*second), 0u);
}

TEST(ReserveDownloadFile, RefusesWhenTheFolderCannotTakeFiles) {
  test::TempFolder temp;
  test::write_file(temp.path() / "not-a-folder", "x");
  EXPECT_FALSE(reserve_download_file(temp.path() / "not-a-folder", "report.txt"));
}

bool on_allowed_site(const url::Url& url) { return url.host() == "allowed.example"; }
bool allowed_site_hook(const Window&, const url::Url& url) { return on_allowed_site(url); }

class DownloadFlow : public ::testing::Test {
 protected:
  static Plugin site_plugin() {
    Plugin plugin;
    plugin.name = "test-site";
    plugin.on_navigation = &allowed_site_hook;
    plugin.allows_in_window = &on_allowed_site;
    return plugin;
  }
  test::TempFolder temp;
  testing::TestToastRuntime runtime;
  test::TestApp app{test::AppOptions{.plugins = {site_plugin()}, .prepare = [this](testing::TestBackend& backend) {
    backend.set_downloads_folder(temp.path());
    backend.set_toast_runtime(&runtime);
  }}};

  std::optional<std::filesystem::path> start(const std::string& suggested) {
    return app.backend().events().on_download_started("main", suggested);
  }
  std::string notice() {
    EXPECT_TRUE(app.wait_until([&] { return !runtime.shown().empty(); }));
    std::string xml = runtime.shown().empty() ? "" : runtime.shown().back().xml;
    runtime.reset();
    return xml;
  }
};

TEST_F(DownloadFlow, OnlyAPageTheWindowMayShowDownloads) {
  app.backend().set_current_url("main", "https://allowed.example/reports");
  auto file = start("report.txt");
  ASSERT_TRUE(file);
  EXPECT_EQ(*file, temp.path() / "report.txt");

  app.backend().set_current_url("main", "https://other.example/");
  EXPECT_FALSE(start("other.txt"));
  app.backend().set_current_url("main", std::nullopt);
  EXPECT_FALSE(start("none.txt"));
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "other.txt"));
}

// A download the disk cannot take is announced as failed, naming the file.
TEST_F(DownloadFlow, ADownloadTheDiskCannotTakeIsAnnouncedAsFailed) {
  app.backend().set_current_url("main", "https://allowed.example/");
  test::write_file(temp.path() / "Downloads", "a file where the folder should be");
  app.backend().set_downloads_folder(temp.path() / "Downloads");
  EXPECT_FALSE(start("../report\xE2\x80\xAE" "txt.exe"));
  EXPECT_EQ(notice(), notification_toast_xml(download_failed_title,
                                             download_notice_body(temp.path() / "Downloads" / "reporttxt.exe")));

  const auto folder = temp.path() / "names";
  app.backend().set_downloads_folder(folder);
  ASSERT_TRUE(start("report.txt"));
  for (unsigned number = 1; number <= 9999; ++number)
    test::write_file(folder / numbered_download_name("report.txt", number), "");
  EXPECT_FALSE(start("report.txt"));  // every numbered name is taken
  EXPECT_EQ(notice(), notification_toast_xml(download_failed_title, download_notice_body(folder / "report.txt")));
}

// A page's own documents: a blob: URL of a site the window may show, and a
// data: URL while such a page is in the window, are saved like any download.
TEST_F(DownloadFlow, APagesOwnDocumentsDownloadFromAPageTheWindowMayShow) {
  auto may = [&](const std::string& url) { return app.backend().events().on_page_download("main", url); };
  app.backend().set_current_url("main", "https://allowed.example/reports");
  EXPECT_TRUE(may("blob:https://allowed.example/0b7c5e2a-5f0e-4a4e-9d6e-2f1d3c4b5a69"));
  EXPECT_TRUE(may("data:text/plain;base64,aGVsbG8="));
  EXPECT_TRUE(may("data:,hello"));
  for (const char* refused : {"blob:https://other.example/0b7c5e2a", "blob:null/0b7c5e2a", "blob:0b7c5e2a",
                              "https://allowed.example/file.txt", "javascript:alert(1)", "about:blank",
                              "not a url"}) {
    EXPECT_FALSE(may(refused)) << refused;
  }
  app.backend().set_current_url("main", "https://other.example/");
  EXPECT_FALSE(may("blob:https://allowed.example/0b7c5e2a"));
  EXPECT_FALSE(may("data:,hello"));
  app.backend().set_current_url("main", std::nullopt);
  EXPECT_FALSE(may("data:,hello"));
  EXPECT_TRUE(app.backend().requests("navigate").empty());
}

TEST_F(DownloadFlow, TheEndIsAnnouncedAndAFailedDownloadLeavesNothing) {
  app.backend().set_current_url("main", "https://allowed.example/");
  auto done = start("report.txt");
  auto broken = start("report.txt");
  ASSERT_TRUE(done && broken);
  test::write_file(*done, "all of it");
  test::write_file(*broken, "half");

  const std::string folder = temp.path().string();
  app.backend().events().on_download_ended(*done, true);
  EXPECT_EQ(notice(), notification_toast_xml(download_finished_title, "report.txt in " + folder,
                                             "download:" + done->string()));
  EXPECT_EQ(test::read_file(*done), "all of it");

  app.backend().events().on_download_ended(*broken, false);
  EXPECT_EQ(notice(), notification_toast_xml(download_failed_title, "report (1).txt in " + folder,
                                             "download:" + broken->string()));
  EXPECT_FALSE(std::filesystem::exists(*broken));
}

TEST(DownloadNotice, ItsArgumentsNameTheFileAndNothingElseDoes) {
  const std::filesystem::path file = "/home/ada/Downloads/a&b \"q\".txt";
  EXPECT_EQ(download_notice_file(download_notice_arguments(file)), file);
  for (const char* other : {"", "download:", "Download:/x", "zun://activity", "/home/ada/Downloads/x"})
    EXPECT_EQ(download_notice_file(other), std::nullopt) << other;
  EXPECT_EQ(notification_toast_xml("t", "b", download_notice_arguments(file)),
            "<toast launch=\"download:/home/ada/Downloads/a&amp;b &quot;q&quot;.txt\"><visual><binding "
            "template=\"ToastGeneric\"><text>t</text><text>b</text></binding></visual></toast>");
}

// A click on a notice brings the window forward, and a download's also shows
// its file in the folder; nothing else is opened.
TEST(NotificationClick, BringsTheWindowForwardAndShowsADownloadInItsFolder) {
  test::TestApp app;
  app.start();
  const struct {
    std::string arguments;
    std::vector<testing::Request> shown;
  } cases[] = {
      {"", {}},
      {"something else", {}},
      {"download:/home/ada/Downloads/report.txt", {{"show_in_folder", "", "/home/ada/Downloads/report.txt"}}},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.arguments);
    app.backend().clear_requests();
    app.backend().events().on_notification_activated(item.arguments);
    const std::vector<testing::Request> raised = {{"show_window", "main", ""},
                                                  {"unminimize_window", "main", ""},
                                                  {"focus_window", "main", ""}};
    std::vector<testing::Request> expected = raised;
    expected.insert(expected.end(), item.shown.begin(), item.shown.end());
    EXPECT_EQ(app.backend().requests(), expected);
  }
}

}  // namespace
}  // namespace zun::host
