// Which origins a page holds, from the web process's reports of its frames'
// documents: what a permission request that names no frame may be taken for.
#include "host/backends/gtk/frame_origins.h"

#include <gtest/gtest.h>

namespace zun::host::gtk {
namespace {

constexpr const char* site = "https://app.example";
constexpr const char* other = "https://other.example";

TEST(FrameOrigins, ARequestIsThePagesOnlyWhileNoFrameOfAnotherOriginWasInIt) {
  FrameOrigins origins;
  EXPECT_FALSE(origins.requester().page_origin);  // nothing reported: nothing is the page's
  EXPECT_TRUE(origins.requester().other_origin_frames);

  origins.document(true, site);
  origins.document(false, site);  // a frame of the page's own origin
  PermissionRequester requester = origins.requester();
  EXPECT_FALSE(requester.origin);
  EXPECT_EQ(requester.page_origin, site);
  EXPECT_FALSE(requester.other_origin_frames);

  origins.document(false, other);
  origins.document(false, site);  // that frame going back to the site's origin still counts
  EXPECT_TRUE(origins.requester().other_origin_frames);
  origins.document(true, site);  // the page's next document starts afresh
  EXPECT_FALSE(origins.requester().other_origin_frames);

  origins.document(false, "null");  // an opaque frame is of another origin
  EXPECT_TRUE(origins.requester().other_origin_frames);

  // A frame reported before any page document: not the page's.
  FrameOrigins early;
  early.document(false, site);
  EXPECT_TRUE(early.requester().other_origin_frames);
}

}  // namespace
}  // namespace zun::host::gtk
