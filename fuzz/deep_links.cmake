# The deep-link intake fuzzer: link texts and event payloads through the real
# dispatch on the test backend. CTest runs it for a bounded time from the seeds.
add_executable(deep_links_fuzz ${CMAKE_CURRENT_LIST_DIR}/deep_links_fuzz.cpp)
target_link_libraries(deep_links_fuzz PRIVATE zun_app zun_host_testing zun_warnings)
target_compile_options(deep_links_fuzz PRIVATE -fsanitize=fuzzer)
target_link_options(deep_links_fuzz PRIVATE -fsanitize=fuzzer)

set(deep_links_found ${CMAKE_CURRENT_BINARY_DIR}/deep_links_corpus)
file(MAKE_DIRECTORY ${deep_links_found})
add_test(NAME deep_links_fuzz
         COMMAND deep_links_fuzz -max_total_time=30 -timeout=10 -rss_limit_mb=2048
                 -dict=${CMAKE_CURRENT_LIST_DIR}/deep_links.dict
                 ${deep_links_found} ${CMAKE_CURRENT_LIST_DIR}/corpus/deep_links)
set_tests_properties(deep_links_fuzz PROPERTIES LABELS fuzz TIMEOUT 180)
