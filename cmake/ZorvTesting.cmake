# zorv_add_gtest(<target> [THREADED] SOURCES <files...> [LIBS <libraries...>])
# Builds one GoogleTest program and registers each of its cases as a ctest test of its own,
# so every case runs in a process of its own (with its own data directory and object names).
#
# THREADED marks a program whose code runs on more than one thread (event loops, timers,
# signal threads, locks shared between threads). Its cases get the ctest label "threaded", and
# the program joins the target zorv_threaded_tests; the ThreadSanitizer mode
# (`scripts/test --tsan`, run by CI) builds that target and runs the tests of that label only.
# A component whose code is shared between threads joins by adding THREADED to its call.
if(ZORV_BUILD_TESTS)
  enable_testing()
  include(GoogleTest)
  # Every program marked THREADED, together with the programs its tests start.
  add_custom_target(zorv_threaded_tests)
endif()
if(ZORV_BUILD_TESTS OR ZORV_BUILD_BENCH)
  find_package(GTest REQUIRED)
endif()
if(ZORV_BUILD_TESTS)
  # GoogleTest and GoogleMock are parsed once per build directory, not once per test file:
  # they are a large share of a test file's compile time. Every test program reuses this
  # precompiled header, so it is made by a program: its flags (position-independent
  # executable code among them) are the ones every test program gets.
  set(ZORV_TEST_PCH_SOURCE ${CMAKE_CURRENT_LIST_DIR}/TestPrecompiledHeader.cpp)
  add_executable(zorv_test_pch EXCLUDE_FROM_ALL ${ZORV_TEST_PCH_SOURCE})
  target_link_libraries(zorv_test_pch PRIVATE zorv_testsupport GTest::gmock Threads::Threads)
  # Every test program is compiled with -pthread (it defines _REENTRANT, which a shared header
  # must agree on), whether or not one of its libraries asks for it.
  set(ZORV_TEST_COMPILE_OPTIONS -pthread)
  if(ZORV_TSAN)
    # The ThreadSanitizer build optimises the product code as a release build; the test
    # programs' own code, macro-heavy and the larger part of that build's time at -O2, is optimised
    # less. -O1 still runs the flow analyses behind the optimiser's warnings, and the
    # sanitizer instruments every access that remains.
    list(APPEND ZORV_TEST_COMPILE_OPTIONS -O1)
  endif()
  target_compile_options(zorv_test_pch PRIVATE ${ZORV_TEST_COMPILE_OPTIONS})
  target_precompile_headers(zorv_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
endif()

# The first of `libs` whose usage requirements bring in Poco, or "" when none does. Poco's
# targets define feature macros (_XOPEN_SOURCE, _FILE_OFFSET_BITS and others) that change what
# the C library headers declare, so a header precompiled without them cannot serve such a program.
function(zorv_poco_user out)
  set(${out} "" PARENT_SCOPE)
  foreach(lib IN LISTS ARGN)
    set(pending ${lib})
    set(seen)
    while(pending)
      list(POP_FRONT pending item)
      if(item MATCHES "^Poco::")
        set(${out} ${lib} PARENT_SCOPE)
        return()
      endif()
      if(item IN_LIST seen OR NOT TARGET ${item})
        continue()
      endif()
      list(APPEND seen ${item})
      get_target_property(deps ${item} INTERFACE_LINK_LIBRARIES)
      if(deps)
        # Generator expressions and the directory markers of cross-folder links carry no
        # target of their own.
        list(FILTER deps EXCLUDE REGEX "^(\\$<|::@)")
        list(APPEND pending ${deps})
      endif()
    endwhile()
  endforeach()
endfunction()

# The precompiled header for the programs that use Poco: made with Poco's definitions, through
# the library `lib` that brings them in. Made once, by the first such program.
function(zorv_poco_test_pch lib)
  if(TARGET zorv_test_pch_poco)
    return()
  endif()
  add_executable(zorv_test_pch_poco EXCLUDE_FROM_ALL ${ZORV_TEST_PCH_SOURCE})
  target_link_libraries(zorv_test_pch_poco PRIVATE ${lib} zorv_testsupport GTest::gmock Threads::Threads)
  target_compile_options(zorv_test_pch_poco PRIVATE ${ZORV_TEST_COMPILE_OPTIONS})
  target_precompile_headers(zorv_test_pch_poco PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
endfunction()

function(zorv_add_gtest target)
  if(NOT ZORV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "THREADED" "" "SOURCES;LIBS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "zorv_add_gtest(${target}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} zorv_testsupport GTest::gmock Threads::Threads)
  zorv_poco_user(poco_lib ${ARG_LIBS})
  if(poco_lib)
    zorv_poco_test_pch(${poco_lib})
    target_precompile_headers(${target} REUSE_FROM zorv_test_pch_poco)
  else()
    target_precompile_headers(${target} REUSE_FROM zorv_test_pch)
  endif()
  # A program whose own definitions do not fit the shared header parses the header itself.
  target_compile_options(${target} PRIVATE ${ZORV_TEST_COMPILE_OPTIONS} -Wno-error=invalid-pch)
  # Every case starts the program anew: without position-independent linking the loader has
  # next to nothing to relocate, which is a large share of a sanitizer-built program's start.
  target_link_options(${target} PRIVATE -no-pie)
  set(properties TIMEOUT 180)
  if(ARG_THREADED)
    list(APPEND properties LABELS threaded)
    add_dependencies(zorv_threaded_tests ${target})
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${properties})
endfunction()
