# cmake --install: the program, its icons in the hicolor theme and its desktop
# entry (application menu and link schemes); CPack makes a Debian package of
# the same files. Included from the top-level CMakeLists.txt with the GTK build.
include(GNUInstallDirs)

# The desktop entry's id, icon name and window class: the application identifier.
set(zun_desktop_id com.tarnwelldata.zun)

install(TARGETS tnw-zun-desktop RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The message catalogs (cmake/ZunTranslations.cmake): share/locale/LANG/LC_MESSAGES.
install(DIRECTORY $<TARGET_FILE_DIR:tnw-zun-desktop>/locale/ DESTINATION ${CMAKE_INSTALL_LOCALEDIR})

foreach(icon IN ITEMS "32x32.png;32x32" "128x128.png;128x128" "128x128@2x.png;256x256")
  list(GET icon 0 file)
  list(GET icon 1 size)
  install(FILES ${PROJECT_SOURCE_DIR}/icons/${file}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps RENAME ${zun_desktop_id}.png)
endforeach()

# Written when installing, so that Exec names the program where this install
# puts it (the prefix may be given only then: cmake --install --prefix).
set(zun_desktop_file ${CMAKE_CURRENT_BINARY_DIR}/packaging/${zun_desktop_id}.desktop)
install(CODE "
  file(MAKE_DIRECTORY \"${CMAKE_CURRENT_BINARY_DIR}/packaging\")
  execute_process(COMMAND \"$<TARGET_FILE:zun-desktop-entry>\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tnw-zun-desktop\"
                  OUTPUT_FILE \"${zun_desktop_file}\" RESULT_VARIABLE written)
  if(NOT written EQUAL 0)
    message(FATAL_ERROR \"cannot write the desktop entry: \${written}\")
  endif()")
install(FILES ${zun_desktop_file} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The manual page, the package's change log (one entry: this version) and its
# copyright note, compressed as Debian wants them (gzip -9n: no name, no time).
set(zun_package_maintainer "Tarnwell Data <desktop@lumeno.example>")
# The build's date (or SOURCE_DATE_EPOCH) dates the entry and the copyright.
string(TIMESTAMP zun_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(TIMESTAMP zun_package_year "%Y" UTC)
foreach(file IN ITEMS changelog copyright)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/linux/${file}.in ${CMAKE_CURRENT_BINARY_DIR}/packaging/${file} @ONLY)
endforeach()
set(zun_compressed)
foreach(page IN ITEMS ${PROJECT_SOURCE_DIR}/packaging/linux/tnw-zun-desktop.1
                      ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog)
  get_filename_component(name ${page} NAME)
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/packaging/${name}.gz)
  add_custom_command(OUTPUT ${compressed} COMMAND gzip -9nc ${page} > ${compressed} DEPENDS ${page})
  list(APPEND zun_compressed ${compressed})
endforeach()
add_custom_target(zun_package_docs ALL DEPENDS ${zun_compressed})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/tnw-zun-desktop.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz ${CMAKE_CURRENT_BINARY_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tnw-zun-desktop)

# The Debian package. Its dependencies come from the binary (dpkg-shlibdeps);
# the menu and icon caches are refreshed by the triggers of desktop-file-utils
# and the icon theme, so the package has no scripts of its own.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tnw-zun-desktop)
set(CPACK_PACKAGE_VENDOR "Tarnwell Data")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tarnwell Data Zun desktop shell")
set(CPACK_PACKAGE_DESCRIPTION "The Lumeno web service in a window of its own, with its links,
notifications, and a tray icon that shows the unread count.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${zun_package_maintainer}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
