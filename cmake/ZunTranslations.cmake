# The message catalogs: each po/LANG.po compiled with msgfmt into
# locale/LANG/LC_MESSAGES/tnw-zun-desktop.mo beside the program, where a build
# run from its build folder finds them; cmake/ZunInstall.cmake installs the
# same folder under share/locale; the unit tests read them there too.
# Included from src/CMakeLists.txt.
find_program(ZUN_MSGFMT msgfmt REQUIRED)
set(zun_locale_dir ${CMAKE_CURRENT_BINARY_DIR}/locale)
file(GLOB zun_catalogs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/po/*.po)
set(zun_compiled_catalogs)
foreach(catalog IN LISTS zun_catalogs)
  get_filename_component(language ${catalog} NAME_WE)
  set(compiled ${zun_locale_dir}/${language}/LC_MESSAGES/tnw-zun-desktop.mo)
  add_custom_command(OUTPUT ${compiled}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${zun_locale_dir}/${language}/LC_MESSAGES
                     COMMAND ${ZUN_MSGFMT} --check --output-file=${compiled} ${catalog}
                     DEPENDS ${catalog} VERBATIM)
  list(APPEND zun_compiled_catalogs ${compiled})
endforeach()
add_custom_target(zun_translations ALL DEPENDS ${zun_compiled_catalogs})
