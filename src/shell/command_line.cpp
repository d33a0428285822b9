/*
 * Answers the two information arguments without starting anything: help_text gives the translated
 * usage text, version_text gives the name and the configured version, and information_request
 * chooses between them, or gives nullopt, from the whole argument list.
 */
#include "shell/command_line.h"

#include "config/settings.h"
#include "host/core/translation.h"

namespace zun::shell {

std::string help_text() {
  // TRANSLATORS: the output of --help. The program's name, the options and the
  // links' fixed parts (zun://open?path=, slug=, event=chat: ...) stay as they are.
  return host::tr("Usage: tnw-zun-desktop [LINK]\n"
                  "       tnw-zun-desktop --help | --version\n"
                  "\n"
                  "Opens the Lumeno web service in a window of its own. Only one copy runs for\n"
                  "each user: a LINK given to a second start is handed to the running copy.\n"
                  "Any other argument is ignored.\n"
                  "\n"
                  "Links:\n"
                  "  zun://open?path=/SLUG/chat                 an in-app route: /SLUG/chat,\n"
                  "                                             /SLUG/chat?thread=ID, /SLUG/work?item=ID\n"
                  "                                             or /SLUG/tickets/ID\n"
                  "  zun://activity?slug=SLUG&scope=SCOPE&event=chat:ID\n"
                  "                                             a chat or (event=alert:ID) an alert\n"
                  "  tnwzun://auth/sso?token=TOKEN&returnTo=PATH\n"
                  "                                             the sign-in callback\n"
                  "\n"
                  "  --help     show this text and end\n"
                  "  --version  show the version and end\n");
}

// Not translated, so the name and version read the same in every language; it ends with a line
// feed because the caller prints it unchanged.
std::string version_text() { return "tnw-zun-desktop " + std::string(config::version_text) + "\n"; }

std::optional<std::string> information_request(const std::vector<std::string>& args) {
  // Only the program path plus exactly one argument is answered here: "--help --version", or
  // "--help" followed by a link, gives nullopt and goes on to the start.
  if (args.size() != 2) return std::nullopt;
  if (args[1] == "--help") return help_text();
  if (args[1] == "--version") return version_text();
  return std::nullopt;
}

}  // namespace zun::shell
