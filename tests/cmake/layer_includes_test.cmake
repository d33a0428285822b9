# Every library of src/ includes only its own layer and the layers below it:
#   shell -> desktop -> config -> host facilities -> host core -> url
# and a host backend only the host core. Run in CMake's script mode; the
# program's entries (src/*.cpp) link everything and are not checked.
get_filename_component(src "${CMAKE_CURRENT_LIST_DIR}/../../src" ABSOLUTE)

# folder|the include prefixes its files may use
set(layers
  "url|url/"
  "host/core|url/,host/core/"
  "host/facilities|url/,host/core/,host/facilities/"
  "host/backends/gtk|url/,host/core/,host/backends/gtk/"
  "host/backends/testing|url/,host/core/,host/backends/testing/"
  "config|url/,host/core/,host/facilities/,config/"
  "desktop|url/,host/core/,host/facilities/,config/,desktop/"
  "shell|url/,host/core/,host/facilities/,config/,desktop/,shell/")

set(wrong "")
foreach(layer IN LISTS layers)
  string(REPLACE "|" ";" parts "${layer}")
  list(GET parts 0 folder)
  list(GET parts 1 allowed)
  string(REPLACE "," ";" allowed "${allowed}")
  file(GLOB_RECURSE files "${src}/${folder}/*.h" "${src}/${folder}/*.cpp")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" includes REGEX "^#include \"[^\"]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
      set(ok FALSE)
      foreach(prefix IN LISTS allowed)
        string(FIND "${included}" "${prefix}" at)
        if(at EQUAL 0)
          set(ok TRUE)
        endif()
      endforeach()
      if(NOT ok)
        file(RELATIVE_PATH shown "${src}" "${file}")
        string(APPEND wrong "\n  src/${shown} includes ${included}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(wrong)
  message(FATAL_ERROR "includes that point up or across a layer:${wrong}")
endif()
