# Installation of the programs and shared libraries: `cmake --install` puts the libraries, with
# versioned names (libX.so.1.0.0, libX.so.1 and the development link libX.so), into the library
# folder, and every installed program and library finds the project's libraries there through
# a run path relative to its own place, so an installed tree works wherever its prefix is.
include(GNUInstallDirs)

file(RELATIVE_PATH zorv_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set(ZORV_PROGRAM_RPATH "$ORIGIN/${zorv_bin_to_lib}")
set(ZORV_LIBRARY_RPATH "$ORIGIN")

# zorv_install_libraries(target...): shared libraries of the project.
function(zorv_install_libraries)
  foreach(target IN LISTS ARGN)
    get_target_property(version ${target} VERSION)
    if(NOT version)
      set_target_properties(${target} PROPERTIES VERSION 1.0.0 SOVERSION 1)
    endif()
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "${ZORV_LIBRARY_RPATH}")
    install(TARGETS ${target} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  endforeach()
endfunction()

# zorv_install_programs(target...): programs of the project.
function(zorv_install_programs)
  foreach(target IN LISTS ARGN)
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "${ZORV_PROGRAM_RPATH}")
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endforeach()
endfunction()

# zorv_install_unit(<template>): a systemd unit of one of the project's services, configured with
# the component's variables and installed to the unit folder; the install test checks every unit
# registered here. Its programs' folder (@CMAKE_INSTALL_FULL_BINDIR@) is the one of the prefix
# the tree is installed to, which `cmake --install --prefix` may choose then.
function(zorv_install_unit template)
  get_filename_component(unit ${template} NAME)
  string(REGEX REPLACE "\\.in$" "" unit ${unit})
  set(CMAKE_INSTALL_FULL_BINDIR "%ZORV_INSTALL_PREFIX%/${CMAKE_INSTALL_BINDIR}")
  configure_file(${template} ${CMAKE_CURRENT_BINARY_DIR}/${unit}.in @ONLY)
  install(CODE "
    file(READ \"${CMAKE_CURRENT_BINARY_DIR}/${unit}.in\" text)
    string(REPLACE \"%ZORV_INSTALL_PREFIX%\" \"\${CMAKE_INSTALL_PREFIX}\" text \"\${text}\")
    file(WRITE \"${CMAKE_CURRENT_BINARY_DIR}/${unit}\" \"\${text}\")")
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${unit} DESTINATION lib/systemd/system)
  set_property(GLOBAL APPEND PROPERTY ZORV_INSTALLED_UNITS ${unit})
endfunction()

# zorv_install_pkgconfig(<name> DESCRIPTION <text> LIBS <flags> [CFLAGS <flags>]): a pkg-config
# file <name>.pc for a library that outside programs build against. ${includedir} in CFLAGS is
# the installed include folder. The prefix is found from the file's own place, so an installed
# tree can move.
function(zorv_install_pkgconfig name)
  cmake_parse_arguments(P "" "DESCRIPTION" "LIBS;CFLAGS" ${ARGN})
  file(RELATIVE_PATH to_prefix ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
  list(JOIN P_LIBS " " libs)
  list(JOIN P_CFLAGS " " cflags)
  if(NOT cflags)
    set(cflags "-I\${includedir}")
  endif()
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${name}.pc
"prefix=\${pcfiledir}/${to_prefix}
libdir=\${prefix}/${CMAKE_INSTALL_LIBDIR}
includedir=\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}

Name: ${name}
Description: ${P_DESCRIPTION}
Version: 1.0.0
Libs: -L\${libdir} ${libs}
Cflags: ${cflags}
")
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${name}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()
