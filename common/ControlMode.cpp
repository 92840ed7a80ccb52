// The display names of the control modes' function items, for the log.
#include "common/ControlMode.h"

const char* getFuncItemName(VOSK_FUNC_ITEM_e item)
{
    switch (item) {
    case FUNC_SYSTEM_BOOT: return "(FUNC_SYSTEM_BOOT)";
    case FUNC_EMEGENCY_CALL: return "(FUNC_EMEGENCY_CALL)";
    case FUNC_FACTORY_RESET: return "(FUNC_FACTORY_RESET)";
    case FUNC_DIAG: return "(FUNC_DIAG)";
    case FUNC_DOOR: return "(FUNC_DOOR)";
    case FUNC_KLS_OFF: return "(FUNC_KLS_OFF)";
    case FUNC_ITEM_MAX: break;
    }
    return "(FUNC_ITEM_MAX)";
}
