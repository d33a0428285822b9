# The configure step's check of the compiled-in origins, run in script mode:
#   cmake -P tests/cmake/https_origin_test.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ZunOrigin.cmake)

set(accepted
    "https://app.lumeno.example"
    "https://lumeno.example"
    "https://localhost:47443"
    "https://127.0.0.1:47443"
    "https://app.lumeno.example."
    "https://xn--bcher-kva.example"
    "https://a_b.example:8443"
    "https://host:0"
    "https://host:65535")
set(refused
    "https://app.lumeno.example/"
    "https://app.lumeno.example/desktop"
    "https://App.Lumeno.example"
    "https://app.lumeno.example:443"
    "http://app.lumeno.example"
    "HTTPS://app.lumeno.example"
    "app.lumeno.example"
    "https://"
    "https://:47443"
    "https://localhost:"
    "https://localhost:047443"
    "https://localhost:65536"
    "https://user@app.lumeno.example"
    "https://app.lumeno.example?x=1"
    "https://app.lumeno.example#top"
    "https://app.lumeno.example "
    " https://app.lumeno.example"
    "https://bücher.example"
    "https://app..example"
    "https://127.0.0.01"
    "https://256.0.0.1"
    "https://1.2.3"
    "https://app.123"
    "https://app.0x1f"
    "https://[::1]:47443")

set(failures "")
foreach(origin IN LISTS accepted)
  zun_https_origin_problem("${origin}" problem)
  if(problem)
    string(APPEND failures "\n  refused \"${origin}\": ${problem}")
  endif()
endforeach()
foreach(origin IN LISTS refused)
  zun_https_origin_problem("${origin}" problem)
  if(NOT problem)
    string(APPEND failures "\n  accepted \"${origin}\"")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "https origin check:${failures}")
endif()
