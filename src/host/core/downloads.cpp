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

// Creates the file only when no file of that name exists ("x": exclusive),
// so that two downloads of one name never share a file.
bool create_new_file(const std::filesystem::path& file) {
  std::FILE* created = std::fopen(file.c_str(), "wbx");
  if (!created) return false;
  std::fclose(created);
  return true;
}

void announce(App& app, std::string_view title, std::string name) {
  app.spawn_task([app = app.handle(), title = std::string(title), name = std::move(name)] {
    (void)show_desktop_notification(*app, title, name);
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
  if (!file) announce(app, download_failed_title, plain_download_name(suggested_name));
  return file;
}

void end_download(App& app, const std::filesystem::path& file, bool finished) {
  if (!finished) {
    std::error_code error;
    std::filesystem::remove(file, error);
  }
  announce(app, finished ? download_finished_title : download_failed_title, file.filename().string());
}

}  // namespace zun::host
