#include "host/backends/gtk/gl_warm_up.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <chrono>
#include <future>
#include <system_error>
#include <thread>

namespace zun::host::gtk {
namespace {

// Ample for a loaded two-core machine; a driver that hangs must not hold the window up.
constexpr std::chrono::seconds longest_wait{2};

void initialise_surfaceless_display() {
  const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!extensions || !has_egl_extension(extensions, "EGL_MESA_platform_surfaceless")) return;
  EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display != EGL_NO_DISPLAY) eglInitialize(display, nullptr, nullptr);
}

}  // namespace

bool has_egl_extension(std::string_view extensions, std::string_view name) {
  while (!extensions.empty()) {
    const std::size_t end = extensions.find(' ');
    if (extensions.substr(0, end) == name) return true;
    if (end == std::string_view::npos) break;
    extensions.remove_prefix(end + 1);
  }
  return false;
}

GlDriverWarmUp::GlDriverWarmUp() {
  // Detached, as nothing may wait on a driver without bound; the promise's
  // state outlives whichever side ends last.
  std::promise<void> done;
  finished_ = done.get_future();
  try {
    std::thread([done = std::move(done)]() mutable {
      initialise_surfaceless_display();
      done.set_value();
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the promise went with it, and the engine loads the driver itself.
  }
}

void GlDriverWarmUp::wait() { finished_.wait_for(longest_wait); }

}  // namespace zun::host::gtk
