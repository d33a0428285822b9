#pragma once
// Single instance over a Unix stream socket in the user's runtime folder.
//
// Wire format of one hand-over, on its own connection: a 4-byte big-endian
// length N (at most max_message_bytes), then exactly N bytes of message, which
// this layer never looks into. Once the primary holds the whole message it
// answers the one byte message_ack and closes. A connection from another user,
// a length over the bound, bytes after the message, or a message that is not
// complete when the sender closes or within the read timeout is dropped
// without an answer.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/core/backend.h"
#include "host/backends/gtk/native_handles.h"

namespace zun::host::gtk {

inline constexpr std::size_t max_message_bytes = 64 * 1024;
inline constexpr char message_ack = '\x06';

[[nodiscard]] std::string encode_message_frame(std::string_view message);

// Collects one frame from the bytes as they arrive.
class FrameReader {
 public:
  enum class State { NeedMore, Complete, Invalid };
  State feed(std::string_view bytes);
  [[nodiscard]] State state() const { return state_; }
  [[nodiscard]] std::string take_message() { return std::move(message_); }

 private:
  State state_ = State::NeedMore;
  std::string header_;
  std::optional<std::size_t> length_;
  std::string message_;
};

// True when the process at the other end of the connected socket runs as this user.
[[nodiscard]] bool peer_is_same_user(int fd);

// <runtime folder>/<app_identifier>.sock; refused for identifiers that are no
// plain file name or paths too long for a socket address.
[[nodiscard]] Result<std::filesystem::path> instance_socket_path(std::string_view app_identifier);

// The primary's listening socket, served on the GLib main context of the
// thread that claimed it (the UI thread).
class InstanceListener {
 public:
  using OnMessage = std::function<void(std::string)>;
  ~InstanceListener();
  InstanceListener(const InstanceListener&) = delete;
  InstanceListener& operator=(const InstanceListener&) = delete;

  // Binds the socket; an address nobody answers on is taken over. A live
  // primary gives Secondary and no listener.
  struct Claim {
    InstanceRole role;
    std::unique_ptr<InstanceListener> listener;  // set for Primary
  };
  [[nodiscard]] static Result<Claim> claim(const std::filesystem::path& path, OnMessage on_message,
                                           std::chrono::milliseconds read_timeout = std::chrono::seconds(5));

 private:
  struct Connection;
  InstanceListener(std::filesystem::path path, UniqueFd fd, OnMessage on_message, std::chrono::milliseconds timeout);
  static int on_incoming(int fd, unsigned condition, void* self);
  static int on_readable(int fd, unsigned condition, void* connection);
  static int on_timeout(void* connection);
  void accept_one();
  void finish(Connection& connection, bool deliver);

  std::filesystem::path path_;
  UniqueFd fd_;
  OnMessage on_message_;
  std::chrono::milliseconds read_timeout_;
  unsigned watch_ = 0;
  std::map<int, std::unique_ptr<Connection>> connections_;
};

// Connects to the primary, sends the message and waits for its answer.
[[nodiscard]] Status send_instance_message(const std::filesystem::path& path, std::string_view message,
                                           std::chrono::milliseconds timeout = std::chrono::seconds(5));

}  // namespace zun::host::gtk
