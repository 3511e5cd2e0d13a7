# nlohmann-json for the Windows build: Debian's header-only package, the same one the Linux build uses.
# Its headers sit in the host's include folder, which the cross compiler must never search as a whole
# (the host's C library would shadow MinGW-w64's), so this build's include path gets a folder of its own
# that holds a link to the library's folder alone.
find_package(nlohmann_json 3.11 REQUIRED CONFIG NO_CMAKE_FIND_ROOT_PATH)
get_target_property(json_host_include nlohmann_json::nlohmann_json INTERFACE_INCLUDE_DIRECTORIES)
list(GET json_host_include 0 json_host_include)
set(json_include ${CMAKE_BINARY_DIR}/_deps/nlohmann_json/include)
if(NOT EXISTS ${json_include}/nlohmann/json.hpp)
  file(MAKE_DIRECTORY ${json_include})
  file(CREATE_LINK ${json_host_include}/nlohmann ${json_include}/nlohmann SYMBOLIC)
endif()
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${json_include})
