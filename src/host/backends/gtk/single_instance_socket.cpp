/*
 * Makes the first process of the program the primary, which listens on a per-user Unix socket, and
 * lets later processes hand it one message and wait for its answer. claim binds under a file lock.
 * If the address is taken, it probes it: a live primary makes the caller Secondary, and a socket
 * nobody answers on is unlinked and bound again. A Primary gets an InstanceListener whose GLib
 * sources accept connections, feed each one's bytes into its own FrameReader and end it on a
 * complete frame, an invalid one or the read timeout. send_instance_message is the secondary's
 * side, using blocking calls bounded by socket timeouts.
 */
#include "host/backends/gtk/single_instance_socket.h"

#include <glib-unix.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "host/backends/gtk/user_folders.h"

namespace zun::host::gtk {

namespace fs = std::filesystem;

// Owned by connections_. owner lets the static GLib callbacks, which get only this struct, reach
// finish. watch and timer hold GLib source ids and are zeroed once their source is gone, so finish
// and the destructor never remove one twice.
struct InstanceListener::Connection {
  InstanceListener* owner = nullptr;
  UniqueFd fd;
  FrameReader reader;
  unsigned watch = 0;
  unsigned timer = 0;
};

namespace {

// Returns nullopt for an empty path or one that, with its terminating NUL, does not fit sun_path.
// On Linux sun_path holds 108 bytes, so a 107-character path fits and a 108-character one does
// not.
std::optional<sockaddr_un> socket_address(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  if (text.empty() || text.size() >= sizeof(address.sun_path)) return std::nullopt;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

int connect_to(int fd, const sockaddr_un& address) {
  return ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
}

std::string system_error_text(std::string_view what) { return std::string(what) + ": " + std::strerror(errno); }

// Only letters, digits, '.', '-' and '_' are allowed, with no leading dot. An identifier therefore
// cannot hold '/' or be "." or "..", and the socket stays directly inside the runtime folder.
bool is_plain_file_name(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  for (char c : name)
    if (!g_ascii_isalnum(c) && c != '.' && c != '-' && c != '_') return false;
  return true;
}

// Serialises claims of the same name between processes, so that a socket
// another process has bound but not yet made to listen is never taken for stale.
class ClaimLock {
 public:
  // The lock file sits beside the socket as <path>.lock and is created with mode 0600. flock is
  // retried on EINTR so a signal does not leave the claim unlocked. If open fails, held() is false
  // and claim gives up.
  explicit ClaimLock(const fs::path& socket_path)
      : fd_(::open((socket_path.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_) while (::flock(fd_.get(), LOCK_EX) != 0 && errno == EINTR) {}
  }
  [[nodiscard]] bool held() const { return static_cast<bool>(fd_); }

 private:
  UniqueFd fd_;  // closing it releases the lock
};

enum class Probe { Live, Stale, Failed };

// A nonblocking connect that succeeds, or fails with EAGAIN, means a listener exists. ECONNREFUSED
// means a socket nobody listens on. Any other errno, such as ENOENT when the file has gone, is
// Failed, which claim reports as an error rather than taking the address over.
Probe probe_existing(const sockaddr_un& address) {
  UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!probe) return Probe::Failed;
  if (connect_to(probe.get(), address) == 0 || errno == EAGAIN) return Probe::Live;  // EAGAIN: backlog full
  return errno == ECONNREFUSED ? Probe::Stale : Probe::Failed;
}

}  // namespace

// Prefixes a 4-byte big-endian length: a 300-byte message gets the header bytes 00 00 01 2C. The
// size is cut to 32 bits; send_instance_message checks max_message_bytes before calling.
std::string encode_message_frame(std::string_view message) {
  const auto n = static_cast<uint32_t>(message.size());
  std::string frame{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                    static_cast<char>(n)};
  return frame.append(message);
}

// Once Complete or Invalid, any further non-empty input makes the reader Invalid, so bytes after a
// frame are rejected; empty input leaves the state as it is. The header is gathered across calls,
// so a length split over several recv calls still decodes.
FrameReader::State FrameReader::feed(std::string_view bytes) {
  if (state_ != State::NeedMore) {
    if (!bytes.empty()) state_ = State::Invalid;
    return state_;
  }
  while (header_.size() < 4 && !bytes.empty()) {
    header_ += bytes.front();
    bytes.remove_prefix(1);
  }
  if (header_.size() < 4) return state_;
  // length_ is set once, when the fourth header byte arrives. A zero length completes the frame
  // right there, because wanted is 0 and the empty message already matches.
  if (!length_) {
    std::size_t n = 0;
    for (char c : header_) n = (n << 8) | static_cast<unsigned char>(c);
    if (n > max_message_bytes) return state_ = State::Invalid;
    length_ = n;
  }
  const std::size_t wanted = *length_ - message_.size();
  // Bytes past the declared length in the same chunk make the frame Invalid rather than being
  // kept, because one connection carries exactly one message.
  if (bytes.size() > wanted) return state_ = State::Invalid;
  message_.append(bytes);
  if (message_.size() == *length_) state_ = State::Complete;
  return state_;
}

// SO_PEERCRED gives the peer's credentials from the time it connected. A failed call or a short
// answer counts as another user.
bool peer_is_same_user(int fd) {
  ucred credentials{};
  socklen_t size = sizeof(credentials);
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && size == sizeof(credentials) &&
         credentials.uid == ::getuid();
}

// For the identifier "app" this gives <runtime folder>/app.sock. An error from user_runtime_folder
// is passed on unchanged.
Result<fs::path> instance_socket_path(std::string_view app_identifier) {
  if (!is_plain_file_name(app_identifier))
    return fail("the application identifier cannot name a socket: " + std::string(app_identifier));
  Result<fs::path> folder = user_runtime_folder();
  if (!folder) return folder.error();
  fs::path path = folder.value() / (std::string(app_identifier) + ".sock");
  if (!socket_address(path)) return fail("the socket path is too long: " + path.string());
  return path;
}

Result<InstanceListener::Claim> InstanceListener::claim(const fs::path& path, OnMessage on_message,
                                                        std::chrono::milliseconds read_timeout) {
  std::optional<sockaddr_un> address = socket_address(path);
  if (!address) return fail("the socket path is too long: " + path.string());
  // The lock is held until claim returns, covering bind, probe, unlink and listen. Two starting
  // processes therefore cannot both find the address stale and both bind it.
  ClaimLock lock(path);
  if (!lock.held()) return fail(system_error_text("cannot lock " + path.string()));
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return fail(system_error_text("cannot make a socket"));
  auto bind_address = [&] {
    return ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) == 0;
  };
  if (!bind_address()) {
    if (errno != EADDRINUSE) return fail(system_error_text("cannot bind " + path.string()));
    Probe probe = probe_existing(*address);
    if (probe == Probe::Live) return Claim{InstanceRole::Secondary, nullptr};
    // Only a socket file is unlinked. A failed probe, or a path that is a regular file, a symlink
    // or missing, ends the claim with an error instead.
    struct stat info {};
    if (probe == Probe::Failed || ::lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode))
      return fail(system_error_text("cannot take over " + path.string()));
    // Nobody answers: a primary that ended without cleaning up.
    if (::unlink(path.c_str()) != 0 || !bind_address())
      return fail(system_error_text("cannot bind " + path.string()));
  }
  // Mode 0600 is set before listen, and the backlog is 16. On failure the file just bound is
  // removed so that a later claim does not find it.
  if (::chmod(path.c_str(), 0600) != 0 || ::listen(fd.get(), 16) != 0) {
    std::string reason = system_error_text("cannot listen on " + path.string());
    ::unlink(path.c_str());
    return fail(reason);
  }
  std::unique_ptr<InstanceListener> listener(
      new InstanceListener(path, std::move(fd), std::move(on_message), read_timeout));
  return Claim{InstanceRole::Primary, std::move(listener)};
}

InstanceListener::InstanceListener(fs::path path, UniqueFd fd, OnMessage on_message,
                                   std::chrono::milliseconds timeout)
    : path_(std::move(path)), fd_(std::move(fd)), on_message_(std::move(on_message)), read_timeout_(timeout) {
  // this is handed to GLib as user data and the watch is removed in the destructor, so this stays
  // valid for as long as the source can fire.
  watch_ = g_unix_fd_add(fd_.get(), G_IO_IN, reinterpret_cast<GUnixFDSourceFunc>(&on_incoming), this);
}

// Every GLib source is removed before connections_ is destroyed, because each callback holds a raw
// Connection pointer. The socket file is unlinked so the next start finds no address to probe.
InstanceListener::~InstanceListener() {
  if (watch_) g_source_remove(watch_);
  for (auto& [fd, connection] : connections_) {
    if (connection->watch) g_source_remove(connection->watch);
    if (connection->timer) g_source_remove(connection->timer);
  }
  ::unlink(path_.c_str());
}

int InstanceListener::on_incoming(int, unsigned, void* self) {
  static_cast<InstanceListener*>(self)->accept_one();
  return G_SOURCE_CONTINUE;
}

// Accepts one connection per readiness event. The socket is nonblocking, so a spurious wakeup just
// makes accept4 fail and return. Each connection gets a read watch and a timer, and whichever ends
// first calls finish.
void InstanceListener::accept_one() {
  UniqueFd peer(::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
  if (!peer || !peer_is_same_user(peer.get())) return;  // another user's connection is closed unanswered
  auto connection = std::make_unique<Connection>();
  connection->owner = this;
  connection->fd = std::move(peer);
  const int fd = connection->fd.get();
  connection->watch = g_unix_fd_add(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                     reinterpret_cast<GUnixFDSourceFunc>(&on_readable), connection.get());
  // g_timeout_add takes milliseconds, so the default 5 s gives 5000.
  connection->timer = g_timeout_add(static_cast<unsigned>(read_timeout_.count()), &on_timeout, connection.get());
  // Keyed by the descriptor, which stays unique while this connection's UniqueFd keeps it open.
  connections_[fd] = std::move(connection);
}

// Reads until the socket would block. A return of 0 (the peer closed) or any error other than
// EINTR or EAGAIN counts as Invalid. Every end of the frame, good or bad, goes to finish.
int InstanceListener::on_readable(int fd, unsigned, void* data) {
  auto& connection = *static_cast<Connection*>(data);
  char buffer[4096];
  for (;;) {
    ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return G_SOURCE_CONTINUE;
    FrameReader::State state = n > 0 ? connection.reader.feed({buffer, static_cast<std::size_t>(n)})
                                     : FrameReader::State::Invalid;  // closed or failed before the end
    if (state == FrameReader::State::NeedMore) continue;
    // Zeroed first so that finish does not g_source_remove the source that is dispatching now;
    // returning G_SOURCE_REMOVE drops it instead.
    connection.watch = 0;  // this source ends with the return below
    connection.owner->finish(connection, state == FrameReader::State::Complete);
    return G_SOURCE_REMOVE;
  }
}

// Runs when the frame is not complete within read_timeout_. timer is zeroed for the same reason as
// watch in on_readable, and the message is dropped without an answer.
int InstanceListener::on_timeout(void* data) {
  auto& connection = *static_cast<Connection*>(data);
  connection.timer = 0;
  connection.owner->finish(connection, false);
  return G_SOURCE_REMOVE;
}

// The message is taken out before erase, because erase destroys connection and leaves this
// reference dangling. The acknowledgement is one nonblocking send with no SIGPIPE, and its result
// is not checked.
void InstanceListener::finish(Connection& connection, bool deliver) {
  if (connection.watch) g_source_remove(connection.watch);
  if (connection.timer) g_source_remove(connection.timer);
  std::string message = connection.reader.take_message();
  if (deliver) (void)::send(connection.fd.get(), &message_ack, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  connections_.erase(connection.fd.get());  // closes the connection
  if (!deliver) return;
  // The callback may end this listener; it must not run from a member.
  OnMessage on_message = on_message_;
  on_message(std::move(message));
}

// Messages over the limit are refused before connecting, the same bound the reader applies. The
// socket is blocking, and SO_SNDTIMEO and SO_RCVTIMEO bound each send and recv: 1500 ms becomes 1
// s and 500000 µs.
Status send_instance_message(const fs::path& path, std::string_view message, std::chrono::milliseconds timeout) {
  if (message.size() > max_message_bytes) return fail("the message for the running instance is too long");
  std::optional<sockaddr_un> address = socket_address(path);
  if (!address) return fail("the socket path is too long: " + path.string());
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return fail(system_error_text("cannot make a socket"));
  timeval limit{static_cast<time_t>(timeout.count() / 1000), static_cast<suseconds_t>(timeout.count() % 1000 * 1000)};
  ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
  ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
  if (connect_to(fd.get(), *address) != 0) return fail(system_error_text("cannot reach the running instance"));
  const std::string frame = encode_message_frame(message);
  // Loops until the whole frame is written. A send that returns 0, or fails with anything but
  // EINTR (a timeout included), ends with an error.
  for (std::size_t sent = 0; sent < frame.size();) {
    ssize_t n = ::send(fd.get(), frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(system_error_text("cannot write to the running instance"));
    sent += static_cast<std::size_t>(n);
  }
  // Waits for one byte, and only message_ack counts as delivered. A close without an answer (recv
  // returns 0), as the primary does for an invalid frame, or a receive timeout, is a failure.
  char answer = 0;
  ssize_t n = 0;
  do n = ::recv(fd.get(), &answer, 1, 0);
  while (n < 0 && errno == EINTR);
  if (n != 1 || answer != message_ack) return fail("the running instance did not take the message");
  return success();
}

}  // namespace zun::host::gtk
