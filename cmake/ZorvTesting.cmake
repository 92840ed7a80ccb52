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
  add_executable(zorv_test_pch EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/TestPrecompiledHeader.cpp)
  target_link_libraries(zorv_test_pch PRIVATE zorv_testsupport GTest::gmock Threads::Threads)
  # Every test program is compiled with -pthread (it defines _REENTRANT, which a shared header
  # must agree on), whether or not one of its libraries asks for it.
  target_compile_options(zorv_test_pch PRIVATE -pthread)
  target_precompile_headers(zorv_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
endif()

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
  target_precompile_headers(${target} REUSE_FROM zorv_test_pch)
  # A program whose own definitions do not fit the shared header parses the header itself.
  target_compile_options(${target} PRIVATE -pthread -Wno-error=invalid-pch)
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
