// The kind of a projection permission.
#include "tarq/handlers/permission/PermissionTypes.h"

// Turns a permission type into fixed log text; without a default case, other values reach the
// final return.
const char* getPermissionTypeName(PERMISSION_TYPE_e _type)
{
    switch (_type) {
    case PERM_TYPE_LOCATION:
        return "(PERM_TYPE_LOCATION)";
    case PERM_TYPE_MIC:
        return "(PERM_TYPE_MIC)";
    case PERM_TYPE_MAX:
        return "(PERM_TYPE_MAX)";
    }
    return "";
}
