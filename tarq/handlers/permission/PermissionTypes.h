#pragma once
// The kind of a projection permission.

#include <cstdint>

enum PERMISSION_TYPE_e : uint32_t {
    PERM_TYPE_LOCATION = 0,
    PERM_TYPE_MIC = 1,
    PERM_TYPE_MAX = 2
};

// Display name for the log, e.g. "(PERM_TYPE_MIC)"; "" for a value outside the enumeration.
const char* getPermissionTypeName(PERMISSION_TYPE_e _type);
