#pragma once
// Whether the running program is a copy that the system's package manager
// keeps: such a copy is never replaced by the updater, because the next
// package update would replace it again (and the user usually cannot).
#include <filesystem>
#include <string_view>

namespace zun::host {

inline constexpr std::string_view packaged_copy_refusal = "this copy is updated by the system's package manager";

// True when `program` lies in a folder that this user cannot write, or when an
// installed package owns it (dpkg's or rpm's database, where present). A copy
// that the user built or unpacked is neither.
[[nodiscard]] bool is_package_managed(const std::filesystem::path& program);

}  // namespace zun::host
