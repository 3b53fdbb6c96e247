# SPDX-License-Identifier: MIT
# Install layout:
#   <prefix>/lib/tollaven/tollaven        the program, libtollaven-kiosk.so, the kiosk's code it runs,
#                                         and tollaven-guard, its restore watcher
#   <prefix>/lib/tollaven/sites ->        <prefix>/etc/tollaven/sites (/etc/tollaven/sites for /usr), the site files
#   <prefix>/bin/tollaven ->              ../lib/tollaven/tollaven
#   <prefix>/bin/tollaven-session         the kiosk session script
#   <prefix>/share/tollaven/demo/         the demo page
#   <prefix>/share/man/man1/              tollaven.1, tollaven-session.1
#   <prefix>/share/doc/tollaven/          README, LICENSE and the kiosk-session examples
#   <prefix>/share/applications/, <prefix>/share/icons/hicolor/scalable/apps/  the desktop entry and its icon
#   /etc/default/tollaven, /etc/tollaven/sway.conf (<prefix>/etc/... below another prefix)
#                                         the operator's settings and sway's configuration at boot
#   TOLLAVEN_SYSTEMD_UNIT_DIR              tollaven-x11.service, tollaven-sway.service
# The program looks for sites/ beside the binary it really runs from, so the
# link in bin/ finds them wherever it is started.
include(GNUInstallDirs)

install(TARGETS tollaven tollaven-guard tollaven_kiosk RUNTIME DESTINATION lib/tollaven LIBRARY DESTINATION lib/tollaven)
install(CODE "set(TOLLAVEN_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\")\nset(TOLLAVEN_BINARY_DIR \"${PROJECT_BINARY_DIR}\")")
# The install scripts stage their files in a folder for each place installed
# to: two installs from one build tree at once (the tests' prefixes) must not
# remove each other's. The last script removes it.
install(CODE [[
string(MD5 place "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(TOLLAVEN_STAGING_DIR "${TOLLAVEN_BINARY_DIR}/install-staging/${place}")
]])
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/InstallSites.cmake)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/sites/demo DESTINATION share/tollaven)
install(FILES ${PROJECT_SOURCE_DIR}/doc/tollaven.1 ${PROJECT_SOURCE_DIR}/doc/tollaven-session.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/contrib/tollaven.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/contrib/tollaven.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# Relative: below the prefix, where systemd also looks (/usr/local/lib/systemd/system).
set(TOLLAVEN_SYSTEMD_UNIT_DIR lib/systemd/system CACHE STRING "Where the boot units go; relative to the prefix unless absolute")
install(CODE "set(TOLLAVEN_SYSTEMD_UNIT_DIR \"${TOLLAVEN_SYSTEMD_UNIT_DIR}\")")
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/InstallBoot.cmake)
install(FILES ${PROJECT_SOURCE_DIR}/contrib/tollaven@.service ${PROJECT_SOURCE_DIR}/contrib/xinitrc
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
