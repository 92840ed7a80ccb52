#pragma once

// ZORV_ISOLATED_CASES("<GoogleTest filter pattern>");
//
// A test program's cases run one after the other in one process (see zorv_add_gtest in
// cmake/ZorvTesting.cmake). A fixture whose cases need a process as it starts, or leave behind
// what the next case must not meet, says so at file scope in one of the program's source files,
// with the reason in a comment above:
//
//     // The permission maps are a singleton of the process, filled once.
//     ZORV_ISOLATED_CASES("Permission.*");
//
// Each case the pattern matches ("Fixture.*", "Fixture.Case", "Prefix/Fixture.*") then runs in a
// process of its own, a ctest test named after the case. The build reads the line from the
// source (it must start the line, with the pattern as one string literal) when it configures.
#define ZORV_ISOLATED_CASES(pattern) static_assert(sizeof(pattern) > 1, "a GoogleTest filter pattern")
