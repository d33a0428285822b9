#pragma once
#include <nlohmann/json.hpp>

namespace zun::host {
// Every JSON value the host reads or writes. Object keys keep insertion order,
// so answers such as the channel report serialize their keys as built.
using Json = nlohmann::ordered_json;
}  // namespace zun::host
