# Installing the program like a desktop program, and the Debian package.
#
#   <prefix>/games/KldZurez, <prefix>/games/kldsheet  the programs (app/, tools/)
#   <prefix>/share/kld-zurez/dats/talente.txt       the talent list
#   <prefix>/share/kld-zurez/Update V 1.26.txt      the help text
#   <prefix>/share/applications/kld-zurez.desktop   the menu entry, opens .kld files
#   <prefix>/share/mime/packages/kld-zurez.xml      the type of character files
#   <prefix>/share/metainfo/org.example.kldzurez.metainfo.xml   for software centres
#   <prefix>/share/icons/hicolor/*/{apps,mimetypes}/            program and file icons
#   <prefix>/share/man/de/man6/{KldZurez,kldsheet}.6.gz         German manual pages
#   <prefix>/share/man/man6/{KldZurez,kldsheet}.6.gz            English manual pages
#   <prefix>/share/doc/kld-zurez/{copyright,changelog.gz}
#
# The program finds its data files relative to itself (share/kld-zurez of the same
# prefix), so it runs from any folder; the menu entry starts it in the home folder.
include(GNUInstallDirs)

set(KLD_DATA_SUBDIR ${CMAKE_INSTALL_DATADIR}/kld-zurez)
set(KLD_PACKAGING ${PROJECT_SOURCE_DIR}/packaging)

install(FILES ${PROJECT_SOURCE_DIR}/data/dats/talente.txt DESTINATION ${KLD_DATA_SUBDIR}/dats)
install(FILES "${PROJECT_SOURCE_DIR}/data/Update V 1.26.txt" DESTINATION ${KLD_DATA_SUBDIR})

# The menu entry names the program with its full path, filled in when installing,
# not when configuring, so that "cmake --install --prefix" and the package (which
# installs into /usr) each get the folder they really install into.
set(KLD_DESKTOP_IN ${KLD_PACKAGING}/kld-zurez.desktop.in)
set(KLD_DESKTOP_OUT ${CMAKE_CURRENT_BINARY_DIR}/kld-zurez.desktop)
install(CODE "
  set(KLD_PROGRAM_PATH \"\${CMAKE_INSTALL_PREFIX}/${KLD_PROGRAM_DIR}/KldZurez\")
  configure_file(\"${KLD_DESKTOP_IN}\" \"${KLD_DESKTOP_OUT}\" @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\"
       TYPE FILE FILES \"${KLD_DESKTOP_OUT}\")
")
install(FILES ${KLD_PACKAGING}/kld-zurez-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME kld-zurez.xml)
install(FILES ${KLD_PACKAGING}/org.example.kldzurez.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Icons: the PNGs are rendered from the SVGs by packaging/icons/make_icons.sh.
set(KLD_ICONS ${KLD_PACKAGING}/icons)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${KLD_ICONS}/hicolor/${size}x${size}/kld-zurez.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  install(FILES ${KLD_ICONS}/hicolor/${size}x${size}/application-x-kelderon-held.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/mimetypes)
endforeach()
install(FILES ${KLD_ICONS}/kld-zurez.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${KLD_ICONS}/application-x-kelderon-held.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/mimetypes)

# Manual pages and the changelog go in compressed, without name and time stamp
# in the gzip header, so that two builds give the same package.
find_program(KLD_GZIP gzip REQUIRED)
set(KLD_GZ_DIR ${CMAKE_CURRENT_BINARY_DIR}/gz)
set(KLD_GZ_FILES)
foreach(pair "man/de/KldZurez.6|de/KldZurez.6.gz" "man/de/kldsheet.6|de/kldsheet.6.gz"
             "man/en/KldZurez.6|en/KldZurez.6.gz" "man/en/kldsheet.6|en/kldsheet.6.gz" "changelog|changelog.gz")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 in)
  list(GET pair 1 out)
  add_custom_command(
    OUTPUT ${KLD_GZ_DIR}/${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KLD_GZ_DIR}/de ${KLD_GZ_DIR}/en
    COMMAND ${KLD_GZIP} -9nc ${KLD_PACKAGING}/${in} > ${KLD_GZ_DIR}/${out}
    DEPENDS ${KLD_PACKAGING}/${in}
    VERBATIM)
  list(APPEND KLD_GZ_FILES ${KLD_GZ_DIR}/${out})
endforeach()
add_custom_target(kld_compressed_docs ALL DEPENDS ${KLD_GZ_FILES})
install(FILES ${KLD_GZ_DIR}/de/KldZurez.6.gz ${KLD_GZ_DIR}/de/kldsheet.6.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/de/man6)
install(FILES ${KLD_GZ_DIR}/en/KldZurez.6.gz ${KLD_GZ_DIR}/en/kldsheet.6.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${KLD_PACKAGING}/copyright ${KLD_GZ_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kld-zurez)

# cpack -G DEB
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kld-zurez)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kld-Zurez-Entwickler")
set(CPACK_PACKAGE_CONTACT "Kld-Zurez-Entwickler <kld-zurez@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Heldenwerte für das Rollenspiel Kelderon")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Das Vuravurivuvuv würfelt die Werte eines Helden für das Rollenspiel
Kelderon aus, berechnet die abgeleiteten Werte, hält die Talentwerte fest
und speichert Helden als Charakterdateien (.kld), die es wieder lädt.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Kld-Zurez-Entwickler <kld-zurez@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.example.org/kld-zurez")
# The window font's metric-compatible stand-in where "MS Sans Serif" is missing
# (the fixed texts of the windows are laid out for its widths), and Qt's German
# texts for the file dialogs and standard buttons.
set(KLD_DEB_DEPENDS "fonts-liberation, qt6-translations-l10n")
# Qt's Wayland platform only suggested: without it the program runs through
# XWayland, where the desktop draws the frames as on X11 and the focus and
# activation behave as the desktop tests check them; with it the program runs
# natively and draws the frame of a window without a maximize button itself.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland")
find_program(KLD_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(KLD_DPKG_SHLIBDEPS)
  # dpkg-shlibdeps adds the libraries the programs really link.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${KLD_DEB_DEPENDS}")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "${KLD_DEB_DEPENDS}, libqt6printsupport6 (>= 6.4), libqt6widgets6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6core6 (>= 6.4), libjpeg62-turbo (>= 1:2.1), libglib2.0-0 (>= 2.66), libstdc++6, libc6")
endif()
include(CPack)
