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
