/*
 * Implements the producer end of a channel and the store that pages drain. open records a shared
 * State under the web view label and channel number, and hands the producer a Channel holding that
 * same state. send and close work under the state's own mutex; fetch takes the store mutex first
 * and then the channel's, and never the other way round.
 */
#include "host/core/channels.h"

namespace zun::host {

Channel& Channel::operator=(Channel&& other) noexcept {
  if (this != &other) {
    // Closing the old state first tells its page that nothing more comes, before this channel
    // takes the other's state.
    close();
    state_ = std::move(other.state_);
  }
  return *this;
}

void Channel::send(Json message) const {
  if (!state_) return;
  std::lock_guard lock(state_->mutex);
  if (state_->closed) return;
  // With 1024 waiting, one more message drops the oldest; closed is a separate flag, so the
  // closing mark is never lost.
  if (state_->pending.size() >= max_pending_messages) state_->pending.pop_front();
  state_->pending.push_back(std::move(message));
}

void Channel::close() {
  std::shared_ptr<State> state = std::exchange(state_, nullptr);
  if (!state) return;
  std::lock_guard lock(state->mutex);
  state->closed = true;
}

Channel ChannelStore::open(const std::string& webview_label, ChannelId id) {
  auto state = std::make_shared<Channel::State>();
  std::lock_guard lock(mutex_);
  channels_[{webview_label, id}] = state;
  return Channel(std::move(state));
}

Result<Json> ChannelStore::fetch(const std::string& webview_label, ChannelId id) {
  std::lock_guard lock(mutex_);
  auto found = channels_.find({webview_label, id});
  if (found == channels_.end()) return fail("unknown channel " + std::to_string(id));
  std::shared_ptr<Channel::State> state = found->second;
  Json messages = Json::array();
  bool closed = false;
  {
    std::lock_guard channel_lock(state->mutex);
    for (Json& message : state->pending) messages.push_back(std::move(message));
    state->pending.clear();
    closed = state->closed;
  }
  // Erasing only after draining lets the last fetch return the final messages with closed true; a
  // later fetch reports an unknown channel.
  if (closed) channels_.erase(found);
  return Json{{"messages", std::move(messages)}, {"closed", closed}};
}

Result<Json> fetch_channel_data(ChannelStore& store, const std::string& webview_label, const std::string& body) {
  std::optional<Json> args = parse_json(body);
  if (!args || !args->is_object() || !args->contains("id"))
    return fail("invalid args for command plugin:__channel|fetch: expected {\"id\": <channel number>}");
  const Json& id = (*args)["id"];
  // The bound keeps the cast from truncating: 4294967296 would otherwise become channel 0.
  if (!id.is_number_unsigned() || id.get<std::uint64_t>() > UINT32_MAX)
    return fail("invalid args `id` for command `plugin:__channel|fetch`: expected an integer from 0 to 4294967295");
  return store.fetch(webview_label, static_cast<ChannelId>(id.get<std::uint64_t>()));
}

}  // namespace zun::host
