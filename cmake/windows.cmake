# What the Windows build needs beyond the cross compiler, made ready while the build is configured.
include(${CMAKE_CURRENT_LIST_DIR}/windows-brotli.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/windows-webview2.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/windows-json.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/windows-gtest.cmake)
