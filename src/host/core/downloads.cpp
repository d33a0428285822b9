#include "host/core/downloads.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "host/core/app.h"
#include "host/core/download_name.h"
#include "host/core/toast_notices.h"

namespace zun::host {
namespace {

// Enough for any folder a person fills by hand; past it the download is refused.
constexpr unsigned most_numbered_names = 9999;
constexpr std::string_view notice_arguments_prefix = "download:";

// Creates the file only when no file of that name exists ("x": exclusive),
// so that two downloads of one name never share a file.
bool create_new_file(const std::filesystem::path& file) {
  std::FILE* created = std::fopen(file.c_str(), "wbx");
  if (!created) return false;
  std::fclose(created);
  return true;
}

// `title` is one of the notice titles above, in English; a click on the notice
// with `arguments` shows that file in its folder.
void announce(App& app, const char* title, std::string body, std::string arguments = {}) {
  app.spawn_task([app = app.handle(), title = std::string(tr(title)), body = std::move(body),
                  arguments = std::move(arguments)] {
    (void)show_desktop_notification(*app, title, body, arguments);
  }).detach();
}

}  // namespace

std::optional<std::filesystem::path> reserve_download_file(const std::filesystem::path& folder,
                                                           std::string_view suggested_name) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const std::string name = plain_download_name(suggested_name);
  for (unsigned number = 0; number <= most_numbered_names; ++number) {
    std::filesystem::path file = folder / (number == 0 ? name : numbered_download_name(name, number));
    if (create_new_file(file)) return file;
    if (errno != EEXIST) return std::nullopt;  // the folder cannot take the file at all
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> begin_download(App& app, const std::filesystem::path& folder,
                                                    std::string_view suggested_name) {
  std::optional<std::filesystem::path> file = reserve_download_file(folder, suggested_name);
  if (!file)
    announce(app, download_failed_title, download_notice_body(folder / plain_download_name(suggested_name)));
  return file;
}

void end_download(App& app, const std::filesystem::path& file, bool finished) {
  if (!finished) {
    std::error_code error;
    std::filesystem::remove(file, error);
  }
  announce(app, finished ? download_finished_title : download_failed_title, download_notice_body(file),
           download_notice_arguments(file));
}

std::string download_notice_body(const std::filesystem::path& file) {
  // TRANSLATORS: a download notice's text: the file's name (1) and its folder (2).
  return fill_in(tr("%1$s in %2$s"), {file.filename().string(), file.parent_path().string()});
}

std::string download_notice_arguments(const std::filesystem::path& file) {
  return std::string(notice_arguments_prefix) + file.string();
}

std::optional<std::filesystem::path> download_notice_file(std::string_view arguments) {
  if (!arguments.starts_with(notice_arguments_prefix) || arguments.size() == notice_arguments_prefix.size())
    return std::nullopt;
  return std::filesystem::path(arguments.substr(notice_arguments_prefix.size()));
}

}  // namespace zun::host
