# The packages people install: a Debian package (CPack) on Linux, an NSIS installer on Windows.
set(KAVRI_PACKAGE_MAINTAINER "Pellora Tech <support@pellora.com>" CACHE STRING
    "Maintainer of the Debian package, name and mail address")

if(NOT WIN32)
  # Debian wants the copyright notice and a changelog, compressed at maximum and without a time stamp,
  # in the package's documentation folder.
  set(doc_dir ${CMAKE_BINARY_DIR}/packaging/doc)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/linux/copyright.in ${doc_dir}/copyright @ONLY)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/linux/changelog.in ${doc_dir}/changelog @ONLY)
  add_custom_command(OUTPUT ${doc_dir}/changelog.gz
                     COMMAND gzip -9 -n -f -k ${doc_dir}/changelog
                     DEPENDS ${doc_dir}/changelog
                     COMMENT "Compressing the package's changelog")
  add_custom_target(kavri_package_doc ALL DEPENDS ${doc_dir}/changelog.gz)
  install(FILES ${doc_dir}/copyright ${doc_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kavri)

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME kavri)
  set(CPACK_PACKAGE_VENDOR "Pellora Tech")
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client of the Kavri bookkeeping service")
  string(CONCAT CPACK_PACKAGE_DESCRIPTION
         "Kavri opens the Kavri bookkeeping service in a window of its own.\n"
         "It checks that the service can be reached, shows a notice while the\n"
         "computer is offline and opens the service as soon as it answers.\n"
         "Links that lead away from the service open in the system's browser.")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KAVRI_PACKAGE_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION misc)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Spelling in the pages' fields needs a dictionary on the machine (the engine never asks a server);
  # the desktop's usual ones serve, for whichever languages the user has.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "hunspell-en-us | hunspell-dictionary")
  include(CPack)
else()
  # Fetched by the installer when no WebView2 runtime is installed: Microsoft's evergreen bootstrapper.
  set(KAVRI_WEBVIEW2_BOOTSTRAPPER_URL "https://go.microsoft.com/fwlink/p/?LinkId=2124703" CACHE STRING
      "Address from which the installer downloads the WebView2 runtime's bootstrapper")
  find_program(KAVRI_MAKENSIS makensis REQUIRED)

  # The installer takes what `cmake --install` stages, file by file, so that its uninstaller can
  # remove exactly those files.
  set(installer_dir ${CMAKE_BINARY_DIR}/installer)
  set(KAVRI_INSTALLER ${CMAKE_BINARY_DIR}/Kavri-${PROJECT_VERSION}-setup.exe)
  set(KAVRI_INSTALLER_FILES ${installer_dir}/files.nsh)
  set(KAVRI_INSTALLER_ICON ${PROJECT_SOURCE_DIR}/app/icons/icon.ico)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/settings.nsh.in ${installer_dir}/settings.nsh @ONLY)
  add_custom_command(
    OUTPUT ${KAVRI_INSTALLER}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${installer_dir}/stage
    COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${installer_dir}/stage
    COMMAND ${CMAKE_COMMAND} -DSTAGE=${installer_dir}/stage -DOUT=${KAVRI_INSTALLER_FILES}
            -P ${CMAKE_CURRENT_LIST_DIR}/windows/files.cmake
    COMMAND ${KAVRI_MAKENSIS} -V2 -DSETTINGS=${installer_dir}/settings.nsh
            ${CMAKE_CURRENT_LIST_DIR}/windows/kavri.nsi
    DEPENDS kavri ${KAVRI_WEBVIEW2_LOADER} ${KAVRI_INSTALLER_ICON} ${installer_dir}/settings.nsh
            ${CMAKE_CURRENT_LIST_DIR}/windows/kavri.nsi ${CMAKE_CURRENT_LIST_DIR}/windows/files.cmake
    COMMENT "Making the Windows installer"
    VERBATIM)
  add_custom_target(installer ALL DEPENDS ${KAVRI_INSTALLER})
endif()
