# Install layout:
#   <prefix>/lib/tollaven/tollaven        the program
#   <prefix>/lib/tollaven/sites ->        <prefix>/etc/tollaven/sites (/etc/tollaven/sites for /usr), the site files
#   <prefix>/bin/tollaven ->              ../lib/tollaven/tollaven
#   <prefix>/share/tollaven/demo/         the demo page
#   <prefix>/share/man/man1/tollaven.1
#   <prefix>/share/doc/tollaven/          README and the kiosk-session examples
# The program looks for sites/ beside the binary it really runs from, so the
# link in bin/ finds them wherever it is started.
include(GNUInstallDirs)

install(TARGETS tollaven tollaven-guard RUNTIME DESTINATION lib/tollaven)
install(CODE "set(TOLLAVEN_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\")\nset(TOLLAVEN_BINARY_DIR \"${PROJECT_BINARY_DIR}\")")
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/InstallSites.cmake)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/sites/demo DESTINATION share/tollaven)
install(FILES ${PROJECT_SOURCE_DIR}/doc/tollaven.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(PROGRAMS ${PROJECT_SOURCE_DIR}/contrib/tollaven-session DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/contrib/tollaven@.service ${PROJECT_SOURCE_DIR}/contrib/xinitrc
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# Debian package: cpack -G DEB (scripts/package), installed below /usr.
set(CPACK_PACKAGE_NAME tollaven)
set(CPACK_PACKAGE_VENDOR "Tollaven")
set(CPACK_PACKAGE_CONTACT "Tollaven developers <dev@tollaven.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "kiosk launcher: one web site full screen at a chosen display mode")
set(CPACK_PACKAGE_DESCRIPTION "Tollaven shows one web site in a frameless full-screen browser window
(WebKitGTK), with the primary X display switched to the mode chosen for that
site, and puts the recorded mode back when it ends.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY tollaven)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "x11-xserver-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "openbox, xinit")
# Site files are the operator's: keep their edits on upgrade.
file(WRITE ${PROJECT_BINARY_DIR}/debian/conffiles "/etc/tollaven/sites/demo.txt\n/etc/tollaven/sites/example.txt\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/conffiles)
include(CPack)
