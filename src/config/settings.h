#pragma once
// Fixed values that the shell compares at run time. They agree with the
// built-in configuration (app_context.cpp) and with the backends.
#include <string>
#include <string_view>

#include "config/build_settings.h"

namespace zun::config {

inline constexpr std::string_view product_name = "Tarnwell Zun";
inline constexpr std::string_view app_identifier = "com.tarnwelldata.zun";
inline constexpr std::string_view main_window_label = "main";
// The host serves the built-in pages here; every backend uses this origin.
inline constexpr std::string_view local_page_origin = "zun-local://localhost";
inline constexpr std::string_view offline_page_path = "/index.html";
inline constexpr std::string_view sign_in_link_scheme = "tnwzun";
inline constexpr std::string_view app_link_scheme = "zun";

[[nodiscard]] inline std::string offline_page_url() {
  return std::string(local_page_origin) + std::string(offline_page_path);
}
[[nodiscard]] inline std::string start_page_url(std::string_view origin = service_origin) {
  return std::string(origin) + "/desktop";
}
[[nodiscard]] inline std::string update_endpoint(std::string_view origin = service_origin) {
  return std::string(origin) + "/api/desktop/updates/stable";
}

}  // namespace zun::config
