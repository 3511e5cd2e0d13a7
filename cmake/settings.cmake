# Build-time settings: checked here, compiled in through build_settings.h.
set(KAVRI_ASSET_SCHEME "kavri" CACHE STRING "URL scheme of the built-in assets; the local asset host is <scheme>.localhost")
set(KAVRI_SERVICE_HOST "books.kavri.app" CACHE STRING "Host of the hosted service")
set(KAVRI_GATEWAY_DOMAIN_A "stripe.com" CACHE STRING "Payment gateway domain A (allowed with its subdomains)")
set(KAVRI_GATEWAY_DOMAIN_B "paypal.com" CACHE STRING "Payment gateway domain B (allowed with its subdomains)")
set(KAVRI_COPYRIGHT "Copyright (c) Pellora Tech" CACHE STRING "LegalCopyright of the executable's version record")

# The navigation decision compares hosts byte for byte with what the URL parser serialises, so every host
# setting must already be in that form: lower-case ASCII labels of letters, digits and hyphens, no
# trailing dot, and a last label that the parser would not read as an IPv4 number.
function(kavri_check_host name)
  set(value "${${name}}")
  set(label "[a-z0-9]([a-z0-9-]*[a-z0-9])?")
  if(NOT value MATCHES "^${label}(\\.${label})*$")
    message(FATAL_ERROR "${name} is \"${value}\": it must be a host in the URL parser's form "
                        "(lower-case ASCII letters, digits, hyphens and dots; internationalised names in "
                        "their xn-- form; no trailing dot)")
  endif()
  string(REGEX MATCH "[^.]+$" last "${value}")
  if(last MATCHES "^[0-9]+$" OR last MATCHES "^0[xX][0-9a-fA-F]*$")
    message(FATAL_ERROR "${name} is \"${value}\": its last label is a number, so the URL parser would "
                        "read it as an IPv4 address")
  endif()
endfunction()

if(NOT KAVRI_ASSET_SCHEME MATCHES "^[a-z][a-z0-9+.-]*$")
  message(FATAL_ERROR "KAVRI_ASSET_SCHEME is \"${KAVRI_ASSET_SCHEME}\": it must be a lower-case URL scheme")
endif()
foreach(special http https ws wss ftp file data blob about javascript)
  if(KAVRI_ASSET_SCHEME STREQUAL special)
    message(FATAL_ERROR "KAVRI_ASSET_SCHEME must not be the web scheme \"${special}\"")
  endif()
endforeach()
set(KAVRI_ASSET_HOST "${KAVRI_ASSET_SCHEME}.localhost")
foreach(setting KAVRI_ASSET_HOST KAVRI_SERVICE_HOST KAVRI_GATEWAY_DOMAIN_A KAVRI_GATEWAY_DOMAIN_B)
  kavri_check_host(${setting})
endforeach()
set(KAVRI_SERVICE_ORIGIN "https://${KAVRI_SERVICE_HOST}")
# Where each engine serves the built-in files: WebView2 intercepts requests to a host of the http scheme;
# WebKitGTK serves a scheme of its own.
if(KAVRI_SHELL STREQUAL "win32")
  set(KAVRI_ASSET_ORIGIN "http://${KAVRI_ASSET_HOST}")
else()
  set(KAVRI_ASSET_ORIGIN "${KAVRI_ASSET_SCHEME}://localhost")
endif()

set(KAVRI_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in ${KAVRI_GENERATED_DIR}/build_settings.h @ONLY)
add_library(kavri_settings INTERFACE)
target_include_directories(kavri_settings INTERFACE ${KAVRI_GENERATED_DIR})
