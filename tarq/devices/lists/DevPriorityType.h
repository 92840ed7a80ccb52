#pragma once
// Kinds of a prioritise request on the known list.

#include <cstdint>

// Only DEV_PRIORITY_HIGHEST is carried out; DEV_PRIORITY_LOWEST is a known kind that
// the list refuses.
enum DEV_PRIORITY_Type : uint32_t {
    DEV_PRIORITY_HIGHEST = 0,
    DEV_PRIORITY_LOWEST = 1
};
