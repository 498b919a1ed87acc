# The Debian package of the Linux host (cpack -G DEB from a build configured
# with CMAKE_INSTALL_PREFIX=/usr; tools/package-deb does both). Its runtime
# dependencies come from dpkg-shlibdeps over the installed program.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumenface)
set(CPACK_PACKAGE_VENDOR "Varnholt")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "glowing clock: a window, a full-screen saver and an XScreenSaver hack")
# The long description in lines under 80 characters, as the control file wants.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Lumenface shows the time as an analog dial, a slanted seven-segment display\n"
    "or large text, with a soft glow and an afterglow. It runs in a window of its\n"
    "own, as a full-screen screen saver, and as a display mode of XScreenSaver.")
set(CPACK_PACKAGE_CONTACT ${LUMENFACE_CONTACT})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The Debian revision of the changelog's latest entry (cmake/LinuxDocs.cmake).
set(CPACK_DEBIAN_PACKAGE_RELEASE ${LUMENFACE_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${LUMENFACE_PUBLISHER_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver")
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/StripPackaged.cmake)
set(CPACK_LUMENFACE_STRIP ${CMAKE_STRIP})
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
include(CPack)
