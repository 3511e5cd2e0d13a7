# cmake -DINPUT=<page> -DOUTPUT=<file> -DORIGIN=<origin> -P substitute_origin.cmake
# Copies the page with every @KAVRI_SERVICE_ORIGIN@ replaced by ORIGIN; no other byte is touched.
#
# file(READ) as text would turn CR LF into LF, so the work is done on the bytes in hex, two digits and a
# space each, which keeps every match on a byte boundary.
function(spaced_hex bytes_hex out)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\1 " spaced "${bytes_hex}")
  set(${out} "${spaced}" PARENT_SCOPE)
endfunction()

file(READ "${INPUT}" page_hex HEX)
string(HEX "@KAVRI_SERVICE_ORIGIN@" token_hex)
string(HEX "${ORIGIN}" origin_hex)
spaced_hex("${page_hex}" page)
spaced_hex("${token_hex}" token)
spaced_hex("${origin_hex}" origin)
string(REPLACE "${token}" "${origin}" page "${page}")
if(page MATCHES "(^| )00 ")
  message(FATAL_ERROR "${INPUT} holds a NUL byte, which a page cannot carry")
endif()

string(STRIP "${page}" page)
set(text "")
if(NOT page STREQUAL "")
  string(REPLACE " " ";" bytes "${page}")
  set(codes "")
  foreach(byte IN LISTS bytes)
    math(EXPR code "0x${byte}")
    list(APPEND codes ${code})
  endforeach()
  string(ASCII ${codes} text)
endif()
file(WRITE "${OUTPUT}" "${text}")
