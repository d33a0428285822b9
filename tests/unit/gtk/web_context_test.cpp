// The spelling languages the web context asks for.
#include "host/backends/gtk/web_context.h"

#include <gtest/gtest.h>

namespace zun::host::gtk {
namespace {

// Each locale loses its codeset after the dot and any @modifier, so sr_RS.UTF-8@latin gives sr_RS.
// Duplicates collapse in first-seen order, C and POSIX are dropped, and en_US stands in when
// nothing is left.
TEST(SpellingLanguages, AreTheLocalesLanguagesWithEnglishWhenNoneIsNamed) {
  using List = std::vector<std::string>;
  EXPECT_EQ(spelling_languages({"de_DE.UTF-8", "de_DE", "de.UTF-8", "de", "C.UTF-8", "C"}), (List{"de_DE", "de"}));
  EXPECT_EQ(spelling_languages({"sr_RS.UTF-8@latin", "sr_RS@latin", "sr_RS", "sr"}), (List{"sr_RS", "sr"}));
  EXPECT_EQ(spelling_languages({"C.UTF-8", "C"}), List{"en_US"});
  EXPECT_EQ(spelling_languages({"POSIX"}), List{"en_US"});
  EXPECT_EQ(spelling_languages({}), List{"en_US"});
}

TEST(PageLanguages, AreTheSameLanguagesAsTags) {
  using List = std::vector<std::string>;
  // The same order is kept, with the underscore turned into a hyphen: ko_KR becomes ko-KR.
  EXPECT_EQ(page_languages({"ko_KR", "ko", "sr_RS"}), (List{"ko-KR", "ko", "sr-RS"}));
}

}  // namespace
}  // namespace zun::host::gtk
