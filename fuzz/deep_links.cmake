# The deep-link intake fuzzer: link texts and event payloads through the real
# dispatch on the test backend. The intake, the link rules and the URL library
# are compiled into the target so that libFuzzer sees their coverage; their
# definitions take the place of the libraries' copies at link time.
file(GLOB zun_deep_links_fuzz_url_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/url/*.cpp)
add_executable(deep_links_fuzz ${CMAKE_CURRENT_LIST_DIR}/deep_links_fuzz.cpp
               ${PROJECT_SOURCE_DIR}/src/shell/deep_links.cpp
               ${PROJECT_SOURCE_DIR}/src/desktop/deep_link_targets.cpp
               ${zun_deep_links_fuzz_url_sources})
target_include_directories(deep_links_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_options(deep_links_fuzz PRIVATE ${ZUN_FUZZ_FLAGS})
target_link_options(deep_links_fuzz PRIVATE ${ZUN_FUZZ_FLAGS})
target_link_libraries(deep_links_fuzz PRIVATE zun_config zun_host_testing zun_host PkgConfig::FUZZ_ICU zun_warnings)

if(ZUN_BUILD_TESTS)
  # A bounded run in CI; new corpus entries go to the build folder.
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/deep_links_corpus)
  add_test(NAME deep_links_fuzz
    COMMAND deep_links_fuzz -max_total_time=30 -timeout=10 -dict=${CMAKE_CURRENT_SOURCE_DIR}/deep_links.dict
            ${CMAKE_CURRENT_BINARY_DIR}/deep_links_corpus ${CMAKE_CURRENT_SOURCE_DIR}/deep_links_seeds)
  set_tests_properties(deep_links_fuzz PROPERTIES LABELS fuzz TIMEOUT 120)
endif()
