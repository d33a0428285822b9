/*
 * Creates a uniquely named folder under the system temp folder when constructed and removes it
 * with everything in it on destruction. Copying is deleted, so exactly one object owns each
 * folder. read_file and write_file move whole files as raw bytes.
 */
#pragma once
// A fresh folder under the system's temp folder, removed with its contents.
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace zun::test {

class TempFolder {
 public:
  TempFolder() {
    std::random_device random;
    // The name joins two random_device draws to keep concurrent tests apart.
    path_ = std::filesystem::temp_directory_path() / ("zun-test-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    // Errors are swallowed so that the destructor does not throw.
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  // trunc replaces any earlier content rather than appending to it.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace zun::test
