#pragma once
// The updater facility, plugin "updater". Its settings are the "updater" entry
// of the configuration's plugin settings:
//   {"endpoints": ["https://..."], "pubkey": "<Base64 minisign key file>",
//    "windows": {"installMode": "passive"}}
// The feed at an endpoint is JSON:
//   {"version": "1.2.3", "notes": "...", "pub_date": "...",
//    "platforms": {"linux-x86_64": {"url": "https://...", "signature": "<Base64 .minisig>"}}}
// and this backend reads the entry under update_platform_key. installMode is
// kept for a Windows backend; here an install replaces the program's own
// executable.
//
// Commands (each runs on a task; errors are plain texts):
//   check                          -> null when the feed's version is not newer than
//       ours, else {"rid", "currentVersion", "version", "date", "body", "rawJson"},
//       rid being the found update in the resource table (plugin:resources|close)
//   download {rid, onEvent}        -> null; the package is kept with the update and
//       the channel onEvent receives {"event": "Started", "data": {"contentLength": n|null}},
//       {"event": "Progress", "data": {"chunkLength": n}}..., {"event": "Finished"}
//   install {rid}                  -> null once the downloaded package has passed
//       the signature check against "pubkey", its signed identity matches the
//       offer, and it has replaced the executable
//   download_and_install {rid, onEvent} -> both in turn
//
// A copy that the system's package manager keeps (packaged_copy.h) is updated
// by it alone: check answers null without asking the feed, and install and
// download_and_install refuse with packaged_copy_refusal, writing nothing.
//
// A feed's own version text is not signed, so the signature says what the
// package is: its trusted comment is exactly
//   version:<semantic version> platform:<platform key>
// for example "version:0.1.8 platform:linux-x86_64" (minisign -t). An install
// goes ahead only when that version equals the offer's (which check found
// newer than the running one) and the platform is this build's
// update_platform_key; an old or foreign package under a claimed version is
// refused before anything is written.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/app.h"
#include "host/facilities/updater/packaged_copy.h"

namespace zun::host {

inline constexpr std::string_view updater_plugin_name = "updater";

// The feed's platform entry for this build.
#if defined(__x86_64__)
inline constexpr std::string_view update_platform_key = "linux-x86_64";
#elif defined(__aarch64__)
inline constexpr std::string_view update_platform_key = "linux-aarch64";
#else
inline constexpr std::string_view update_platform_key = "linux-unknown";
#endif

inline constexpr std::size_t max_feed_bytes = 1 << 20;
inline constexpr std::size_t max_package_bytes = std::size_t{512} << 20;

struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string pubkey;
  std::string windows_install_mode = "passive";
};

// The "updater" entry of the plugin settings; none gives no endpoint and no key.
[[nodiscard]] Result<UpdaterSettings> read_updater_settings(const Json& plugin_settings);

struct UpdateOffer {
  SemanticVersion version;
  std::string url;
  std::string signature;
  Json raw;
};
// nullopt when the feed's version is not newer than `current`.
[[nodiscard]] Result<std::optional<UpdateOffer>> read_update_feed(std::string_view text,
                                                                 const SemanticVersion& current);

// What tests change: the CA that libcurl trusts, the link that names the
// running executable, which an install replaces, and whether that executable
// is a packaged copy.
struct UpdaterOptions {
  std::optional<std::filesystem::path> ca_file;
  std::filesystem::path executable_link = "/proc/self/exe";
  std::function<bool(const std::filesystem::path&)> is_packaged = is_package_managed;
};

[[nodiscard]] Plugin init_updater_plugin(UpdaterOptions options = {});

}  // namespace zun::host
