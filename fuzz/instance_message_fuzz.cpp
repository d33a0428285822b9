// A second launch's connection as the running instance reads it: any byte
// stream, split into pieces at any points, through the frame reader the way
// the socket listener feeds it (piece by piece until the frame is complete or
// refused), and a complete frame's message through the single-instance and
// deep-link facilities of an application on the test backend.
//
// What must hold, against the stream as a whole:
// - a message is delivered only when the stream begins with a whole frame
//   whose length is within the bound, and it is exactly that frame's bytes;
//   a stream that is exactly such a frame is delivered however it is split,
//   and a stream cut short or with a length over the bound never is;
// - at most one message per connection, and nothing after it is read;
// - the second-launch callback runs only for a well-formed message (a JSON
//   object with exactly "cwd", a text, and "args", a list of texts), once,
//   with exactly its values; a deep link is raised only for exactly one
//   argument after the program path, once.
//
// Input: one byte giving the number of pieces (1 to 8), a byte per piece but
// the last giving its length, then the stream; the last piece takes the rest.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/facilities/deep_link.h"
#include "host/backends/gtk/single_instance_socket.h"
#include "host/facilities/single_instance.h"
#include "host/backends/testing/test_backend.h"
#include "../tests/support/app_options.h"

namespace {

using namespace zun;
using host::Json;
using host::gtk::FrameReader;

[[noreturn]] void violated(const char* rule) {
  std::fprintf(stderr, "%s\n", rule);
  std::abort();
}

std::vector<host::SecondLaunch> launches;
void record_launch(const std::vector<std::string>& args, const std::string& working_folder) {
  launches.push_back({args, working_folder});
}

struct RunningInstance {
  RunningInstance() {
    host::Plugin links_raised;
    links_raised.name = "links-raised";
    links_raised.setup = [this](host::App& app) {
      app.listen_app_event(std::string(host::new_link_event), [this](const std::string& payload) { links.push_back(payload); });
      return host::success();
    };
    std::vector<host::Plugin> plugins;
    plugins.push_back(std::move(links_raised));
    plugins.push_back(host::init_single_instance_plugin(record_launch));
    plugins.push_back(host::init_deep_link_plugin());
    test::BuiltApp built = test::build_app(
        {.plugins = std::move(plugins),
         .plugin_settings = Json::parse(R"({"deep-link": {"desktop": {"schemes": ["tnwzun", "zun"]}}})")});
    if (!built.app) std::abort();
    backend = built.backend;
    app = std::move(built.app);
  }
  host::testing::TestBackend* backend = nullptr;
  host::AppHandle app;
  std::vector<std::string> links;
};

// The frame at the head of the stream, when the stream holds all of it.
std::optional<std::string_view> whole_frame(std::string_view stream, bool& length_over_bound) {
  length_over_bound = false;
  if (stream.size() < 4) return std::nullopt;
  std::uint64_t length = 0;
  for (int i = 0; i < 4; ++i) length = length << 8 | static_cast<unsigned char>(stream[i]);
  length_over_bound = length > host::gtk::max_message_bytes;
  if (length_over_bound || stream.size() - 4 < length) return std::nullopt;
  return stream.substr(4, length);
}

// At most two levels of nesting outside strings; anything deeper is no hand-over.
bool nests_at_most_two(std::string_view text) {
  int depth = 0;
  bool in_string = false, escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > 2) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

// The hand-over's values when the message is well formed.
std::optional<host::SecondLaunch> well_formed(std::string_view message) {
  // A raw NUL is never JSON (the parser alone would stop at it as at the end).
  if (message.size() > host::max_second_launch_message_bytes || message.find('\0') != std::string_view::npos ||
      !nests_at_most_two(message))
    return std::nullopt;
  Json parsed = Json::parse(message, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object() || parsed.size() != 2 || !parsed.contains("cwd") || !parsed.contains("args") ||
      !parsed["cwd"].is_string() || !parsed["args"].is_array())
    return std::nullopt;
  host::SecondLaunch launch{{}, parsed["cwd"].get<std::string>()};
  for (const Json& arg : parsed["args"]) {
    if (!arg.is_string()) return std::nullopt;
    launch.args.push_back(arg.get<std::string>());
  }
  return launch;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static RunningInstance& instance = *new RunningInstance();
  if (size == 0) return 0;
  const std::size_t pieces = data[0] % 8 + 1;
  std::size_t at = 1;
  std::vector<std::size_t> lengths;
  for (std::size_t i = 0; i + 1 < pieces && at < size; ++i) lengths.push_back(data[at++]);
  const std::string_view stream(reinterpret_cast<const char*>(data) + at, size - at);

  // The listener's loop: feed what arrives until the reader has decided.
  FrameReader reader;
  FrameReader::State state = FrameReader::State::NeedMore;
  std::size_t read = 0;
  for (std::size_t i = 0; state == FrameReader::State::NeedMore && read < stream.size(); ++i) {
    std::size_t length = i < lengths.size() ? std::min(lengths[i], stream.size() - read) : stream.size() - read;
    if (length == 0) continue;  // nothing arrived in this piece
    state = reader.feed(stream.substr(read, length));
    read += length;
  }
  // A connection that closes before the frame is complete delivers nothing.
  std::optional<std::string> delivered;
  if (state == FrameReader::State::Complete) delivered = reader.take_message();

  bool over_bound = false;
  const std::optional<std::string_view> frame = whole_frame(stream, over_bound);
  if (delivered && (!frame || *delivered != *frame)) violated("delivered something that is not the stream's frame");
  if (delivered && read != 4 + frame->size()) violated("bytes after the frame were read with it");
  if (frame && stream.size() == 4 + frame->size() && !delivered) violated("a whole frame was dropped");
  if (!frame && delivered) violated("a frame cut short or over the bound was delivered");
  if (!delivered) return 0;

  launches.clear();
  instance.links.clear();
  instance.backend->deliver_to_primary(*delivered);
  instance.backend->drain();
  const std::optional<host::SecondLaunch> expected = well_formed(*delivered);
  if (launches.size() != (expected ? 1u : 0u)) violated("the second launch was not handed on exactly when well formed");
  if (expected && (launches[0].args != expected->args || launches[0].working_folder != expected->working_folder))
    violated("the second launch's values changed on the way");
  if (instance.links.size() > 1) violated("one message raised more than one deep link");
  if (!instance.links.empty() && (!expected || expected->args.size() != 2))
    violated("a deep link was raised for a message that is not exactly one link");
  return 0;
}
