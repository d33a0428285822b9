#pragma once
// HTTPS GET with libcurl for the updater: https only (redirects too), the
// peer's certificate and host name verified, and both the time and the size of
// the answer bounded. Blocking: call it from a task, never on the UI thread.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "host/core/result.h"

namespace zun::host {

struct FetchLimits {
  std::size_t max_bytes = 0;
  std::chrono::seconds total_time{0};
};

struct FetchOptions {
  FetchLimits limits;
  // A CA bundle to trust instead of the system's (tests' own CA).
  std::optional<std::filesystem::path> ca_file;
  // Called once when the size is known (nullopt: the server did not say) and
  // then for every chunk received.
  std::function<void(std::optional<std::size_t> content_length)> on_start;
  std::function<void(std::size_t chunk_length)> on_chunk;
};

// The body of a 2xx answer, or an error naming what failed.
[[nodiscard]] Result<std::string> https_get(const std::string& url, const FetchOptions& options);

}  // namespace zun::host
