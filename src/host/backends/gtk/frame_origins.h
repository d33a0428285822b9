#pragma once
// Which origins one web view's page holds, as the web-process extension
// reports each frame's document (frame_document_message): the permission
// requests of WebKitGTK do not say which frame asks, so a request is the
// page's only while no frame of another origin has been in it since its
// document came. Without the reports nothing is known and nothing is the page's.
#include <optional>
#include <string>

#include "host/core/types.h"

namespace zun::host::gtk {

class FrameOrigins {
 public:
  // A frame's new document and its origin; `page` for the page's own frame.
  void document(bool page, std::string origin);
  [[nodiscard]] PermissionRequester requester() const;

 private:
  std::optional<std::string> page_origin_;
  bool other_origin_frames_ = false;
};

}  // namespace zun::host::gtk
