# zorv_shared_library_soname(<variable> <library name> [<search hint>...])
# Sets <variable> to the soname of the shared library lib<library name>.so, for code that opens
# the library with dlopen instead of linking it: it then asks for the very ABI it was built for.
function(zorv_shared_library_soname variable library)
  find_library(ZORV_LIBRARY_FILE_${library} NAMES ${library} HINTS ${ARGN} REQUIRED)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${ZORV_LIBRARY_FILE_${library}} OUTPUT_VARIABLE headers)
  if(NOT headers MATCHES "SONAME +([^ \n]+)")
    message(FATAL_ERROR "no soname found in ${ZORV_LIBRARY_FILE_${library}}")
  endif()
  set(${variable} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
