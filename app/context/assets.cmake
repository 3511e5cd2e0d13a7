# The built-in files: every file under a front-end folder, Brotli-compressed when the program is built
# and compiled into the program image as an AssetStore table.
#
# Launcher pages (src/*.html): write the service origin as @KAVRI_SERVICE_ORIGIN@. Before compressing,
# the build replaces that text, and nothing else, in every .html file with the KAVRI_SERVICE_ORIGIN
# setting, so the origin is typed once. Every other file is stored byte for byte.
#
# Only the host's `brotli` command and cmake -P run here, never a program of ours, so the Windows cross
# build makes the same table.

find_package(PkgConfig REQUIRED)
pkg_check_modules(BROTLIDEC REQUIRED IMPORTED_TARGET libbrotlidec)
find_program(KAVRI_BROTLI brotli REQUIRED)

add_library(kavri_assetstore STATIC ${CMAKE_CURRENT_LIST_DIR}/asset_store.cpp)
target_include_directories(kavri_assetstore PUBLIC ${PROJECT_SOURCE_DIR}/app)
target_link_libraries(kavri_assetstore PRIVATE kavri_defaults PkgConfig::BROTLIDEC)

# kavri_add_asset_library(<target> SOURCE_DIR <dir> NAMESPACE <ns> FUNCTION <name>) builds a library that
# defines `AssetStore <ns>::<name>()` returning the table of every file under <dir>, keyed "/" + the
# file's path relative to <dir>.
function(kavri_add_asset_library target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SOURCE_DIR;NAMESPACE;FUNCTION" "")
  set(scripts "${CMAKE_CURRENT_FUNCTION_LIST_DIR}")
  file(GLOB_RECURSE files CONFIGURE_DEPENDS LIST_DIRECTORIES false "${arg_SOURCE_DIR}/*")
  list(SORT files)
  set(work "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  set(manifest "")
  set(compressed "")
  foreach(file IN LISTS files)
    file(RELATIVE_PATH relative "${arg_SOURCE_DIR}" "${file}")
    set(input "${file}")
    if(relative MATCHES "\\.html$")
      set(input "${work}/pages/${relative}")
      add_custom_command(
        OUTPUT "${input}"
        COMMAND ${CMAKE_COMMAND} "-DINPUT=${file}" "-DOUTPUT=${input}" "-DORIGIN=${KAVRI_SERVICE_ORIGIN}"
                -P ${scripts}/substitute_origin.cmake
        DEPENDS "${file}" ${scripts}/substitute_origin.cmake
        COMMENT "Putting the service origin into ${relative}"
        VERBATIM)
    endif()
    set(output "${work}/brotli/${relative}.br")
    get_filename_component(output_dir "${output}" DIRECTORY)
    add_custom_command(
      OUTPUT "${output}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${output_dir}"
      COMMAND ${KAVRI_BROTLI} -q 11 -w 22 -n -f -o "${output}" -- "${input}"
      DEPENDS "${input}"
      COMMENT "Compressing ${relative}"
      VERBATIM)
    string(APPEND manifest "/${relative}\t${output}\n")
    list(APPEND compressed "${output}")
  endforeach()

  # Rewritten only when the file list changes, so an unchanged tree rebuilds nothing.
  set(manifest_file "${work}/manifest.txt")
  set(old_manifest "")
  if(EXISTS "${manifest_file}")
    file(READ "${manifest_file}" old_manifest)
  endif()
  if(NOT old_manifest STREQUAL manifest)
    file(WRITE "${manifest_file}" "${manifest}")
  endif()

  set(source "${work}/assets.cpp")
  add_custom_command(
    OUTPUT "${source}"
    COMMAND ${CMAKE_COMMAND} "-DMANIFEST=${manifest_file}" "-DOUTPUT=${source}" "-DNAMESPACE=${arg_NAMESPACE}"
            "-DFUNCTION=${arg_FUNCTION}" -P ${scripts}/embed_assets.cmake
    DEPENDS "${manifest_file}" ${compressed} ${scripts}/embed_assets.cmake
    COMMENT "Embedding the assets of ${target}"
    VERBATIM)
  add_library(${target} STATIC "${source}")
  target_link_libraries(${target} PUBLIC kavri_assetstore PRIVATE kavri_defaults)
  # Where the compressed streams are, for the tests that read what the build made.
  set_target_properties(${target} PROPERTIES KAVRI_STREAMS "${work}/brotli")
endfunction()

kavri_add_asset_library(kavri_builtin_assets SOURCE_DIR ${PROJECT_SOURCE_DIR}/src NAMESPACE kavri
                        FUNCTION AssetStore::builtin)
