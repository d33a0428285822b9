#include "host/backends/gtk/frame_origins.h"

#include <utility>

namespace zun::host::gtk {

// A frame that leaves again, or turns to the page's origin later, still
// counts: the engine reports no frame's end, and a request of its may still
// be on its way.
void FrameOrigins::document(bool page, std::string origin) {
  if (page) {
    page_origin_ = std::move(origin);
    other_origin_frames_ = false;
  } else if (!page_origin_ || origin != *page_origin_) {
    other_origin_frames_ = true;
  }
}

PermissionRequester FrameOrigins::requester() const {
  return PermissionRequester{std::nullopt, page_origin_, other_origin_frames_ || !page_origin_};
}

}  // namespace zun::host::gtk
