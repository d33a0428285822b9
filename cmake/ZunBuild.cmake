# Flags for our own code only; third-party targets keep theirs.
add_library(zun_warnings INTERFACE)
target_compile_options(zun_warnings INTERFACE -Wall -Wextra -Wpedantic -Werror)

# The program's own code is glue between GTK, WebKit and the page: its pages
# are resident in every run, and it is never what a user waits for (a bridge
# call spends a few microseconds in it, of a few hundred). So optimized builds
# compile it for size, a third smaller and some 0.5 MiB fewer resident pages.
# The URL parser, small and on every navigation's path, keeps the build's level.
add_library(zun_compact INTERFACE)
target_compile_options(zun_compact INTERFACE $<$<CONFIG:Release,RelWithDebInfo>:-Os>)
# Optimized builds are also optimized at link time, where what no caller
# reaches goes: the program's text is a further third smaller (0.95 MB to
# 0.65 MB). Where the toolchain cannot (clang without its linker plugin), not.
include(CheckIPOSupported)
check_ipo_supported(RESULT zun_link_time_optimization LANGUAGES C CXX)
if(zun_link_time_optimization)
  set(CMAKE_INTERPROCEDURAL_OPTIMIZATION_RELEASE ON)
  set(CMAKE_INTERPROCEDURAL_OPTIMIZATION_RELWITHDEBINFO ON)
endif()

if(ZUN_SANITIZE AND ZUN_SANITIZE_THREAD)
  message(FATAL_ERROR "ThreadSanitizer cannot run beside AddressSanitizer: set ZUN_SANITIZE or ZUN_SANITIZE_THREAD")
endif()
if(ZUN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()
if(ZUN_SANITIZE_THREAD)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# zun_embed_files(TARGET NAME SYMBOL FILES...)
# Compiles each file into the program as a constexpr byte array, so that pages,
# scripts and images are kept in their own files and never as escaped C++ strings.
# The generated header "<SYMBOL>.h" declares `zun::embedded::<SYMBOL>` as a
# std::array of EmbeddedFile {name, bytes}; names are the paths relative to BASE.
function(zun_embed_files target symbol base)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/embedded)
  set(header ${out_dir}/${symbol}.h)
  set(inputs ${ARGN})
  add_custom_command(
    OUTPUT ${header}
    COMMAND ${CMAKE_COMMAND} -DOUT=${header} -DSYMBOL=${symbol} -DBASE=${base}
            "-DFILES=${inputs}" -P ${PROJECT_SOURCE_DIR}/cmake/EmbedFiles.cmake
    DEPENDS ${inputs} ${PROJECT_SOURCE_DIR}/cmake/EmbedFiles.cmake
    COMMENT "Embedding ${symbol}"
    VERBATIM)
  target_sources(${target} PRIVATE ${header})
  target_include_directories(${target} PUBLIC ${out_dir})
endfunction()
