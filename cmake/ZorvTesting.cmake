# zorv_add_gtest(<target> [THREADED] SOURCES <files...> [LIBS <libraries...>])
# Builds one GoogleTest program and registers it as one ctest test, named after the program:
# its cases run one after the other in one process, which starts (sanitizer run-time, loader,
# static objects, the leak check at its end) once, not once per case. Such cases share the
# process's data directory and object names (see testsupport/TestIsolation.h), so each case
# leaves them as it found them, or makes what it needs below a zorv::test::TempDir of its own.
#
# Cases that need a process as it starts, or that change what the process holds for good (a
# singleton that cannot be reset, a dangling registration, signal dispositions), are named by
# their fixture's source file: ZORV_ISOLATED_CASES("<pattern>") (testsupport/IsolatedCases.h).
# Each of them runs in a process of its own, a ctest test named after the case (Fixture.Case);
# the rest of the program still runs in its one process.
#
# Every run writes the cases' results to <build>/test-results/<target>.xml (GoogleTest's XML
# report), so that the cases that ran and passed can be listed by name (scripts/test-cases).
#
# THREADED marks a program whose code runs on more than one thread (event loops, timers,
# signal threads, locks shared between threads). Its tests get the ctest label "threaded", and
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
  # What the header holds besides GoogleTest: the standard headers that most test files and the
  # system's headers they include take in, which would otherwise be parsed again for every
  # batch of sources; for the programs that use Poco, Poco's JSON and HTTP headers as well
  # (ZORV_POCO_PCH_HEADERS, cmake/ZorvLibraryPch.cmake).
  set(ZORV_TEST_PCH_HEADERS <gtest/gtest.h> <gmock/gmock.h>
    <algorithm> <array> <atomic> <chrono> <condition_variable> <cstdint> <cstdio> <cstdlib> <cstring>
    <deque> <filesystem> <fstream> <functional> <list> <map> <memory> <mutex> <optional> <set>
    <sstream> <string> <thread> <unordered_map> <vector>)
  add_executable(zorv_test_pch EXCLUDE_FROM_ALL ${ZORV_TEST_PCH_SOURCE})
  target_link_libraries(zorv_test_pch PRIVATE zorv_testsupport GTest::gmock Threads::Threads)
  # Every test program is compiled with -pthread (it defines _REENTRANT, which a shared header
  # must agree on), whether or not one of its libraries asks for it.
  set(ZORV_TEST_COMPILE_OPTIONS -pthread)
  if(ZORV_SANITIZE)
    # The tests' own code is checked by AddressSanitizer alone. UndefinedBehaviorSanitizer's
    # checks stay on the system's code, which every test runs; on the macro-heavy test code they
    # cost a quarter of its compile time, and test code is most of what the sanitizer build
    # compiles.
    list(APPEND ZORV_TEST_COMPILE_OPTIONS -fno-sanitize=undefined)
  endif()
  target_compile_options(zorv_test_pch PRIVATE ${ZORV_TEST_COMPILE_OPTIONS})
  target_precompile_headers(zorv_test_pch PRIVATE ${ZORV_TEST_PCH_HEADERS})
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
  target_precompile_headers(zorv_test_pch_poco PRIVATE ${ZORV_TEST_PCH_HEADERS} ${ZORV_POCO_PCH_HEADERS})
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
  # A library its cases need and the linker dropped fails the program's own run.
  set_target_properties(${target} PROPERTIES ZORV_TEST_PROGRAM ON)
  zorv_poco_user(poco_lib ${ARG_LIBS})
  if(poco_lib)
    zorv_poco_test_pch(${poco_lib})
    target_precompile_headers(${target} REUSE_FROM zorv_test_pch_poco)
  else()
    target_precompile_headers(${target} REUSE_FROM zorv_test_pch)
  endif()
  # A program whose own definitions do not fit the shared header parses the header itself.
  target_compile_options(${target} PRIVATE ${ZORV_TEST_COMPILE_OPTIONS} -Wno-error=invalid-pch)
  # Isolated cases start the program anew each: without position-independent linking the loader
  # has next to nothing to relocate, which is a large share of a sanitizer-built program's start.
  target_link_options(${target} PRIVATE -no-pie)
  set(labels)
  if(ARG_THREADED)
    set(labels LABELS threaded)
    add_dependencies(zorv_threaded_tests ${target})
  endif()

  # The cases whose fixtures ask for processes of their own.
  set(isolated)
  foreach(source IN LISTS ARG_SOURCES)
    get_filename_component(path ${source} ABSOLUTE)
    if(EXISTS ${path})
      file(STRINGS ${path} markers REGEX "^ZORV_ISOLATED_CASES\\(\"[^\"]+\"\\)")
      foreach(marker IN LISTS markers)
        string(REGEX REPLACE "^ZORV_ISOLATED_CASES\\(\"([^\"]+)\"\\).*" "\\1" pattern "${marker}")
        list(APPEND isolated ${pattern})
      endforeach()
    endif()
  endforeach()
  set(shared_cases "*")
  if(isolated)
    list(JOIN isolated ":" isolated_cases)
    set(shared_cases "-${isolated_cases}")
    # Named as GoogleTest names them (the value's index, not the value), as in the XML reports.
    gtest_discover_tests(${target}
      TEST_FILTER ${isolated_cases}
      NO_PRETTY_VALUES
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT 180 ${labels})
  endif()
  # The program's limit covers all its cases, each of which may wait for a hung event up to
  # zorv::test::kEventLimit before it fails.
  add_test(NAME ${target}
    COMMAND ${target} --gtest_filter=${shared_cases}
            --gtest_output=xml:${CMAKE_BINARY_DIR}/test-results/${target}.xml)
  set_tests_properties(${target} PROPERTIES TIMEOUT 1200 ${labels})
endfunction()
