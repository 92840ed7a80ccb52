// The display names of the control modes' function items, for the log, and the check of a
// control mode's bits before the controller takes it.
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

const char* controlModeRefusal(uint32_t mode, uint32_t technology)
{
    const auto both = [mode](uint32_t a, uint32_t b) { return (mode & a) != 0 && (mode & b) != 0; };
    if (technology < VOSK_CM_TECH_NONE) {
        return "Technology is not in range of VOSK_CM_TECH_e. Invalid case !!!";
    }
    if (both(DISABLE_TECHNOLOGY, ENABLE_TECHNOLOGY)) {
        return "Enable and disable (Technology) are checked. Invalid case !!!";
    }
    if (both(ENABLE_RECONNECT, DISABLE_RECONNECT)) {
        return "Enable and disable (Reconnect) are checked. Invalid case !!!";
    }
    if (both(START_RECONNECT, STOP_RECONNECT)) {
        return "Start and stop (Reconnect) are checked. Invalid case !!!";
    }
    return nullptr;
}
