// The GL driver's warm-up: it initialises the display that the engine asks
// for first, and reads EGL's extension lists by whole names.
#include "host/backends/gtk/gl_warm_up.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <gtest/gtest.h>

namespace zun::host::gtk {
namespace {

TEST(EglExtensionList, MatchesWholeNamesOnly) {
  struct Case {
    const char* list;
    bool holds;
  } cases[] = {
      {"EGL_MESA_platform_surfaceless", true},
      {"EGL_EXT_device_base EGL_MESA_platform_surfaceless EGL_EXT_platform_device", true},
      {"EGL_EXT_device_base EGL_MESA_platform_surfaceless", true},
      {"EGL_MESA_platform_surfaceless_extra EGL_XEGL_MESA_platform_surfaceless", false},
      {"EGL_MESA_platform", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(has_egl_extension(c.list, "EGL_MESA_platform_surfaceless"), c.holds) << c.list;
}

// EGL gives every caller the same surfaceless display, so the engine's own
// set-up finds the one that the warm-up initialised, ready to use.
TEST(GlDriverWarmUp, LeavesTheEnginesFirstDisplayInitialised) {
  const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!extensions || !has_egl_extension(extensions, "EGL_MESA_platform_surfaceless"))
    GTEST_SKIP() << "no surfaceless EGL platform here";
  GlDriverWarmUp warm_up;
  warm_up.wait();
  EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  ASSERT_NE(display, EGL_NO_DISPLAY);
  EXPECT_NE(eglQueryString(display, EGL_VENDOR), nullptr) << "not initialised: EGL error " << eglGetError();
  eglTerminate(display);
}

}  // namespace
}  // namespace zun::host::gtk
