#include "host/backends/gtk/gl_warm_up.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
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

struct GlDriverWarmUp::Shared {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
};

GlDriverWarmUp::GlDriverWarmUp() : shared_(std::make_shared<Shared>()) {
  // Detached, as nothing may wait on a driver without bound; the shared state
  // outlives whichever side ends last.
  try {
    std::thread([shared = shared_] {
      initialise_surfaceless_display();
      std::lock_guard lock(shared->mutex);
      shared->done = true;
      shared->finished.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    shared_->done = true;  // no thread to spare: the engine loads the driver itself
  }
}

void GlDriverWarmUp::wait() {
  std::unique_lock lock(shared_->mutex);
  shared_->finished.wait_for(lock, longest_wait, [this] { return shared_->done; });
}

}  // namespace zun::host::gtk
