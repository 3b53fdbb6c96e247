# SPDX-License-Identifier: MIT
# Runs at install time, when the real prefix is known (cmake --install
# --prefix; /usr below DESTDIR for the Debian package): writes the site
# files and the two links.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(sites /etc/tollaven/sites)
else()
  set(sites ${CMAKE_INSTALL_PREFIX}/etc/tollaven/sites)
endif()
set(staging ${TOLLAVEN_STAGING_DIR})
file(REMOVE_RECURSE ${staging})
file(MAKE_DIRECTORY ${staging}/sites ${staging}/bin ${staging}/pkg)
file(WRITE ${staging}/sites/demo.txt "${CMAKE_INSTALL_PREFIX}/share/tollaven/demo/index.html\n")
file(COPY ${TOLLAVEN_SOURCE_DIR}/sites/example.txt DESTINATION ${staging}/sites)
file(CREATE_LINK ../lib/tollaven/tollaven ${staging}/bin/tollaven SYMBOLIC)
file(CREATE_LINK ${sites} ${staging}/pkg/sites SYMBOLIC)

file(INSTALL ${staging}/sites/demo.txt ${staging}/sites/example.txt DESTINATION ${sites})
file(INSTALL ${staging}/bin/tollaven DESTINATION ${CMAKE_INSTALL_PREFIX}/bin)
file(INSTALL ${staging}/pkg/sites DESTINATION ${CMAKE_INSTALL_PREFIX}/lib/tollaven)
