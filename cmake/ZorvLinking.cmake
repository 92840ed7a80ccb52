# A shared library that a program reaches only by name (dlsym on RTLD_DEFAULT, or a library it
# opens with dlopen finding its symbols in the program) gives the linker no reference to see, and
# --as-needed drops it. Linked as "$<LINK_LIBRARY:kept,<library>>" it stays a dependency of the
# program all the same.
set(CMAKE_LINK_LIBRARY_USING_kept "LINKER:--push-state,--no-as-needed" "<LINK_ITEM>" "LINKER:--pop-state")
set(CMAKE_LINK_LIBRARY_USING_kept_SUPPORTED TRUE)

# The programs and shared libraries of the build below `directory`, recursively.
function(zorv_linked_targets out directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  set(found)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
      list(APPEND found ${target})
    endif()
  endforeach()
  foreach(subdirectory IN LISTS subdirectories)
    zorv_linked_targets(below ${subdirectory})
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Writes <build>/linked-libraries.txt: one line per program and shared library of the build, its
# file and then the files of the shared libraries of this build it is linked with directly
# (tab-separated), for the test that each of them stays among its dependencies and resolves.
function(zorv_write_linked_libraries)
  zorv_linked_targets(targets ${CMAKE_SOURCE_DIR})
  set(lines "")
  foreach(target IN LISTS targets)
    get_target_property(libraries ${target} LINK_LIBRARIES)
    set(line "$<TARGET_FILE:${target}>")
    foreach(library IN LISTS libraries)
      # A library linked through a feature ($<LINK_LIBRARY:kept,name>) is named inside it.
      if(library MATCHES "^\\$<LINK_LIBRARY:[^,]+,([^>]+)>$")
        string(REPLACE "," ";" library "${CMAKE_MATCH_1}")
      endif()
      foreach(name IN LISTS library)
        if(TARGET ${name})
          get_target_property(type ${name} TYPE)
          if(type STREQUAL "SHARED_LIBRARY")
            string(APPEND line "\t$<TARGET_FILE:${name}>")
          endif()
        endif()
      endforeach()
    endforeach()
    # Only the targets that this build makes: a program left out of the default build
    # (EXCLUDE_FROM_ALL) is checked where it is built. A GoogleTest program is not: it runs, so
    # a library its cases need fails its own run, and one they do not need may go.
    get_target_property(excluded ${target} EXCLUDE_FROM_ALL)
    get_target_property(test_program ${target} ZORV_TEST_PROGRAM)
    if(NOT excluded AND NOT test_program)
      string(APPEND lines "${line}\n")
    endif()
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/linked-libraries.txt CONTENT "${lines}")
endfunction()
