#pragma once
// Showing a file in the desktop's file manager: org.freedesktop.FileManager1
// ShowItems opens its folder with the file selected; where no file manager
// answers that, or the file is gone, the folder opens with its default handler.
#include <filesystem>

namespace zun::host::gtk {

// UI thread; returns at once, the file manager answers later.
void show_in_file_manager(const std::filesystem::path& file);

}  // namespace zun::host::gtk
