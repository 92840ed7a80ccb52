// The API function of the remote service check: traces its call with the device (without the
// address type) and the patterns as hexadecimal bytes, is refused before the start-up event, and
// hands the check to the manager.

#include <quenta/qjmgr.h>
#include <quenta/quenta.h>
#include <quenta/quenta_servicecheck.h>

#include "quenta/api/quenta_api_trace.h"
#include "quenta/manager/qjmgr_modules.h"

#include <cstdio>

using namespace quenta;

extern "C" {

QJSTATUS_t QUENTA_ServiceCheck(const bdAddr* pRemoteDevice, uint32_t remoteServiceInterest,
                               const QUENTA_ServiceSearchPattern_t* pServiceSearchPattern, Boolean extensive,
                               Boolean final)
{
    char device[24] = "NULL";
    if (pRemoteDevice != nullptr) {
        const uint8_t* a = pRemoteDevice->addr;
        std::snprintf(device, sizeof device, "%02X:%02X:%02X:%02X:%02X:%02X", a[5], a[4], a[3], a[2], a[1], a[0]);
    }
    // Each pattern byte as two digits and a blank.
    char patterns[3 * 255 + 1] = "";
    uint8_t length = 0;
    if (pServiceSearchPattern != nullptr && pServiceSearchPattern->pPattern != nullptr) {
        length = pServiceSearchPattern->length;
        for (uint8_t i = 0; i < length; ++i) {
            std::snprintf(patterns + 3 * i, 4, "%02X ", pServiceSearchPattern->pPattern[i]);
        }
    }
    QJLOG_Log(QJLOG_LEVEL_INFO, kModApi, __FILE__, __func__, __LINE__,
              ">> QUENTA_ServiceCheck( pRemoteDevice = %s, remoteServiceInterest = %#x, pServiceSearchPattern = { %d, "
              "%s}, extensive = %s, final = %s )",
              device, remoteServiceInterest, length, patterns, api::boolText(extensive), api::boolText(final));
    if (!api::active()) {
        return QJSTATUS_ERROR;
    }
    if (pRemoteDevice == nullptr) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    return QJMGR_ServiceCheck(pRemoteDevice, remoteServiceInterest, pServiceSearchPattern, extensive, final);
}

} // extern "C"
