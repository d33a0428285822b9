/*
 * Finds the user's home, XDG and runtime folders from the environment, with fixed fallbacks, and
 * writes files by way of a temporary file and a rename. home_folder supplies the fallback for
 * xdg_folder, which in turn supplies the cache folder that user_runtime_folder falls back to.
 * Nothing is cached, so each call reads the environment again.
 */
#include "host/backends/gtk/user_folders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "host/backends/gtk/native_handles.h"

namespace zun::host::gtk {

namespace fs = std::filesystem;

fs::path home_folder() {
  // An empty HOME counts as unset and falls through to the password database.
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  // "/" is used when neither HOME nor the password entry gives a home.
  return "/";
}

fs::path xdg_folder(const char* variable, std::string_view fallback_under_home) {
  // A relative or empty value is ignored, so "cache" or "" yields $HOME/fallback.
  if (const char* value = std::getenv(variable); value && value[0] == '/') return value;
  return home_folder() / fallback_under_home;
}

std::vector<fs::path> xdg_data_dirs() {
  std::vector<fs::path> folders;
  std::string_view value = std::getenv("XDG_DATA_DIRS") ? std::getenv("XDG_DATA_DIRS") : "";
  while (!value.empty()) {
    // find gives npos on the last entry, and min clamps it to the size, so that entry is taken
    // whole: "/a:rel::/b" yields /a and /b, and the relative and empty entries are skipped.
    std::size_t end = std::min(value.find(':'), value.size());
    if (value.front() == '/') folders.emplace_back(value.substr(0, end));
    // On the last entry end + 1 is past the size; min keeps remove_prefix in range and empties the
    // view, ending the loop.
    value.remove_prefix(std::min(end + 1, value.size()));
  }
  // This also applies when every entry was relative.
  if (folders.empty()) folders = {"/usr/local/share", "/usr/share"};
  return folders;
}

Result<fs::path> user_runtime_folder() {
  if (const char* value = std::getenv("XDG_RUNTIME_DIR"); value && value[0] == '/') return fs::path(value);
  // Not the shared /tmp, where another user could take the name first and so
  // keep the program from starting: a folder in the user's own cache folder.
  fs::path folder = xdg_folder("XDG_CACHE_HOME", ".cache") / "zun-runtime";
  std::error_code error;
  fs::create_directories(folder.parent_path(), error);
  if (error) return fail("cannot create " + folder.parent_path().string() + ": " + error.message());
  // EEXIST is accepted because the lstat check below decides whether an existing folder may be
  // used.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return fail("cannot create the runtime folder " + folder.string() + ": " + std::strerror(errno));
  // Use it only when it is ours and private, whoever made it.
  struct stat info {};
  // lstat does not follow links, so a symlink in the folder's place is refused; any group or other
  // permission bit also refuses it.
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
      (info.st_mode & 077) != 0)
    return fail("the runtime folder " + folder.string() + " is not a private folder of this user");
  return folder;
}

Status write_file_atomically(const fs::path& file, std::string_view text) {
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  if (error) return fail("cannot create " + file.parent_path().string() + ": " + error.message());
  std::string temporary = file.string() + ".XXXXXX";
  // mkstemp fills in the X's and creates a unique file in the target's own folder, so the rename
  // stays on one filesystem.
  UniqueFd fd(::mkstemp(temporary.data()));
  if (!fd) return fail("cannot write " + file.string() + ": " + std::strerror(errno));
  bool written = true;
  for (std::size_t done = 0; written && done < text.size();) {
    ssize_t n = ::write(fd.get(), text.data() + done, text.size() - done);
    // An interrupted write is retried; a zero-byte write counts as failure so the loop cannot
    // spin.
    if (n < 0 && errno == EINTR) continue;
    written = n > 0;
    if (written) done += static_cast<std::size_t>(n);
  }
  // mkstemp creates the file 0600, hence the chmod; fsync puts the content on disk before the name
  // points at it.
  written = written && ::fchmod(fd.get(), 0644) == 0 && ::fsync(fd.get()) == 0;
  fd.reset();
  if (!written || ::rename(temporary.c_str(), file.c_str()) != 0) {
    // errno is saved before unlink can overwrite it.
    std::string reason = std::strerror(errno);
    ::unlink(temporary.c_str());
    return fail("cannot write " + file.string() + ": " + reason);
  }
  return success();
}

}  // namespace zun::host::gtk
