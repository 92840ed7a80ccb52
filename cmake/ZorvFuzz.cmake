# libFuzzer targets (clang only, ZORV_FUZZ=ON; scripts/fuzz builds and runs them in build/asan).
#
#   zorv_add_fuzzer(<name>
#     SOURCES <files...>          the target's LLVMFuzzerTestOneInput and its harness
#     LIBS <targets...>           what it links
#     INSTRUMENT <targets...>     our libraries the input flows through: compiled with coverage
#                                 instrumentation, so that the fuzzer is led by their branches
#     CORPUS <folder>             the committed seed inputs (relative to the calling folder)
#     [DICT <file>]               a libFuzzer dictionary (ids, magic words)
#     [DEFINITIONS <defs...>] [INCLUDES <dirs...>])
#
# Every target registered here is listed, one line each ("<name> <binary> <corpus> [<dict>]"), in
# <build>/fuzz-targets.txt, which scripts/fuzz reads; the custom target zorv_fuzzers builds them all.
# Without ZORV_FUZZ the function does nothing, so a component may call it unconditionally.

if(ZORV_FUZZ AND NOT TARGET zorv_fuzzers)
  add_custom_target(zorv_fuzzers)
  set_property(GLOBAL PROPERTY ZORV_FUZZ_TARGET_LINES "")
endif()

function(zorv_add_fuzzer name)
  if(NOT ZORV_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "CORPUS;DICT" "SOURCES;LIBS;INSTRUMENT;DEFINITIONS;INCLUDES" ${ARGN})
  if(NOT F_SOURCES OR NOT F_CORPUS)
    message(FATAL_ERROR "zorv_add_fuzzer(${name}): SOURCES and CORPUS are required")
  endif()
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  if(F_LIBS)
    target_link_libraries(${name} PRIVATE ${F_LIBS})
  endif()
  if(F_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${F_DEFINITIONS})
  endif()
  if(F_INCLUDES)
    target_include_directories(${name} PRIVATE ${F_INCLUDES})
  endif()
  foreach(lib IN LISTS F_INSTRUMENT)
    # A library instrumented by two targets gets the option once.
    get_target_property(done ${lib} ZORV_FUZZ_INSTRUMENTED)
    if(NOT done)
      target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link)
      set_target_properties(${lib} PROPERTIES ZORV_FUZZ_INSTRUMENTED TRUE)
    endif()
  endforeach()
  add_dependencies(zorv_fuzzers ${name})
  get_filename_component(corpus "${F_CORPUS}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  file(RELATIVE_PATH corpus "${CMAKE_SOURCE_DIR}" "${corpus}")
  set(line "${name} $<TARGET_FILE:${name}> ${corpus}")
  if(F_DICT)
    get_filename_component(dict "${F_DICT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    file(RELATIVE_PATH dict "${CMAKE_SOURCE_DIR}" "${dict}")
    string(APPEND line " ${dict}")
  endif()
  set_property(GLOBAL APPEND PROPERTY ZORV_FUZZ_TARGET_LINES "${line}")
endfunction()

# Called once at the end of the top-level CMakeLists.txt, when every target is registered.
function(zorv_write_fuzz_target_list)
  if(NOT ZORV_FUZZ)
    return()
  endif()
  get_property(lines GLOBAL PROPERTY ZORV_FUZZ_TARGET_LINES)
  list(JOIN lines "\n" content)
  file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/fuzz-targets.txt" CONTENT "${content}\n")
endfunction()
