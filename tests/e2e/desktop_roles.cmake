# The desktop roles of the GTK backend on a real session (tray, overlay,
# browser opener, scheme registration, single instance, notifications),
# driven through desktop_roles_probe. Included from tests/e2e/CMakeLists.txt.
pkg_check_modules(ZUN_E2E_GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
add_executable(desktop_roles_probe ${CMAKE_CURRENT_LIST_DIR}/desktop_roles_probe.cpp)
target_link_libraries(desktop_roles_probe PRIVATE zun_host_gtk PkgConfig::ZUN_E2E_GTK zun_warnings)
add_test(NAME e2e_desktop_roles
         COMMAND xvfb-run -a -s "-screen 0 1024x768x24" dbus-run-session --config-file=${CMAKE_CURRENT_LIST_DIR}/session-bus.conf -- python3 -m unittest -v check_desktop_roles
         WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(e2e_desktop_roles PROPERTIES
  LABELS e2e
  TIMEOUT 300
  ENVIRONMENT "ZUN_E2E_PROBE=$<TARGET_FILE:desktop_roles_probe>;PYTHONDONTWRITEBYTECODE=1")
