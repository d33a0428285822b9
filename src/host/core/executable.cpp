#include "host/core/executable.h"

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace zun::host {
namespace {

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat first {}, second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

}  // namespace

Result<std::filesystem::path> running_executable(const std::filesystem::path& link) {
  std::error_code error;
  std::string path = std::filesystem::read_symlink(link, error).string();
  if (error) return fail("the program's own executable cannot be found: " + error.message());
  // A file really named so is the running one itself: stat of the link reaches
  // the running file whatever it is called now.
  constexpr std::string_view deleted = " (deleted)";
  if (path.ends_with(deleted) && !same_file(link, path)) path.resize(path.size() - deleted.size());
  return std::filesystem::path(path);
}

}  // namespace zun::host
