# The Windows executable's resources (packaging/windows): the resource script
# is written with the project's version, and compiled here with the mingw-w64
# resource compiler when it is installed (scripts/setup installs it), so that
# tests/packaging can check the compiled result. A Windows build would add the
# written script to the program's sources.
set(ZUN_WINDOWS_RC ${CMAKE_BINARY_DIR}/windows/tnw-zun-desktop.rc)
set(ZUN_WINDOWS_RES ${CMAKE_BINARY_DIR}/windows/tnw-zun-desktop.res)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/tnw-zun-desktop.rc.in ${ZUN_WINDOWS_RC} @ONLY)

find_program(ZUN_WINDRES x86_64-w64-mingw32-windres)
if(ZUN_WINDRES)
  # The compiler's own preprocessor would be mingw-w64 gcc; the script needs
  # nothing that the host's C preprocessor does not do.
  add_custom_command(
    OUTPUT ${ZUN_WINDOWS_RES}
    COMMAND ${ZUN_WINDRES} --preprocessor=${CMAKE_C_COMPILER} --preprocessor-arg=-E --preprocessor-arg=-xc
            --preprocessor-arg=-DRC_INVOKED
            -I ${PROJECT_SOURCE_DIR}/icons -I ${PROJECT_SOURCE_DIR}/packaging/windows
            --input ${ZUN_WINDOWS_RC} --output-format res --output ${ZUN_WINDOWS_RES}
    DEPENDS ${ZUN_WINDOWS_RC} ${PROJECT_SOURCE_DIR}/icons/icon.ico
            ${PROJECT_SOURCE_DIR}/packaging/windows/tnw-zun-desktop.manifest
    COMMENT "Compiling the Windows resources"
    VERBATIM)
  add_custom_target(windows_resources ALL DEPENDS ${ZUN_WINDOWS_RES})
else()
  message(STATUS "x86_64-w64-mingw32-windres not found: the Windows resources are not compiled")
endif()
