#include <malloc.h>

#include "shell/startup.h"

int main(int argc, char** argv) {
  // One malloc arena for the whole process, set before any thread starts.
  // glibc gives each thread that allocates an arena of its own, and the pages
  // an arena has touched stay resident: our workers, watchdogs and the
  // configuration thread, beside GTK's and WebKit's threads, left some
  // 0.7-1 MiB of them in every run. This process's threads seldom allocate
  // at once; WebKit's own processes keep their allocator as it is.
  mallopt(M_ARENA_MAX, 1);
  return zun::shell::run_desktop_app(argc, argv);
}
