#include "host/core/translation.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zun::host
