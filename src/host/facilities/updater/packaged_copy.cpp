#include "host/facilities/updater/packaged_copy.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace zun::host {
namespace {

// Runs the query with no input and its output dropped; true when it exits 0.
bool query_succeeds(std::vector<std::string> argv) {
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;  // no such package manager here
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool owned_by_installed_package(const std::filesystem::path& program) {
  const std::string path = program.string();
  // dpkg-query takes its argument as a pattern: a path with pattern
  // characters would match other files, and dpkg installs none such.
  if (path.find_first_of("*?[\\") == std::string::npos && query_succeeds({"dpkg-query", "--search", path}))
    return true;
  return query_succeeds({"rpm", "--query", "--file", path});
}

}  // namespace

bool is_package_managed(const std::filesystem::path& program) {
  if (::access(program.parent_path().c_str(), W_OK) != 0) return true;
  return owned_by_installed_package(program);
}

}  // namespace zun::host
