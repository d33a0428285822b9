#pragma once
// The single-instance facility: a second launch hands its working folder and
// arguments to the running instance and ends with exit code 0.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/app.h"

namespace zun::host {

using SecondLaunchCallback = void (*)(const std::vector<std::string>& args, const std::string& working_folder);

// Plugin "single-instance". In the running instance a hand-over goes first to
// the deep-link facility (when registered) and then to `callback`.
[[nodiscard]] Plugin init_single_instance_plugin(SecondLaunchCallback callback);

// The hand-over message: one JSON object {"cwd": text, "args": [text, ...]}
// with exactly these two keys. The running instance reads it as untrusted
// input: anything larger than this, or not of that exact shape, is dropped.
inline constexpr std::size_t max_second_launch_message_bytes = 64 * 1024;

struct SecondLaunch {
  std::vector<std::string> args;
  std::string working_folder;
};

// nullopt when the message would exceed the size bound.
[[nodiscard]] std::optional<std::string> encode_second_launch(const SecondLaunch& launch);
[[nodiscard]] std::optional<SecondLaunch> decode_second_launch(std::string_view message);

}  // namespace zun::host
