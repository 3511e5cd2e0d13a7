# libbrotli for the Windows build: Debian's source package, fetched with apt-get source (scripts/setup.sh
# adds the deb-src entry) and cross-compiled with our toolchain while the build is configured, so the
# decoder links statically like everything else. A libbrotlidec.pc of our own then stands where
# pkg-config looks in this build, and only there: the host's Linux libraries are never picked up.
set(brotli_root ${CMAKE_BINARY_DIR}/_deps/brotli)
set(brotli_build ${brotli_root}/build)
set(brotli_pc_dir ${brotli_root}/pkgconfig)

function(kavri_brotli_step what)
  execute_process(${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "libbrotli for Windows: ${what} failed:\n${out}")
  endif()
endfunction()

if(NOT EXISTS ${brotli_pc_dir}/libbrotlidec.pc)
  file(GLOB brotli_source LIST_DIRECTORIES true ${brotli_root}/brotli-*)
  if(NOT brotli_source)
    message(STATUS "Fetching Debian's brotli source package")
    file(MAKE_DIRECTORY ${brotli_root})
    kavri_brotli_step("apt-get source brotli (run scripts/setup.sh first)"
                      COMMAND apt-get source -qq brotli WORKING_DIRECTORY ${brotli_root})
    file(GLOB brotli_source LIST_DIRECTORIES true ${brotli_root}/brotli-*)
  endif()
  list(FILTER brotli_source INCLUDE REGEX "/brotli-[0-9.]+$")
  message(STATUS "Cross-compiling libbrotli from ${brotli_source}")
  kavri_brotli_step("configure"
    COMMAND ${CMAKE_COMMAND} -S ${brotli_source} -B ${brotli_build} -G Ninja
            -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE} -DCMAKE_BUILD_TYPE=Release
            -DBROTLI_BUNDLED_MODE=ON -DBROTLI_DISABLE_TESTS=ON)
  kavri_brotli_step("build"
    COMMAND ${CMAKE_COMMAND} --build ${brotli_build} --target brotlidec-static brotlicommon-static)
  file(WRITE ${brotli_pc_dir}/libbrotlidec.pc
       "Name: libbrotlidec\n"
       "Description: Brotli decoder, cross-built statically\n"
       "Version: 1\n"
       "Cflags: -I${brotli_source}/c/include\n"
       "Libs: -L${brotli_build} -lbrotlidec-static -lbrotlicommon-static\n")
endif()
set(ENV{PKG_CONFIG_LIBDIR} ${brotli_pc_dir})
# A root of its own, so that pkg-config's library folder is searched as it stands.
list(APPEND CMAKE_FIND_ROOT_PATH ${brotli_root})
