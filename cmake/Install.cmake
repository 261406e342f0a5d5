# Installing the program like a desktop program, and the Debian package.
#
#   <prefix>/bin/KldZurez                          the program (app/CMakeLists.txt)
#   <prefix>/share/kld-zurez/dats/talente.txt      the talent list
#   <prefix>/share/kld-zurez/Update V 1.26.txt     the help text
#   <prefix>/share/applications/kld-zurez.desktop  the menu entry
#   <prefix>/share/icons/hicolor/32x32/apps/kld-zurez.png
#
# The program reads both data files relative to the folder it is started in, so
# the menu entry starts it in the data folder (the Path= key).
include(GNUInstallDirs)

set(KLD_DATA_SUBDIR ${CMAKE_INSTALL_DATADIR}/kld-zurez)

install(FILES ${PROJECT_SOURCE_DIR}/data/dats/talente.txt DESTINATION ${KLD_DATA_SUBDIR}/dats)
install(FILES "${PROJECT_SOURCE_DIR}/data/Update V 1.26.txt" DESTINATION ${KLD_DATA_SUBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/icon.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps RENAME kld-zurez.png)

# The menu entry names full paths. They are filled in when installing, not when
# configuring, so that "cmake --install --prefix" and the package (which installs
# into /usr) get the folders they really install into.
set(KLD_DESKTOP_IN ${CMAKE_CURRENT_LIST_DIR}/kld-zurez.desktop.in)
set(KLD_DESKTOP_OUT ${CMAKE_CURRENT_BINARY_DIR}/kld-zurez.desktop)
install(CODE "
  set(KLD_INSTALL_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  set(KLD_INSTALL_DATADIR \"\${CMAKE_INSTALL_PREFIX}/${KLD_DATA_SUBDIR}\")
  configure_file(\"${KLD_DESKTOP_IN}\" \"${KLD_DESKTOP_OUT}\" @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\"
       TYPE FILE FILES \"${KLD_DESKTOP_OUT}\")
")

# cpack -G DEB
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kld-zurez)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kld-Zurez-Entwickler")
set(CPACK_PACKAGE_CONTACT "Kld-Zurez-Entwickler <kld-zurez@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Heldenwerte für das Rollenspiel Kelderon")
set(CPACK_PACKAGE_DESCRIPTION
    "Das Vuravurivuvuv würfelt die Werte eines Helden für das Rollenspiel Kelderon aus, \
berechnet die abgeleiteten Werte, hält die Talentwerte fest und speichert Helden.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Kld-Zurez-Entwickler <kld-zurez@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.example.org/kld-zurez")
# The window font's metric-compatible stand-in where "MS Sans Serif" is missing;
# the fixed texts of the windows are laid out for its widths.
set(KLD_DEB_DEPENDS "fonts-liberation")
find_program(KLD_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(KLD_DPKG_SHLIBDEPS)
  # dpkg-shlibdeps adds the libraries the programs really link.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${KLD_DEB_DEPENDS}")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "${KLD_DEB_DEPENDS}, libqt6widgets6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6core6 (>= 6.4), libjpeg62-turbo (>= 1:2.1), libstdc++6, libc6")
endif()
include(CPack)
