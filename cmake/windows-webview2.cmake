# The WebView2 SDK for the Windows build: NuGet's Microsoft.Web.WebView2 at a pinned version, restored with
# dotnet into this build's folder while the build is configured. Its headers are used as they are; what
# MinGW-w64 lacks for them is mended in app/shell/win32/mingw/ and in a generated header of __uuidof
# declarations. Its static loader library is MSVC-only, so the program loads WebView2Loader.dll at run
# time from beside the executable, where the build copies it.
set(KAVRI_WEBVIEW2_VERSION 1.0.4314.35)
set(webview2_root ${CMAKE_BINARY_DIR}/_deps/webview2)
set(webview2_package ${webview2_root}/packages/microsoft.web.webview2/${KAVRI_WEBVIEW2_VERSION})

if(NOT EXISTS ${webview2_package}/build/native/include/WebView2.h)
  find_program(KAVRI_DOTNET dotnet REQUIRED)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/webview2/webview2.csproj ${webview2_root}/webview2.csproj @ONLY)
  message(STATUS "Restoring Microsoft.Web.WebView2 ${KAVRI_WEBVIEW2_VERSION}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1
            DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1
            ${KAVRI_DOTNET} restore ${webview2_root}/webview2.csproj -p:RestorePackagesPath=${webview2_root}/packages
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0 OR NOT EXISTS ${webview2_package}/build/native/include/WebView2.h)
    message(FATAL_ERROR "Restoring the WebView2 SDK failed:\n${out}")
  endif()
endif()

# webview2_sdk.h: WebView2.h with __uuidof of every interface, read from its MIDL_INTERFACE declarations
# (GCC's __uuidof needs a declaration per type, which MSVC takes from the attribute that MinGW's headers
# drop), and the runtime version the SDK targets, which the environment options must report and which
# the SDK states only in its WRL-based options header.
# A folder per SDK version, so that a build moved to another pin makes the header again.
set(webview2_include ${webview2_root}/include-${KAVRI_WEBVIEW2_VERSION})
set(webview2_uuids ${webview2_include}/webview2_sdk.h)
if(NOT EXISTS ${webview2_uuids})
  file(READ ${webview2_package}/build/native/include/WebView2.h header)
  string(REGEX MATCHALL "MIDL_INTERFACE\\(\"[-0-9a-fA-F]+\"\\)[ \t\r\n]+[A-Za-z0-9_]+" declarations "${header}")
  set(text "// Generated from the WebView2 SDK's WebView2.h by cmake/windows-webview2.cmake.\n#pragma once\n\n")
  string(APPEND text "#include <WebView2.h>\n\n")
  foreach(declaration IN LISTS declarations)
    string(REGEX MATCH "\"([-0-9a-fA-F]+)\"\\)[ \t\r\n]+([A-Za-z0-9_]+)$" _ "${declaration}")
    set(guid "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")
    set(fields "")
    # 8-4-4-4-12 hex digits: a long, two shorts and eight bytes.
    foreach(at_length 0:8 9:4 14:4 19:2 21:2 24:2 26:2 28:2 30:2 32:2 34:2)
      string(REPLACE ":" ";" at_length "${at_length}")
      list(GET at_length 0 at)
      list(GET at_length 1 length)
      string(SUBSTRING "${guid}" ${at} ${length} field)
      string(APPEND fields ", 0x${field}")
    endforeach()
    string(APPEND text "__CRT_UUID_DECL(${name}${fields})\n")
  endforeach()
  file(STRINGS ${webview2_package}/build/native/include/WebView2EnvironmentOptions.h target
       REGEX "^#define CORE_WEBVIEW_TARGET_PRODUCT_VERSION ")
  string(REPLACE "CORE_WEBVIEW_TARGET_PRODUCT_VERSION" "KAVRI_WEBVIEW2_TARGET_VERSION" target "${target}")
  string(APPEND text "\n${target}\n")
  file(WRITE ${webview2_uuids} "${text}")
endif()

add_library(kavri_webview2 INTERFACE)
target_include_directories(kavri_webview2 SYSTEM INTERFACE ${PROJECT_SOURCE_DIR}/app/shell/win32/mingw
                                                           ${webview2_package}/build/native/include
                                                           ${webview2_include})
set(KAVRI_WEBVIEW2_HEADER ${webview2_package}/build/native/include/WebView2.h)
set(KAVRI_WEBVIEW2_LOADER ${webview2_package}/runtimes/win-x64/native/WebView2Loader.dll)
