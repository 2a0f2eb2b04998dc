# Installation into the standard places under the prefix, and the Debian package built from it.
#
#   <prefix>/bin/qkalctl, qkal-config
#   <prefix>/share/qkal-config/          the data files (found by base/DataFolder from ../share)
#   <prefix>/lib/qkal-config/qkal-capture-x11.so   the X11 input capture, loaded at run time
#   <prefix>/lib/udev/rules.d/70-qkal.rules
#   <prefix>/share/applications/, metainfo/, icons/hicolor/, man/man1/, bash-completion/completions/
#
# The package: scripts/package (cpack -G DEB in a release tree of its own).
include(GNUInstallDirs)

# The desktop-file ID: the menu entry, the icon, the AppStream component and the autostart entry
# (host/Autostart.h) carry it.
set(QKAL_DESKTOP_ID io.github.qkalconfig.QkalConfig)
set(QKAL_PROJECT_URL "https://github.com/qkalconfig/qkal-config" CACHE STRING "Home page named in the AppStream metadata")
set(QKAL_SCREENSHOT_URL "https://raw.githubusercontent.com/qkalconfig/qkal-config/main/docs/screenshots"
    CACHE STRING "Where the AppStream metadata's screenshots (docs/screenshots) are published")
set(QKAL_PACKAGE_CONTACT "qkal-config developers <qkal-config@users.noreply.github.com>"
    CACHE STRING "Maintainer field of the Debian package")

set(QKAL_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(QKAL_INSTALL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/qkal-config)

# ---- programs and data ---------------------------------------------------------------------------
install(TARGETS qkalctl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The X11 input capture module, found by the programs as ../lib/qkal-config/ from their folder.
install(TARGETS qkal-capture-x11 LIBRARY DESTINATION lib/qkal-config)
if(TARGET qkal-config)
  install(TARGETS qkal-config RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

foreach(f language.ini keyboard.ini keyboard_us.ini bulitin.ini firmware.ini)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/${f} DESTINATION ${QKAL_INSTALL_DATA_DIR})
endforeach()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/library/ DESTINATION ${QKAL_INSTALL_DATA_DIR}/library
        FILES_MATCHING PATTERN "*.ini")

# ---- system integration --------------------------------------------------------------------------
# udev reads rules from <prefix>/lib/udev/rules.d (not the multiarch library folder).
install(FILES ${QKAL_PACKAGING_DIR}/70-qkal.rules DESTINATION lib/udev/rules.d)

install(FILES ${QKAL_PACKAGING_DIR}/qkalctl.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME qkalctl)

# Manual pages, compressed as Debian's policy asks (-n: no time stamp, so builds repeat).
find_program(QKAL_GZIP gzip REQUIRED)
set(QKAL_MAN_PAGES)
foreach(page qkalctl.1 qkal-config.1)
  set(gz ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${QKAL_GZIP} -9nc ${QKAL_PACKAGING_DIR}/${page} > ${gz}
    DEPENDS ${QKAL_PACKAGING_DIR}/${page}
    COMMENT "Compressing the manual page ${page}")
  list(APPEND QKAL_MAN_PAGES ${gz})
endforeach()
add_custom_target(qkal_man ALL DEPENDS ${QKAL_MAN_PAGES})
install(FILES ${QKAL_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

if(TARGET qkal-config)
  install(FILES ${QKAL_PACKAGING_DIR}/${QKAL_DESKTOP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  configure_file(${QKAL_PACKAGING_DIR}/${QKAL_DESKTOP_ID}.metainfo.xml.in
                 ${CMAKE_BINARY_DIR}/packaging/${QKAL_DESKTOP_ID}.metainfo.xml @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/${QKAL_DESKTOP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  # The application icon: the PNGs the art build renders, one per hicolor size, and the largest
  # SVG source as the scalable one.
  foreach(size 16 24 32 48 64 128 256)
    install(FILES ${CMAKE_BINARY_DIR}/resources/art/png/icon_${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${QKAL_DESKTOP_ID}.png)
  endforeach()
  install(FILES ${PROJECT_SOURCE_DIR}/resources/art/svg/icon_256.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${QKAL_DESKTOP_ID}.svg)
endif()

# ---- the Debian package --------------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qkal-config)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "qkal-config developers")
set(CPACK_PACKAGE_CONTACT "${QKAL_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Configuration utility for KORVEN Q-KAL10/20 gaming mice")
set(CPACK_PACKAGE_DESCRIPTION
    "Reads and changes the configuration memory of KORVEN Q-KAL10 and Q-KAL20 mice: button\n"
    "assignments, sensitivity levels, report rate, angle snapping, lift value and macros. The\n"
    "window program is qkal-config, the command-line tool qkalctl. The udev rules give the user\n"
    "at the seat access to the mice without root.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QKAL_PROJECT_URL}")
# The libraries the programs link are found by dpkg-shlibdeps; what Qt loads at run time (the
# X11 platform plugin) and the udev daemon that applies the rules are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, udev")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${QKAL_PACKAGING_DIR}/debian/postinst ${QKAL_PACKAGING_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
