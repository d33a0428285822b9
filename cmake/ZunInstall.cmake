# cmake --install: the program, its icons in the hicolor theme and its desktop
# entry (application menu and link schemes); CPack makes a Debian package and,
# where rpmbuild is found, an RPM of the same files. Included from the
# top-level CMakeLists.txt with the GTK build.
include(GNUInstallDirs)

# The desktop entry's id, icon name and window class: the application identifier.
set(zun_desktop_id com.tarnwelldata.zun)

install(TARGETS tnw-zun-desktop RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The message catalogs (cmake/ZunTranslations.cmake): share/locale/LANG/LC_MESSAGES.
install(DIRECTORY $<TARGET_FILE_DIR:tnw-zun-desktop>/locale/ DESTINATION ${CMAKE_INSTALL_LOCALEDIR})

# Every size of the icon theme, drawn by the icon script that made icons/.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(zun_icon_folder ${CMAKE_CURRENT_BINARY_DIR}/packaging/icons)
set(zun_icon_sizes 16 24 32 48 64 128 256)
set(zun_icons)
foreach(size IN LISTS zun_icon_sizes)
  list(APPEND zun_icons ${zun_icon_folder}/${size}x${size}.png)
endforeach()
add_custom_command(OUTPUT ${zun_icons}
                   COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/make_icons.py --hicolor ${zun_icon_folder}
                   DEPENDS ${PROJECT_SOURCE_DIR}/scripts/make_icons.py)
add_custom_target(zun_icons ALL DEPENDS ${zun_icons})
foreach(size IN LISTS zun_icon_sizes)
  install(FILES ${zun_icon_folder}/${size}x${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${zun_desktop_id}.png)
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
# The build's date (or SOURCE_DATE_EPOCH) dates the entry, the manual page and
# the copyright.
string(TIMESTAMP zun_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(TIMESTAMP zun_manual_date "%Y-%m-%d" UTC)
string(TIMESTAMP zun_package_year "%Y" UTC)
string(TIMESTAMP zun_rpm_changelog_date "%a %b %d %Y" UTC)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/packaging/rpm-changelog
     "* ${zun_rpm_changelog_date} ${zun_package_maintainer} - ${PROJECT_VERSION}-1\n"
     "- Version ${PROJECT_VERSION} of the Tarnwell Zun desktop shell.\n")
foreach(file IN ITEMS changelog copyright tnw-zun-desktop.1)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/linux/${file}.in ${CMAKE_CURRENT_BINARY_DIR}/packaging/${file} @ONLY)
endforeach()
set(zun_compressed)
foreach(page IN ITEMS ${CMAKE_CURRENT_BINARY_DIR}/packaging/tnw-zun-desktop.1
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

# The packages. Their dependencies come from the binary (dpkg-shlibdeps, and
# rpmbuild's automatic requires), but for libcurl and libsodium, which the
# updater opens only when it needs them and so are named here; the menu and icon caches are refreshed by
# the triggers of desktop-file-utils and the icon theme, so neither package
# has scripts of its own.
set(CPACK_GENERATOR DEB)
find_program(ZUN_RPMBUILD rpmbuild)
if(ZUN_RPMBUILD)
  list(APPEND CPACK_GENERATOR RPM)
endif()
set(CPACK_PACKAGE_NAME tnw-zun-desktop)
set(CPACK_PACKAGE_VENDOR "Tarnwell Data")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tarnwell Data Zun desktop shell")
set(CPACK_PACKAGE_DESCRIPTION "The Lumeno web service in a window of its own, with its links,
notifications, and a tray icon whose tooltip shows the unread count.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${zun_package_maintainer}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4, libsodium23")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_RPM_PACKAGE_SUMMARY "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${zun_package_maintainer}")
set(CPACK_RPM_PACKAGE_LICENSE "LicenseRef-Proprietary")
set(CPACK_RPM_PACKAGE_GROUP "Applications/Internet")
set(CPACK_RPM_PACKAGE_URL "https://lumeno.example/")
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_PACKAGE_AUTOREQPROV ON)
set(CPACK_RPM_PACKAGE_REQUIRES "libcurl.so.4()(64bit), libsodium.so.23()(64bit)")
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_CHANGELOG_FILE ${CMAKE_CURRENT_BINARY_DIR}/packaging/rpm-changelog)
# The system's folders (those of the icon theme, the menu, the manuals)
# belong to their own packages, not to this one.
foreach(size IN LISTS zun_icon_sizes)
  list(APPEND CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
       /usr/share/icons/hicolor/${size}x${size} /usr/share/icons/hicolor/${size}x${size}/apps)
endforeach()
list(APPEND CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION /usr/share/icons /usr/share/icons/hicolor
     /usr/share/man /usr/share/man/man1 /usr/share/doc /usr/share/applications /usr/lib
     /usr/${CMAKE_INSTALL_LOCALEDIR})
# Each catalog is marked with its language, so that a system that keeps only
# some languages installs only theirs.
file(GLOB zun_rpm_catalogs ${PROJECT_SOURCE_DIR}/po/*.po)
foreach(catalog IN LISTS zun_rpm_catalogs)
  get_filename_component(language ${catalog} NAME_WE)
  set(folder /usr/${CMAKE_INSTALL_LOCALEDIR}/${language})
  list(APPEND CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION ${folder} ${folder}/LC_MESSAGES)
  list(APPEND CPACK_RPM_USER_FILELIST "%lang(${language}) ${folder}/LC_MESSAGES/tnw-zun-desktop.mo")
endforeach()
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
