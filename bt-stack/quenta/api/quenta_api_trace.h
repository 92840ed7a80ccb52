#pragma once

// What the API functions share: the active-state check of their pattern and the texts of their
// trace lines.

#include <quenta/qjlog.h>
#include <quenta/qjmgr.h>

#include "quenta/base/qjcheck.h"

namespace quenta::api {

// Refuses a call before the start-up event, with the pattern's warning.
inline bool active()
{
    if (!QJMGR_IsStateActive()) {
        QJLOG_Log(QJLOG_LEVEL_WARNING, kModApi, __FILE__, __func__, __LINE__,
                  "Function called when not QJMGR is active, return QJSTATUS_ERROR");
        return false;
    }
    return true;
}

// The manager is active and the id is of the family's service type; `wrongType` is logged
// otherwise.
inline bool serviceOfType(QUENTA_ServiceId id, uint32_t service, const char* wrongType = "Service not allowed")
{
    if (!active()) {
        return false;
    }
    if (id.service != service) {
        QJLOG_Log(QJLOG_LEVEL_INFO, kModApi, __FILE__, __func__, __LINE__, "%s", wrongType);
        return false;
    }
    return true;
}

inline const char* boolText(Boolean value)
{
    return value ? "TRUE" : "FALSE";
}

} // namespace quenta::api
