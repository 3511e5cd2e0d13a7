# What `cmake --install` puts on the machine.
include(GNUInstallDirs)

set(KAVRI_APP_ID "com.pellora.kavri")

if(NOT WIN32)
  install(TARGETS kavri RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The page guard, which the program looks for in ../lib/kavri from its own folder.
  install(TARGETS kavri_page_guard LIBRARY DESTINATION lib/kavri)
  # A Linux desktop finds the program through its desktop entry, its icon in the hicolor theme (under
  # the application id, which is also the window's icon name) and its AppStream metadata.
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/linux/${KAVRI_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/linux/${KAVRI_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  foreach(icon "32x32.png:32x32" "128x128.png:128x128" "128x128@2x.png:256x256")
    string(REPLACE ":" ";" icon "${icon}")
    list(GET icon 0 source)
    list(GET icon 1 size)
    install(FILES ${PROJECT_SOURCE_DIR}/app/icons/${source}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps
            RENAME ${KAVRI_APP_ID}.png)
  endforeach()
else()
  # One folder: the program and the web engine's loader, which it loads from beside itself.
  install(TARGETS kavri RUNTIME DESTINATION .)
  install(FILES ${KAVRI_WEBVIEW2_LOADER} DESTINATION .)
endif()
