/*
 * Replaces a file by writing the new bytes to a unique temporary file in the same folder, syncing
 * it, and renaming it over the target. TempFile owns the temporary's descriptor and name, so every
 * early return closes and unlinks it. keep is called only after the rename succeeds.
 */
#include "host/facilities/updater/update_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace zun::host {
namespace {

// Closes the descriptor and removes the half-written file unless kept.
class TempFile {
 public:
  TempFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    close_fd();
    if (!kept_) ::unlink(path_.c_str());
  }
  [[nodiscard]] int fd() const { return fd_; }
  [[nodiscard]] const std::string& path() const { return path_; }
  bool close_fd() {
    if (fd_ < 0) return true;
    bool closed = ::close(fd_) == 0;
    fd_ = -1;
    return closed;
  }
  void keep() { kept_ = true; }

 private:
  int fd_;
  std::string path_;
  bool kept_ = false;
};

Error system_error(std::string_view what, const std::filesystem::path& path) {
  return fail(std::string(what) + " " + path.string() + ": " + std::strerror(errno));
}

// Loops over short writes and retries on EINTR. A write of 0 bytes counts as failure, so the loop
// cannot spin.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

mode_t mode_of(const std::filesystem::path& target) {
  // stat follows a symlink to the file it names. The 07777 mask keeps the setuid, setgid and
  // sticky bits along with the permission bits.
  struct stat info {};
  if (::stat(target.c_str(), &info) != 0) return 0755;
  return info.st_mode & 07777;
}

void sync_folder(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // the rename has happened; only its durability is at stake
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

Status replace_file_atomically(const std::filesystem::path& target, std::string_view bytes) {
  const std::filesystem::path folder = target.parent_path();
  // Built by appends: GCC 12's -Wrestrict misreads the same string built with operator+.
  std::string temp_name = ".";
  temp_name += target.filename().string();
  temp_name += ".update-XXXXXX";
  std::string pattern = (folder / temp_name).string();
  // The temporary sits beside the target because rename is atomic only within one file system; for
  // /opt/app/zun it is named like /opt/app/.zun.update-Ab12Cd. mkstemp creates it with mode 0600,
  // hence the fchmod below.
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    if (errno == EACCES || errno == EPERM || errno == EROFS)
      return fail("the program's folder " + folder.string() + " is not writable");
    return system_error("cannot write beside", target);
  }
  TempFile temp(fd, pattern);
  if (!write_all(temp.fd(), bytes)) return system_error("cannot write the update to", temp.path());
  if (::fchmod(temp.fd(), mode_of(target)) != 0) return system_error("cannot set the mode of", temp.path());
  // Synced before the rename, so after a crash the target name cannot point at data that was never
  // written.
  if (::fsync(temp.fd()) != 0) return system_error("cannot sync", temp.path());
  if (!temp.close_fd()) return system_error("cannot close", temp.path());
  if (::rename(temp.path().c_str(), target.c_str()) != 0) return system_error("cannot replace", target);
  // After the rename the temporary name no longer exists, so the destructor must not unlink it.
  temp.keep();
  sync_folder(folder);
  return success();
}

}  // namespace zun::host
