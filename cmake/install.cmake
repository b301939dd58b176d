# What `cmake --install` and the Debian package put in place:
#   bin/tevra             link to the program in its folder
#   bin/tevra-search      the search engine on the command line
#   lib/tevra/            the program beside its sample collection and shipped settings, read-only;
#                         settings then go to the user's configuration folder; its translations
#                         in lib/tevra/translations/
#   share/applications, share/icons/hicolor, share/metainfo   desktop integration
include(GNUInstallDirs)
set(TEVRA_PROGRAM_DIR lib/tevra)

install(TARGETS tevra RUNTIME DESTINATION ${TEVRA_PROGRAM_DIR})
install(TARGETS tevra-search RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TEVRA_QM_FILES)
  install(FILES ${TEVRA_QM_FILES} DESTINATION ${TEVRA_PROGRAM_DIR}/translations)
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/sample/ DESTINATION ${TEVRA_PROGRAM_DIR}
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
  DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                        WORLD_READ WORLD_EXECUTE
  PATTERN make_images.sh EXCLUDE
  # Document links start ".exe" programs directly.
  PATTERN "*.exe" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                              WORLD_READ WORLD_EXECUTE)
install(CODE "
  set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${bin}\")
  file(CREATE_LINK ../${TEVRA_PROGRAM_DIR}/tevra \"\${bin}/tevra\" SYMBOLIC)
  message(STATUS \"Installing: \${bin}/tevra -> ../${TEVRA_PROGRAM_DIR}/tevra\")
")

install(FILES ${PROJECT_SOURCE_DIR}/data/tevra.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/tevra.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/data/icons/tevra-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME tevra.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/data/icons/tevra.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# cpack -G DEB
set(CPACK_PACKAGE_NAME tevra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Search a collection of HTML documents and read what it finds")
set(CPACK_PACKAGE_DESCRIPTION
  "TEVRA searches a tree of HTML documents kept on disk for keywords, writes a results page\nwith titles, summaries and links and shows it in its own browser.")
set(CPACK_PACKAGE_CONTACT "TEVRA maintainers <tevra@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
