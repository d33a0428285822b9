// The bridge reads a call's body only as far as the host's bound and one byte
// more: a larger body is refused without being held whole.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <string>

#include "host/backends/gtk/bridge_body.h"
#include "host/backends/gtk/gobject_ptr.h"

namespace zun::host::gtk {
namespace {

TEST(BridgeBody, IsReadWholeUpToTheBoundAndStopsOneBytePastIt) {
  struct Case {
    std::size_t size;
    std::size_t read;
  };
  const Case cases[] = {
      {0, 0},
      {100, 100},
      {max_command_body_bytes, max_command_body_bytes},
      {max_command_body_bytes + 1, max_command_body_bytes + 1},
      {16 * max_command_body_bytes, max_command_body_bytes + 1},
  };
  for (const Case& c : cases) {
    std::string bytes(c.size, 'b');
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_data(bytes.data(), bytes.size(), nullptr));
    EXPECT_EQ(read_command_body(stream.get()), std::string(c.read, 'b')) << c.size;
    EXPECT_EQ(g_seekable_tell(G_SEEKABLE(stream.get())), static_cast<goffset>(c.read)) << "read past the bound";
  }
  EXPECT_EQ(read_command_body(nullptr), "");
}

}  // namespace
}  // namespace zun::host::gtk
