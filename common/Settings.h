#pragma once

// The settings through which every fixed path and object name of the system can be replaced.

#include <string>

namespace zorv {

// Every fixed path and object name of the system can be replaced through an environment
// variable, so that several instances (tests above all) run side by side without sharing
// files, shared memory or semaphores. An unset or empty variable gives the default.
std::string setting(const char* name, const char* defaultValue);

// A directory setting always ends with exactly one "/", so file names can be appended.
std::string directorySetting(const char* name, const char* defaultValue);

// A duration or count that must be positive: anything else (not a whole number, 0, below 0,
// out of range) gives the default.
int positiveSetting(const char* name, int defaultValue);

} // namespace zorv
