#pragma once
// Downloads of the web view: each is written into the downloads folder under
// a plain name that no file there has yet, a failed one leaves nothing behind,
// and the user is told in a notification when it finished or failed.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "host/core/translation.h"

namespace zun::host {

class App;

// The notices' titles, shown in the user's language.
inline constexpr const char* download_finished_title = tr_noop("Download finished");
inline constexpr const char* download_failed_title = tr_noop("Download failed");

// Creates the empty file a download is written into: its plain name in
// `folder`, else the first free numbered name ("report (1).txt", ...). An
// existing file is never touched. Creates the folder when it is missing;
// nullopt when no file could be made.
[[nodiscard]] std::optional<std::filesystem::path> reserve_download_file(const std::filesystem::path& folder,
                                                                         std::string_view suggested_name);

// A download a page may make begins: the file reserved for it in `folder`,
// or nullopt when the disk cannot take it (the folder cannot be written, the
// name is too long for its file system, the disk is full, every numbered
// name is taken), and the user is then told so in the failure notification.
[[nodiscard]] std::optional<std::filesystem::path> begin_download(App& app, const std::filesystem::path& folder,
                                                                  std::string_view suggested_name);

// A download ended: a failed one's file is removed, and a notification that
// names the file and its folder is shown from a task (the notification service
// may block). A click on it shows the file in its folder.
void end_download(App& app, const std::filesystem::path& file, bool finished);

// The notice's text under its title: the file's name and the folder it is in.
[[nodiscard]] std::string download_notice_body(const std::filesystem::path& file);
// The launch arguments of a download's notice, and the file they name again
// (nullopt for the arguments of any other notification).
[[nodiscard]] std::string download_notice_arguments(const std::filesystem::path& file);
[[nodiscard]] std::optional<std::filesystem::path> download_notice_file(std::string_view arguments);

}  // namespace zun::host
