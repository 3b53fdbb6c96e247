# SPDX-License-Identifier: MIT
# Runs at install time, when the real prefix is known: the session script,
# the boot units, the settings file and sway's configuration, each naming the
# others by their installed paths (/usr/bin, /etc for the /usr prefix).
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(etc /etc)
else()
  set(etc ${CMAKE_INSTALL_PREFIX}/etc)
endif()
if(IS_ABSOLUTE "${TOLLAVEN_SYSTEMD_UNIT_DIR}")
  set(units ${TOLLAVEN_SYSTEMD_UNIT_DIR})
else()
  set(units ${CMAKE_INSTALL_PREFIX}/${TOLLAVEN_SYSTEMD_UNIT_DIR})
endif()
set(contrib ${TOLLAVEN_SOURCE_DIR}/contrib)
set(staging ${TOLLAVEN_STAGING_DIR}/boot)
file(REMOVE_RECURSE ${staging})

# Copies contrib/`name` to the staging folder as `staged`, with the installed paths.
function(stage name staged)
  file(READ ${contrib}/${name} text)
  string(REPLACE "/usr/bin/tollaven-session" "${CMAKE_INSTALL_PREFIX}/bin/tollaven-session" text "${text}")
  string(REPLACE "/etc/default/tollaven" "${etc}/default/tollaven" text "${text}")
  string(REPLACE "/etc/tollaven/" "${etc}/tollaven/" text "${text}")
  file(WRITE ${staging}/${staged} "${text}")
endfunction()
stage(tollaven-session tollaven-session)
stage(tollaven-x11.service tollaven-x11.service)
stage(tollaven-sway.service tollaven-sway.service)
stage(tollaven.default tollaven)
stage(sway.conf sway.conf)

file(INSTALL ${staging}/tollaven-session DESTINATION ${CMAKE_INSTALL_PREFIX}/bin
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(INSTALL ${staging}/tollaven-x11.service ${staging}/tollaven-sway.service DESTINATION ${units})
file(INSTALL ${staging}/tollaven DESTINATION ${etc}/default)
file(INSTALL ${staging}/sway.conf DESTINATION ${etc}/tollaven)
# The last install script: this place's staging folder, InstallSites.cmake's
# part included, is not needed any more.
file(REMOVE_RECURSE ${TOLLAVEN_STAGING_DIR})
