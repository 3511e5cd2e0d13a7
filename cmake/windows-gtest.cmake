# GoogleTest for the Windows build's unit tables: the source that Debian's googletest package installs
# (the Linux build's libgtest-dev comes with it), built here by the cross compiler. Its targets are
# built only for the tables that link them.
find_path(KAVRI_GOOGLETEST_SOURCE NAMES googletest/CMakeLists.txt PATHS /usr/src/googletest NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${KAVRI_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/_deps/googletest EXCLUDE_FROM_ALL SYSTEM)
