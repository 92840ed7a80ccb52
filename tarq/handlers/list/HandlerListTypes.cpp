// The kind of a request that a handler has sent and keeps in its request lists.
#include "tarq/handlers/list/HandlerListTypes.h"

namespace {

// Indexed by the value; the unused numbers carry the name of the enumeration's end.
const char* const kAppReqTypeNames[APPREQ_MAX + 1] = {
    "(APPREQ_CONN)",
    "(APPREQ_CONN_RECOVERY)",
    "(APPREQ_DISCONN_LASTCONNECTED_OFF)",
    "(APPREQ_DISCONN_LASTCONNECTED_ON)",
    "(APPREQ_DISCONN_RECOVERY)",
    "(APPREQ_DISCONN_FROM_CONTROLLER)",
    "(APPREQ_DISCONN_RECOVERY_FROM_CONTROLLER)",
    "(APPREQ_DISCONN_TIMEOUT)",
    "(APPREQ_DISCONN_LINKLOSS)",
    "(APPREQ_DISCONN_WITHOUT_RESPONSE)",
    "(APPREQ_BT_CONN)",
    "(APPREQ_BT_DISCONN_LASTCONNECTED_OFF)",
    "(APPREQ_BT_DISCONN_LASTCONNECTED_ON)",
    "(APPREQ_BT_DISCONN_LASTCONNECTED_ON_FRX)",
    "(APPREQ_BT_DISCONN_LASTCONNECTED_ON_WITHOUT_RESPONSE)",
    "(APPREQ_BT_DISCONN_BY_AAWL_FAIL)",
    "(APPREQ_BT_DISCONN_ALONE_SPP)",
    "(APPREQ_REPLACE)",
    "(APPREQ_REPLACE_WITH_LASTCONNECTED_OFF)",
    "(APPREQ_DEL)",
    "(APPREQ_DEL_FROM_BT)",
    "(APPREQ_ABORT)",
    "(APPREQ_FACTORY_RESET)",
    "(APPREQ_EMERGENCY_CALL)",
    "(APPREQ_SET_DIAG)",
    "(APPREQ_MAX)",
    "(APPREQTYPE_MEDIA_RELEASE_FOR_PONTILO)",
    "(APPREQ_MAX)",
};

// The position is the enumeration value, so the strings must stay in numeric order. The tenth
// index, which no enumerator uses, holds "(PR_MAX)" as a filler; without it PR_SILENT_PROBE (11)
// and the values after it would each show the name of their neighbour. The size PR_MAX + 1 gives
// 19 slots, 0 to 18.
const char* const kPortResetTypeNames[PR_MAX + 1] = {
    "(PR_CONN_FAIL)",
    "(PR_DISCONN_LASTCONNECTED_OFF)",
    "(PR_DISCONN_LASTCONNECTED_ON)",
    "(PR_ERR_DISCONN)",
    "(PR_REPLACE)",
    "(PR_DEL)",
    "(PR_DEL_FROM_BT)",
    "(PR_FACTORY_RESET)",
    "(PR_EMERGENCY_CALL)",
    "(PR_SET_DIAG)",
    "(PR_MAX)",
    "(PR_SILENT_PROBE)",
    "(PR_WAIT_USER)",
    "(PR_DISCONN_RECOVERY)",
    "(PR_DISCONN_FROM_CTRL)",
    "(PR_TIMEOUT)",
    "(PR_RESTORE_CONNECTION)",
    "(PR_RESTORE_CONNECTION_BY_CONNECT_FAIL)",
    "(PR_MAX)",
};

} // namespace

// The result points to a string literal, so it stays valid for the whole run and the caller must
// not free it.
const char* getAppReqTypeName(APPREQ_TYPE type)
{
    // The underlying type is unsigned, so one upper bound is enough. A value of 40 is cut to index
    // 27 and gives "(APPREQ_MAX)"; 25 passes the test and gives the same text from its filler
    // slot.
    return type > APPREQ_MAX ? kAppReqTypeNames[APPREQ_MAX] : kAppReqTypeNames[type];
}

// Works like getAppReqTypeName, with its own table and bound.
const char* getPortResetTypeName(PORT_RESET_TYPE type)
{
    // PR_MAX itself is a valid index, the last slot, so only values from 19 up need the fallback.
    return type > PR_MAX ? kPortResetTypeNames[PR_MAX] : kPortResetTypeNames[type];
}
