#include "host/core/translation.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

#include "host/core/downloads.h"
#include "host/core/page_permissions.h"

namespace zun::host {
namespace {

TEST(FillIn, PutsEachValueWhereTheLanguageWantsIt) {
  struct Case {
    const char* pattern;
    std::string filled;
  };
  const Case cases[] = {
      {"%1$s wants to %2$s.", "site wants to ask."},
      {"%1$s에서 %2$s 권한을 요청해요.", "site에서 ask 권한을 요청해요."},
      {"%2$s, then %1$s and %1$s", "ask, then site and site"},
      {"100%% of %1$s", "100% of site"},
      // What is no placeholder of a given value stays as it is.
      {"%3$s %0$s %1$d %s %1$ %", "%3$s %0$s %1$d %s %1$ %"},
      {"%12345678901234567890$s", "%12345678901234567890$s"},
  };
  for (const Case& c : cases) EXPECT_EQ(fill_in(c.pattern, {"site", "ask"}), c.filled) << c.pattern;
}

// The build's Korean catalog, chosen as a Korean user's session chooses it.
TEST(Translation, TheKoreanCatalogBuildsWholeKoreanSentences) {
  ::setenv("LANGUAGE", "ko", 1);
  ::setenv("LC_MESSAGES", "C.UTF-8", 1);  // any locale but C lets LANGUAGE choose
  use_translations(ZUN_TEST_CATALOGS);
  const std::string question = permission_question("https://app.example", {Permission::Location, Permission::Camera});
  const std::string finished = tr(download_finished_title);
  ::unsetenv("LANGUAGE");
  ::unsetenv("LC_MESSAGES");
  std::setlocale(LC_MESSAGES, "C");

  EXPECT_EQ(question, "https://app.example에서 카메라 사용, 위치 확인 권한을 요청해요.");
  EXPECT_EQ(finished, "다운로드했어요");
  EXPECT_STREQ(tr(download_finished_title), "Download finished");  // back in the C locale
}

}  // namespace
}  // namespace zun::host
