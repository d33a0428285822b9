#include "host/backends/gtk/bridge_body.h"

#include <algorithm>

namespace zun::host::gtk {

std::string read_command_body(GInputStream* stream) {
  std::string body;
  if (!stream) return body;
  char chunk[16384];
  while (body.size() <= max_command_body_bytes) {
    std::size_t wanted = std::min(sizeof chunk, max_command_body_bytes + 1 - body.size());
    gssize got = g_input_stream_read(stream, chunk, wanted, nullptr, nullptr);
    if (got <= 0) break;
    body.append(chunk, static_cast<std::size_t>(got));
  }
  return body;
}

}  // namespace zun::host::gtk
