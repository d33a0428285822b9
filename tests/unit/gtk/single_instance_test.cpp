/*
 * Tests the single-instance socket. The first process to claim a per-user Unix socket becomes
 * primary and listens; a later one is secondary. A secondary sends one length-framed message,
 * which the primary hands to its callback on the GLib default main context and acknowledges. The
 * tests cover FrameReader's parsing, takeover of a stale socket, and dropping malformed, stalled
 * or foreign-user input unanswered. They also cover the choice and checking of the socket's
 * folder. Because delivery and acks happen on the main context, senders run on other threads while
 * the test thread pumps it through pump_until.
 */
#include "host/backends/gtk/single_instance_socket.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "../../support/temp_folder.h"
#include "scoped_env.h"

namespace zun::host::gtk {
namespace {

using namespace std::chrono_literals;
using testing::ScopedEnv;
using zun::test::TempFolder;

// Runs the UI thread's main context until `done` or a generous guard.
template <class Done>
bool pump_until(Done done) {
  // A ten-second guard makes a broken listener fail the test instead of hanging it.
  for (auto end = std::chrono::steady_clock::now() + 10s; !done() && std::chrono::steady_clock::now() < end;) {
    // With may_block FALSE the iteration returns false when nothing was dispatched; sleeping 1 ms
    // then keeps the loop from spinning.
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(1ms);
  }
  // Checks once more after the loop, so the caller can assert on whether the condition was met in
  // time.
  return done();
}

// A raw client: connects, writes bytes as given, and reports whether an ack came.
class RawClient {
 public:
  // SOCK_CLOEXEC keeps the descriptor out of any process spawned meanwhile.
  explicit RawClient(const std::filesystem::path& path) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // snprintf cuts a path longer than sun_path instead of writing past it.
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
    connected_ = ::connect(fd_.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  }
  [[nodiscard]] bool connected() const { return connected_; }
  // MSG_NOSIGNAL turns a send to an already closed server into an error instead of SIGPIPE. The
  // result is ignored because several cases expect the server to close early.
  void write(std::string_view bytes) { (void)::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // A half-close: the server sees end of stream while this side can still read its answer.
  void close_writing() { ::shutdown(fd_.get(), SHUT_WR); }
  // true once the server has closed; `acked` tells whether it answered first.
  bool closed_by_server(bool& acked) {
    char byte = 0;
    // Non-blocking, so pump_until keeps turning the main loop; with no byte yet, recv gives -1 and
    // the connection counts as still open.
    ssize_t n = ::recv(fd_.get(), &byte, 1, MSG_DONTWAIT);
    if (n == 1) {
      acked = byte == message_ack;
      // After one byte, a second read must see end of stream (0) for the server to count as having
      // closed.
      n = ::recv(fd_.get(), &byte, 1, MSG_DONTWAIT);
    }
    return n == 0;
  }

 private:
  UniqueFd fd_;
  bool connected_ = false;
};

class SingleInstance : public ::testing::Test {
 protected:
  // folder_ is declared before runtime_, so it is built first and its path exists when
  // XDG_RUNTIME_DIR is pointed at it.
  SingleInstance() : runtime_("XDG_RUNTIME_DIR", folder_.path().c_str()) {}

  // value() assumes the test identifier is always accepted.
  std::filesystem::path path() { return instance_socket_path("com.example.zuntest").value(); }

  std::unique_ptr<InstanceListener> claim_primary(std::chrono::milliseconds timeout = 5s) {
    // The callback appends each delivered message to messages_, which the tests inspect.
    auto claim = InstanceListener::claim(path(), [this](std::string m) { messages_.push_back(std::move(m)); }, timeout);
    EXPECT_TRUE(claim) << (claim ? "" : claim.error().text);
    if (!claim) return nullptr;
    EXPECT_EQ(claim.value().role, InstanceRole::Primary);
    return std::move(claim.value().listener);
  }

  // Sends from another thread (the sender waits for the ack the UI thread gives).
  Status send(std::string message) {
    // send_instance_message blocks until the primary acks, which only happens while this thread
    // pumps the main context. It therefore runs on another thread, and the reference captures stay
    // valid because sent.get() waits.
    auto sent = std::async(std::launch::async, [&] { return send_instance_message(path(), message); });
    pump_until([&] { return sent.wait_for(0s) == std::future_status::ready; });
    return sent.get();
  }

  TempFolder folder_;
  ScopedEnv runtime_;
  std::vector<std::string> messages_;
};

TEST(FrameReader, Table) {
  using State = FrameReader::State;
  struct Case { const char* name; std::vector<std::string> pieces; State state; std::string message; };
  const std::string big(max_message_bytes, 'x');
  // Rows show the frame is a 4-byte big-endian length and then the bytes: "\0\0" and "\0\x02" give
  // length 2, then "o" and "k". "hello" framed is 9 bytes, so its first 6 leave the reader
  // waiting. Any byte after a complete message, even in a later feed, makes the frame invalid.
  const Case cases[] = {
      {"whole", {encode_message_frame("hello")}, State::Complete, "hello"},
      {"byte by byte", {std::string("\0\0", 2), std::string("\0\x02", 2), "o", "k"}, State::Complete, "ok"},
      {"empty message", {encode_message_frame("")}, State::Complete, ""},
      {"bytes with NUL", {encode_message_frame(std::string("a\0b", 3))}, State::Complete, std::string("a\0b", 3)},
      {"largest", {encode_message_frame(big)}, State::Complete, big},
      {"one over the bound", {encode_message_frame(big + "x")}, State::Invalid, ""},
      {"length far over", {"\xff\xff\xff\xff"}, State::Invalid, ""},
      {"bytes after the message", {encode_message_frame("ok") + "!"}, State::Invalid, ""},
      {"bytes in a later piece", {encode_message_frame("ok"), "!"}, State::Invalid, ""},
      {"truncated", {encode_message_frame("hello").substr(0, 6)}, State::NeedMore, ""},
  };
  for (const Case& c : cases) {
    FrameReader reader;
    for (const std::string& piece : c.pieces) reader.feed(piece);
    EXPECT_EQ(reader.state(), c.state) << c.name;
    if (c.state == State::Complete) {
      EXPECT_EQ(reader.take_message(), c.message) << c.name;
    }
  }
}

TEST_F(SingleInstance, SecondClaimIsSecondaryAndItsMessageArrivesWhole) {
  auto primary = claim_primary();
  ASSERT_TRUE(primary);
  auto second = InstanceListener::claim(path(), [](std::string) {});
  ASSERT_TRUE(second);
  EXPECT_EQ(second.value().role, InstanceRole::Secondary);
  EXPECT_FALSE(second.value().listener);

  // 20 bytes with an embedded NUL, then 1000 'y', for 1020 bytes in all; the message must arrive
  // whole, not cut at the NUL.
  const std::string message = std::string("/home/u\0zun://open/x", 20) + std::string(1000, 'y');
  ASSERT_TRUE(send(message));
  pump_until([&] { return messages_.size() == 1; });
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], message);
  struct stat info {};
  ASSERT_EQ(::stat(path().c_str(), &info), 0);
  // Only the owning user may read and write the socket file.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// bind without listen leaves a socket file that refuses connections, and closing the descriptor
// does not remove the file.
TEST_F(SingleInstance, StaleSocketIsTakenOverAndTheSocketGoesWithThePrimary) {
  {
    // A primary that died: the socket file stays, nobody listens.
    UniqueFd dead(::socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path().c_str());
    ASSERT_EQ(::bind(dead.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  }
  ASSERT_TRUE(std::filesystem::exists(path()));
  auto primary = claim_primary();
  ASSERT_TRUE(primary);
  EXPECT_TRUE(send("after takeover"));
  // Destroying the primary's listener must remove the socket file, after which a send finds nobody
  // and fails.
  primary.reset();
  EXPECT_FALSE(std::filesystem::exists(path()));
  EXPECT_FALSE(send_instance_message(path(), "nobody"));
}

TEST_F(SingleInstance, BadInputIsDroppedAndTheListenerGoesOn) {
  // A 100 ms timeout lets the silent and stalled clients be dropped quickly.
  auto primary = claim_primary(100ms);
  ASSERT_TRUE(primary);
  struct Case { const char* name; std::string bytes; bool close_writing; };
  // Of "hello" framed, 7 bytes are the header and three message bytes, and 5 bytes are the header
  // and one.
  const Case cases[] = {
      {"oversized length", encode_message_frame(std::string(max_message_bytes + 1, 'x')), false},
      {"truncated, then closed", encode_message_frame("hello").substr(0, 7), true},
      {"half a header, then closed", std::string("\0\0", 2), true},
      {"trailing bytes", encode_message_frame("hi") + "junk", false},
      {"silent until the timeout", "", false},
      {"stalls mid-message until the timeout", encode_message_frame("hello").substr(0, 5), false},
  };
  for (const Case& c : cases) {
    RawClient client(path());
    ASSERT_TRUE(client.connected()) << c.name;
    client.write(c.bytes);
    if (c.close_writing) client.close_writing();
    bool acked = false;
    // Every bad client must be closed by the primary, and without an ack byte.
    EXPECT_TRUE(pump_until([&] { return client.closed_by_server(acked); })) << c.name;
    EXPECT_FALSE(acked) << c.name;
  }
  EXPECT_TRUE(messages_.empty());
  // After all the bad clients, the listener must still deliver a good message.
  EXPECT_TRUE(send("still here"));
  EXPECT_EQ(messages_, std::vector<std::string>{"still here"});
  EXPECT_FALSE(send_instance_message(path(), std::string(max_message_bytes + 1, 'x'))) << "the sender keeps the bound too";
}

TEST_F(SingleInstance, PeerOfTheSameUserPasses) {
  int pair[2];
  // Both ends of a socketpair belong to this process and so to the same user; -1 stands for no
  // socket at all.
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  UniqueFd a(pair[0]), b(pair[1]);
  EXPECT_TRUE(peer_is_same_user(a.get()));
  EXPECT_FALSE(peer_is_same_user(-1));
}

// Needs root to become another user; the socket is opened to everyone so that
// only the credentials check stands between that user and the primary.
TEST_F(SingleInstance, AnotherUsersMessageIsDroppedUnanswered) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  auto primary = claim_primary();
  ASSERT_TRUE(primary);
  // Opening the folder and socket to all users lets the other user reach the primary.
  ASSERT_EQ(::chmod(folder_.path().c_str(), 0777), 0);
  ASSERT_EQ(::chmod(path().c_str(), 0666), 0);
  const std::string frame = encode_message_frame("from someone else");
  const std::string socket_path = path().string();
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group is changed before the user because, once root's uid is given up, the gid can no
    // longer be changed. Exit codes 10, 11 and 12 tell the failing step apart.
    if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) ::_exit(10);
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies the terminating NUL along with the path.
    std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) ::_exit(11);
    (void)::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
    char byte = 0;
    ::_exit(::recv(fd, &byte, 1, 0) == 1 ? 12 : 0);  // 0: closed without an answer
  }
  int status = -1;
  // WNOHANG keeps the main loop turning, so the primary can handle the child's connection while
  // the test waits for it.
  pump_until([&] { return ::waitpid(child, &status, WNOHANG) == child; });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(messages_.empty());
}

TEST(InstanceSocketPath, RefusesIdentifiersThatAreNoPlainFileName) {
  TempFolder folder;
  ScopedEnv runtime("XDG_RUNTIME_DIR", folder.path().c_str());
  for (const char* bad : {"", "../evil", "a/b", ".hidden", "with space"})
    EXPECT_FALSE(instance_socket_path(bad)) << bad;
  // A 200-character identifier makes a path longer than a Unix socket address can hold.
  EXPECT_FALSE(instance_socket_path(std::string(200, 'a'))) << "longer than a socket address";
  // The socket is the identifier with ".sock" added, directly inside XDG_RUNTIME_DIR.
  EXPECT_EQ(instance_socket_path("com.tarnwelldata.zun").value(), folder.path() / "com.tarnwelldata.zun.sock");
}

// Not in the shared /tmp, where another user could make the folder first.
TEST(InstanceSocketPath, WithoutARuntimeFolderAPrivateOneIsMadeInTheUsersCacheFolder) {
  TempFolder home;
  // A null value unsets the variable for the test's scope.
  ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
  ScopedEnv cache("XDG_CACHE_HOME", nullptr);
  ScopedEnv home_variable("HOME", home.path().c_str());
  auto path = instance_socket_path("com.example.zuntest");
  ASSERT_TRUE(path) << path.error().text;
  // With neither variable set, the folder is made under $HOME/.cache as zun-runtime.
  EXPECT_EQ(path.value(), home.path() / ".cache" / "zun-runtime" / "com.example.zuntest.sock");
  struct stat info {};
  ASSERT_EQ(::lstat(path.value().parent_path().c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_uid, ::getuid());
  // The folder must be a real directory, not a link (lstat), owned by this user and closed to
  // everyone else.
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // A folder of that name that others may enter is refused, not used.
  ASSERT_EQ(::chmod(path.value().parent_path().c_str(), 0755), 0);
  // Once others may enter the folder, the path is refused outright.
  EXPECT_FALSE(instance_socket_path("com.example.zuntest"));
}

}  // namespace
}  // namespace zun::host::gtk
