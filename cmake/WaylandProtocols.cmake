# SPDX-License-Identifier: MIT
# Client code for Wayland protocols, generated at build time by wayland-scanner
# into the calling folder's build tree (protocols/).
#   tollaven_protocol_code(OUT xml...) appends each XML's header and code to
#   the list OUT; one Protocols.cpp per library compiles the code.
find_package(PkgConfig REQUIRED)
pkg_check_modules(WAYLAND_SCANNER REQUIRED wayland-scanner)
pkg_get_variable(WAYLAND_SCANNER_PROGRAM wayland-scanner wayland_scanner)

function(tollaven_protocol_code out)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/protocols)
  set(files ${${out}})
  foreach(protocol ${ARGN})
    get_filename_component(name ${protocol} NAME_WE)
    set(header ${dir}/${name}-client-protocol.h)
    set(code ${dir}/${name}-protocol.c)
    add_custom_command(
      OUTPUT ${header} ${code}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${WAYLAND_SCANNER_PROGRAM} client-header ${protocol} ${header}
      COMMAND ${WAYLAND_SCANNER_PROGRAM} private-code ${protocol} ${code}
      DEPENDS ${protocol}
      COMMENT "Generating the ${name} client code"
    )
    set_source_files_properties(${code} PROPERTIES HEADER_FILE_ONLY ON)
    list(APPEND files ${header} ${code})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()
