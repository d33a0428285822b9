#pragma once
// Part of the web-process extension: tells the window the origin of every
// frame's new document (frame_origins.h).
#include <webkit2/webkit-web-extension.h>

namespace zun::host::gtk {

void report_frame_documents();

}  // namespace zun::host::gtk
