/*
 * Implements the updater plugin: settings are read at setup, and the check, download, install and
 * download_and_install commands are answered from task workers once their arguments are taken.
 * check fetches the feed from the configured endpoints, turns a newer version into an UpdateOffer
 * held in a FoundUpdate resource, and returns that resource's id for the other commands to look
 * up. download stores the package in the resource and reports progress over a channel. install
 * verifies the package's minisign signature and its signed version and platform before replacing
 * the running executable. All commands share one UpdaterState, filled by setup.
 */
#include "host/facilities/updater/updater.h"

#include <memory>
#include <mutex>

#include "host/core/channels.h"
#include "host/core/command_tasks.h"
#include "host/core/executable.h"
#include "host/facilities/updater/https_fetch.h"
#include "host/facilities/updater/minisign.h"
#include "host/facilities/updater/update_install.h"

namespace zun::host {
namespace {

// Feed fetches are bounded to 30 seconds and packages to 30 minutes, which FetchLimits holds as
// 1800 seconds.
constexpr FetchLimits feed_limits{max_feed_bytes, std::chrono::seconds(30)};
constexpr FetchLimits package_limits{max_package_bytes, std::chrono::minutes(30)};

// Shared through a shared_ptr by the setup and command handlers. setup writes the settings, and
// tasks read them afterwards.
struct UpdaterState {
  UpdaterSettings settings;
  UpdaterOptions options;
};

// An update that check found, handed to the page by resource id.
class FoundUpdate final : public Resource {
 public:
  explicit FoundUpdate(UpdateOffer offer) : offer_(std::move(offer)) {}
  [[nodiscard]] const UpdateOffer& offer() const { return offer_; }
  // The mutex and shared_ptr let a download on one task replace the package while an install on
  // another keeps the bytes it already took from package().
  void keep_package(std::string bytes) {
    std::lock_guard lock(mutex_);
    package_ = std::make_shared<const std::string>(std::move(bytes));
  }
  [[nodiscard]] std::shared_ptr<const std::string> package() const {
    std::lock_guard lock(mutex_);
    return package_;
  }

 private:
  const UpdateOffer offer_;
  mutable std::mutex mutex_;
  std::shared_ptr<const std::string> package_;
};

Result<const Json*> feed_string(const Json& object, std::string_view key, std::string_view what) {
  auto found = object.find(key);
  // A key that is present but empty counts as missing. The returned pointer points into `object`
  // and is valid only as long as it is.
  if (found == object.end() || !found->is_string() || found->get_ref<const std::string&>().empty())
    return fail("the update feed has no " + std::string(what));
  return &*found;
}

Json optional_text(const Json& feed, std::string_view key) {
  auto found = feed.find(key);
  return found != feed.end() && found->is_string() ? *found : Json(nullptr);
}

// ---- the commands' work, on task workers ----

// An executable that cannot be found is no packaged copy: the install then
// fails with why it cannot be found.
bool runs_a_packaged_copy(const UpdaterState& state) {
  auto program = running_executable(state.options.executable_link);
  return program && state.options.is_packaged(program.value());
}

CommandOutcome check_for_update(App& app, const UpdaterState& state) {
  // A packaged copy answers null, the same as when there is no update, rather than an error.
  if (runs_a_packaged_copy(state)) return Json(nullptr);
  if (state.settings.endpoints.empty()) return fail("no update endpoint is configured");
  std::string last_error;
  // Endpoints are tried in order, and only a failed fetch moves on to the next. A fetched feed
  // that cannot be read ends the check with that error. last_error keeps only the latest fetch
  // failure.
  for (const std::string& endpoint : state.settings.endpoints) {
    FetchOptions fetch{feed_limits, state.options.ca_file, {}, {}};
    auto feed = https_get(endpoint, fetch);
    if (!feed) {
      last_error = feed.error().text;
      continue;
    }
    auto offer = read_update_feed(feed.value(), app.context().product.version);
    if (!offer) return offer.error();
    if (!offer.value()) return Json(nullptr);
    UpdateOffer& found = *offer.value();
    // The answer is built from `found` before `found` is moved into the resource, so rid is filled
    // in afterwards with the id the resource table returns.
    Json answer = {{"rid", 0},
                   {"currentVersion", to_string(app.context().product.version)},
                   {"version", to_string(found.version)},
                   {"date", optional_text(found.raw, "pub_date")},
                   {"body", optional_text(found.raw, "notes")},
                   {"rawJson", found.raw}};
    answer["rid"] = app.resources().add(std::make_shared<FoundUpdate>(std::move(found)));
    return answer;
  }
  return fail("the update check failed: " + last_error);
}

Status download_update(FoundUpdate& update, const UpdaterState& state, const Channel& progress) {
  FetchOptions fetch{package_limits, state.options.ca_file, {}, {}};
  // The callbacks capture `progress` by reference, which holds because https_get runs them before
  // it returns.
  fetch.on_start = [&progress](std::optional<std::size_t> length) {
    progress.send({{"event", "Started"},
                   {"data", {{"contentLength", length ? Json(*length) : Json(nullptr)}}}});
  };
  fetch.on_chunk = [&progress](std::size_t length) {
    progress.send({{"event", "Progress"}, {"data", {{"chunkLength", length}}}});
  };
  auto package = https_get(update.offer().url, fetch);
  if (!package) return fail("the update download failed: " + package.error().text);
  update.keep_package(std::move(package).value());
  // Finished is sent only after a successful download. On failure no end event is sent from here,
  // and the caller closes the channel.
  progress.send({{"event", "Finished"}});
  return success();
}

// The signed trusted comment against the offer (the form is in updater.h). The
// offer is newer than the running version, or check would not have made it.
Status check_signed_identity(std::string_view comment, const UpdateOffer& offer) {
  constexpr std::string_view version_field = "version:";
  constexpr std::string_view platform_field = " platform:";
  // For "version:1.2.3 platform:P", platform_at is 13, giving the version text 1.2.3 and the
  // platform P. A comment lacking either field leaves both empty, and the check below fails.
  std::size_t platform_at = comment.find(platform_field);
  std::string_view version_text, platform;
  if (comment.starts_with(version_field) && platform_at != std::string_view::npos) {
    version_text = comment.substr(version_field.size(), platform_at - version_field.size());
    platform = comment.substr(platform_at + platform_field.size());
  }
  // Spaces in either field are refused, so extra text after the platform cannot pass.
  if (version_text.empty() || platform.empty() || version_text.find(' ') != std::string_view::npos ||
      platform.find(' ') != std::string_view::npos)
    return fail("its signature's trusted comment is not of the form \"version:<version> platform:<platform>\"");
  if (platform != update_platform_key)
    return fail("it is signed for the platform " + std::string(platform) + ", not " +
                std::string(update_platform_key));
  auto version = parse_semantic_version(version_text);
  // The version must equal the offer's, so a package validly signed for another version or
  // platform is not installed under this offer.
  if (!version || compare_versions(*version, offer.version) != 0)
    return fail("it is signed as version " + std::string(version_text) + ", not the offered " +
                to_string(offer.version));
  return success();
}

Status install_update(const FoundUpdate& update, const UpdaterState& state) {
  // Held as a shared_ptr so the bytes stay alive through verification and writing, even if a new
  // download replaces them.
  std::shared_ptr<const std::string> package = update.package();
  if (!package) return fail("the update has not been downloaded");
  // The steps run in this order: package present, key parsed, signature verified, signed identity
  // matched, executable located, file replaced. Each failure returns before any file is touched.
  auto key = parse_minisign_public_key(state.settings.pubkey);
  if (!key) return key.error();
  // Nothing of the package is written anywhere before it has passed.
  auto comment = verify_minisign(key.value(), update.offer().signature, *package);
  if (!comment) return fail("the update was not installed: " + comment.error().text);
  if (Status identity = check_signed_identity(comment.value(), update.offer()); !identity)
    return fail("the update was not installed: " + identity.error().text);
  auto target = running_executable(state.options.executable_link);
  if (!target) return target.error();
  return replace_file_atomically(target.value(), *package);
}

// ---- the command layer, on the UI thread ----

Result<std::shared_ptr<FoundUpdate>> take_update_arg(const CommandCall& call) {
  auto rid = take_u32_arg(call, "rid");
  if (!rid) return rid.error();
  auto update = call.app->resources().get<FoundUpdate>(rid.value());
  if (!update) return fail("unknown resource id " + std::to_string(rid.value()) + " for an update");
  return update;
}

CommandOutcome unit_outcome(const Status& status) {
  if (!status) return status.error();
  return Json(nullptr);
}

// check needs no arguments. The others first need a known rid; install needs nothing more, while
// download and download_and_install also need the onEvent channel. Argument errors are replied at
// once, without a task.
void run_update_command(std::string_view command, CommandCall& call, const std::shared_ptr<UpdaterState>& state) {
  if (command == "check") {
    return answer_from_task(call, [state](App& app) { return check_for_update(app, *state); });
  }
  auto update = take_update_arg(call);
  if (!update) return reply_result(call, update.error());
  std::shared_ptr<FoundUpdate> found = std::move(update).value();
  if (command == "install") {
    return answer_from_task(call, [state, found](App&) {
      // The packaged-copy test runs again at install time, on the worker, before any verification.
      if (runs_a_packaged_copy(*state)) return unit_outcome(fail(std::string(packaged_copy_refusal)));
      return unit_outcome(install_update(*found, *state));
    });
  }
  auto channel = take_channel_arg(call, "onEvent");
  if (!channel) return reply_result(call, channel.error());
  auto progress = std::make_shared<Channel>(std::move(channel).value());
  bool and_install = command == "download_and_install";
  answer_from_task(call, [state, found, progress, and_install](App&) {
    // download_and_install refuses a packaged copy before fetching anything, while a plain
    // download still fetches.
    if (and_install && runs_a_packaged_copy(*state)) {
      progress->close();
      return unit_outcome(fail(std::string(packaged_copy_refusal)));
    }
    Status downloaded = download_update(*found, *state, *progress);
    // The channel is closed on every path of the task, once the download is over and before any
    // install.
    progress->close();
    if (!downloaded || !and_install) return unit_outcome(downloaded);
    return unit_outcome(install_update(*found, *state));
  });
}

bool is_update_command(std::string_view command) {
  return command == "check" || command == "download" || command == "install" || command == "download_and_install";
}

}  // namespace

Result<UpdaterSettings> read_updater_settings(const Json& plugin_settings) {
  UpdaterSettings settings;
  // A missing updater entry is not an error: the settings stay at their defaults with no
  // endpoints, so a later check fails with no endpoint configured.
  if (!plugin_settings.is_object() || !plugin_settings.contains(updater_plugin_name)) return settings;
  const Json& entry = plugin_settings[std::string(updater_plugin_name)];
  if (!entry.is_object()) return fail("the updater settings are not an object");
  if (auto endpoints = entry.find("endpoints"); endpoints != entry.end()) {
    if (!endpoints->is_array()) return fail("the updater endpoints are not a list");
    for (const Json& endpoint : *endpoints) {
      if (!endpoint.is_string()) return fail("an updater endpoint is not a string");
      settings.endpoints.push_back(endpoint.get<std::string>());
    }
  }
  // Unlike endpoints, a pubkey or windows entry of the wrong type is ignored rather than refused.
  if (auto pubkey = entry.find("pubkey"); pubkey != entry.end() && pubkey->is_string())
    settings.pubkey = pubkey->get<std::string>();
  if (auto windows = entry.find("windows"); windows != entry.end() && windows->is_object()) {
    auto mode = windows->find("installMode");
    if (mode != windows->end() && mode->is_string()) settings.windows_install_mode = mode->get<std::string>();
  }
  return settings;
}

Result<std::optional<UpdateOffer>> read_update_feed(std::string_view text, const SemanticVersion& current) {
  std::optional<Json> parsed = parse_json(text);
  if (!parsed || !parsed->is_object()) return fail("the update feed is not a JSON object");
  Json& feed = *parsed;
  auto version_text = feed_string(feed, "version", "version");
  if (!version_text) return version_text.error();
  auto version = parse_semantic_version(version_text.value()->get_ref<const std::string&>());
  if (!version) return fail("the update feed's version is not a semantic version");
  // A version not newer than the running one returns an empty offer before platforms are read, so
  // such a feed needs no platform entries; 1.2.0 against a running 1.2.0 gives no offer.
  if (compare_versions(*version, current) <= 0) return std::optional<UpdateOffer>();

  auto platforms = feed.find("platforms");
  if (platforms == feed.end() || !platforms->is_object()) return fail("the update feed has no platforms");
  auto platform = platforms->find(update_platform_key);
  if (platform == platforms->end() || !platform->is_object())
    return fail("the update feed has no package for " + std::string(update_platform_key));
  auto url = feed_string(*platform, "url", "package url");
  if (!url) return url.error();
  auto signature = feed_string(*platform, "signature", "package signature");
  if (!signature) return signature.error();
  // The parsed feed is moved into the offer as raw, where check reads pub_date and notes.
  return std::optional<UpdateOffer>(UpdateOffer{*version, url.value()->get<std::string>(),
                                                signature.value()->get<std::string>(), std::move(feed)});
}

Plugin init_updater_plugin(UpdaterOptions options) {
  // Both lambdas capture one state object, so the settings read in setup are what the command
  // tasks see. Each task also captures the shared_ptr, which keeps the state alive while the task
  // runs.
  auto state = std::make_shared<UpdaterState>();
  state->options = std::move(options);
  Plugin plugin;
  plugin.name = std::string(updater_plugin_name);
  plugin.setup = [state](App& app) -> Status {
    auto settings = read_updater_settings(app.context().config.plugins);
    if (!settings) return settings.error();
    state->settings = std::move(settings).value();
    return success();
  };
  plugin.on_command = [state](std::string_view command, CommandCall& call) {
    if (!is_update_command(command)) return false;
    run_update_command(command, call, state);
    return true;
  };
  return plugin;
}

}  // namespace zun::host
