#pragma once
// The update-channel report: the channel of the one configured update
// endpoint, and the channel that LUMENO_DESKTOP_UPDATE_CHANNEL names, if any.
#include <optional>
#include <string>
#include <string_view>

#include "host/core/json.h"
#include "host/core/result.h"

namespace zun::desktop {

inline constexpr std::string_view update_channel_variable = "LUMENO_DESKTOP_UPDATE_CHANNEL";

struct ChannelReport {
  std::string compiled;
  std::optional<std::string> override_channel;
  // {"compiled": ..., "override": ... or null}, keys in that order.
  [[nodiscard]] host::Json to_json() const;
};

// The channel of the updater settings' "endpoints" (one string, compared whole
// and byte for byte), or "missing endpoint" / "unapproved endpoint".
[[nodiscard]] host::Result<std::string> compiled_channel(const host::Json& plugin_settings);
// The variable read now: none when unset, or "invalid distribution channel".
[[nodiscard]] host::Result<std::optional<std::string>> override_channel();

}  // namespace zun::desktop
