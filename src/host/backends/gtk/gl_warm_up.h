#pragma once
// The GL driver, loaded on a thread of its own while GTK starts up.
//
// As the web context is made, the engine sets up EGL in the UI process, and
// loading and relocating the driver's libraries (LLVM among them, with Mesa)
// takes tens of milliseconds, all of it on the way to the first page. A
// thread started right after gtk_init does that meanwhile, while the UI
// thread reads the theme and its settings, by initialising the display that
// the engine asks for first: the surfaceless one, through which it learns the
// machine's GPU. The UI thread waits for that thread before the engine sets
// up its displays, so that only one thread is ever inside the driver's set-up;
// the engine then finds the driver loaded and that display initialised.
//
// The display is never terminated here: EGL hands every caller the same
// surfaceless display, so it is the engine's as much as ours, and the engine
// ends it when it is done with it.
#include <future>
#include <string_view>

namespace zun::host::gtk {

class GlDriverWarmUp {
 public:
  GlDriverWarmUp();  // starts the thread

  // Until the thread is done, for a bounded time: a driver that takes longer
  // is left to it.
  void wait();

 private:
  std::future<void> finished_;
};

// Whether an EGL extension list (names apart by blanks) holds the name.
[[nodiscard]] bool has_egl_extension(std::string_view extensions, std::string_view name);

}  // namespace zun::host::gtk
