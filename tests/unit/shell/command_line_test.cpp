/*
 * Checks the command-line answer. information_request gives the help text or a version line only
 * when exactly one argument follows the program name and it is exactly "--help" or "--version".
 * Every other argument list gives nullopt: no arguments, a link, a second argument, a short or
 * capitalised flag, or a flag with a value. The help text must contain each link form and the
 * version option.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

namespace zun::shell {
namespace {

TEST(CommandLine, OnlyHelpOrVersionAsTheOneArgumentIsAnsweredWithoutAStart) {
  EXPECT_EQ(information_request({"tnw-zun-desktop", "--help"}), help_text());
  EXPECT_EQ(information_request({"tnw-zun-desktop", "--version"}), "tnw-zun-desktop 0.1.7\n");
  // Everything else starts the program, which keeps at most one link of it.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"tnw-zun-desktop"},
           {"tnw-zun-desktop", "zun://open?path=/acme/chat"},
           {"tnw-zun-desktop", "--help", "zun://open?path=/acme/chat"},
           {"tnw-zun-desktop", "zun://open?path=/acme/chat", "--version"},
           {"tnw-zun-desktop", "-h"},
           {"tnw-zun-desktop", "--HELP"},
           {"tnw-zun-desktop", "--version=1"},
       })
    EXPECT_EQ(information_request(args), std::nullopt) << args.back();
}

// Each form only has to appear somewhere in the text, so the wording around it can change freely.
TEST(CommandLine, TheUsageNamesEachLinkForm) {
  const std::string help = help_text();
  for (const char* form : {"Usage: tnw-zun-desktop [LINK]", "zun://open?path=", "zun://activity?slug=",
                           "tnwzun://auth/sso?token=", "--version"})
    EXPECT_NE(help.find(form), std::string::npos) << form;
}

}  // namespace
}  // namespace zun::shell
