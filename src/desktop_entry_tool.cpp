// A build tool, not installed: prints the program's desktop entry for the
// program installed at the path it is given. The install step writes it with
// the same code that the running program uses for the user's copy.
#include <cstdio>
#include <string>

#include "config/settings.h"
#include "host/backends/gtk/schemes.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s INSTALLED-PROGRAM\n", argv[0]);
    return 2;
  }
  namespace config = zun::config;
  const std::string text = zun::host::gtk::desktop_entry_text(
      {std::string(config::app_identifier), std::string(config::product_name), argv[1],
       {std::string(config::sign_in_link_scheme), std::string(config::app_link_scheme)}});
  return std::fputs(text.c_str(), stdout) < 0 ? 1 : 0;
}
