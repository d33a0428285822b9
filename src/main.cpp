#include "shell/startup.h"

int main(int argc, char** argv) { return zun::shell::run_desktop_app(argc, argv); }
