# zorv_add_gtest(<target> SOURCES <files...> [LIBS <libraries...>])
# Builds one GoogleTest program and registers each of its cases as a ctest test of its own,
# so every case runs in a process of its own (with its own data directory and object names).
if(ZORV_BUILD_TESTS)
  enable_testing()
  include(GoogleTest)
endif()
if(ZORV_BUILD_TESTS OR ZORV_BUILD_BENCH)
  find_package(GTest REQUIRED)
endif()

function(zorv_add_gtest target)
  if(NOT ZORV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} zorv_testsupport GTest::gmock Threads::Threads)
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 180)
endfunction()
