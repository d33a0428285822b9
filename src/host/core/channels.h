#pragma once
// Channels: how the host streams data to a page while a command runs (say, the
// progress of a download). The page picks a channel number, passes it with its
// call, and then fetches what is pending with the internal channel-data command
// (channel_data_command) until the channel reports that it is closed:
//
//   page:  invoke("plugin:updater|download", {rid: 3, onEvent: 7})
//   page:  invoke("plugin:__channel|fetch", {id: 7})
//          -> {"messages": [...], "closed": false}
//
// A channel belongs to the web view that opened it; another web view cannot
// read it. Messages wait here until fetched; a page that never fetches loses
// the oldest ones beyond max_pending_messages, never the closing mark.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "host/core/json.h"
#include "host/core/result.h"

namespace zun::host {

using ChannelId = std::uint32_t;
inline constexpr std::size_t max_pending_messages = 1024;

// The producer's end. Move-only; dropping it closes the channel, so a command
// that ends on any path tells the page that nothing more comes.
class Channel {
 public:
  struct State {
    std::mutex mutex;
    std::deque<Json> pending;
    bool closed = false;
  };
  Channel() = default;
  explicit Channel(std::shared_ptr<State> state) : state_(std::move(state)) {}
  Channel(Channel&&) noexcept = default;
  Channel& operator=(Channel&& other) noexcept;
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;
  ~Channel() { close(); }

  void send(Json message) const;
  void close();

 private:
  std::shared_ptr<State> state_;
};

class ChannelStore {
 public:
  // Opens channel `id` of the web view, replacing an earlier one of that number.
  [[nodiscard]] Channel open(const std::string& webview_label, ChannelId id);
  // {"messages": [...], "closed": bool}; a closed channel is forgotten once its
  // last messages have been fetched. Unknown channels are an error.
  [[nodiscard]] Result<Json> fetch(const std::string& webview_label, ChannelId id);

 private:
  std::mutex mutex_;
  std::map<std::pair<std::string, ChannelId>, std::shared_ptr<Channel::State>> channels_;
};

// The body of the internal channel-data command: {"id": <channel number>}.
[[nodiscard]] Result<Json> fetch_channel_data(ChannelStore& store, const std::string& webview_label,
                                              const std::string& body);

}  // namespace zun::host
