# The compiled-in origins are compared byte for byte with the ASCII
# serialization of a page's origin, so a value in any other form (a trailing
# slash, upper case, a written :443) would match no page and every command
# would be refused without an error anywhere. The configure step refuses such
# values instead.
#
# Accepted: "https://", a host and an optional ":port", where the host is a
# domain name in lower case (an international name in its xn-- form) or an
# IPv4 address in dotted decimal, and the port is a decimal number up to
# 65535 without leading zeros and other than 443, the default. IPv6 hosts are
# not accepted here.

set(zun_https_origin_form
    "\"https://\", the host in lower case (an international name in its xn-- form, or an IPv4 address in \
dotted decimal) and \":port\" only for a port other than 443; no path (not even \"/\"), no user, query or \
fragment. For example: https://app.lumeno.example or https://localhost:47443")

# Sets OUT to the empty text when VALUE is such an origin, else to what is wrong.
function(zun_https_origin_problem value out)
  set(octet "(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])")
  if(NOT value MATCHES "^https://([^:/]*)(:([0-9]+))?$")
    set(${out} "it is not \"https://\" followed by a host and an optional port alone" PARENT_SCOPE)
    return()
  endif()
  set(host "${CMAKE_MATCH_1}")
  set(port "${CMAKE_MATCH_3}")
  if(host MATCHES "^${octet}\\.${octet}\\.${octet}\\.${octet}$")
    # an IPv4 address as the URL parser writes it
  elseif(NOT host MATCHES "^([a-z0-9_-]+\\.)*[a-z0-9_-]+\\.?$")
    set(${out} "its host is no lower-case domain name or IPv4 address" PARENT_SCOPE)
    return()
  else()
    # A host whose last label is a number is read as an IPv4 address.
    string(REGEX REPLACE "\\.$" "" name "${host}")
    string(REGEX MATCH "[^.]+$" last_label "${name}")
    if(last_label MATCHES "^([0-9]+|0x[0-9a-f]*)$")
      set(${out} "its host ends in a number but is no IPv4 address in dotted decimal" PARENT_SCOPE)
      return()
    endif()
  endif()
  if(NOT "${port}" STREQUAL "")
    if(port MATCHES "^0[0-9]" OR port GREATER 65535)
      set(${out} "its port is not written as the URL parser writes it" PARENT_SCOPE)
      return()
    endif()
    if(port EQUAL 443)
      set(${out} "it names https's default port 443, which an origin leaves out" PARENT_SCOPE)
      return()
    endif()
  endif()
  set(${out} "" PARENT_SCOPE)
endfunction()

# Ends the configure step when the cache variable VARIABLE holds no such origin.
function(zun_require_https_origin variable)
  zun_https_origin_problem("${${variable}}" problem)
  if(problem)
    message(FATAL_ERROR "${variable} is \"${${variable}}\": ${problem}. It must be exactly the ASCII "
                        "serialization of an https origin: ${zun_https_origin_form}")
  endif()
endfunction()
