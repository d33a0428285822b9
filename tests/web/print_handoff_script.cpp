// Prints the complete hand-off panel script for a service origin and a URL,
// so that the browser checks run exactly the text the program would.
#include <cstdio>

#include "shell/handoff_panel.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: print_handoff_script SERVICE_ORIGIN URL\n", stderr);
    return 2;
  }
  const auto script = zun::shell::handoff_panel_call(argv[1], argv[2]);
  if (!script) {
    return 1;
  }
  std::fwrite(script->data(), 1, script->size(), stdout);
  return 0;
}
