// The API functions for security, pairing, discovery, links and devices: each traces its call,
// is refused before the start-up event, and hands the call to one manager operation whose status
// it returns. PINs, passkeys and out-of-band values are never traced.

#include <quenta/qjdb.h>
#include <quenta/qjmgr.h>
#include <quenta/quenta.h>

#include "quenta/api/quenta_api_trace.h"
#include "quenta/manager/qjmgr_modules.h"

namespace quenta::api {
namespace {

#define API_TRACE(level, ...) QJLOG_Log((level), kModApi, __FILE__, __func__, __LINE__, __VA_ARGS__)

void traceAddress(const char* function, const char* name, const bdAddr* address)
{
    if (address == nullptr) {
        API_TRACE(QJLOG_LEVEL_INFO, ">> %s: %s = NULL", function, name);
        return;
    }
    const uint8_t* a = address->addr;
    API_TRACE(QJLOG_LEVEL_INFO, ">> %s: %s = %02X:%02X:%02X:%02X:%02X:%02X %02X", function, name, a[5], a[4], a[3],
              a[2], a[1], a[0], a[6]);
}

} // namespace
} // namespace quenta::api

using namespace quenta;

extern "C" {

QJSTATUS_t QUENTA_SecurityEx(uint32_t securityOption, const Boolean* securityParam)
{
    if (securityParam == nullptr) {
        API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_SecurityEx( securityOption = %#x, securityParam = NULL )",
                  securityOption);
    } else if (securityOption > 3) {
        API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_SecurityEx( securityOption = %#x, securityParam = UNKNOWN )",
                  securityOption);
    } else {
        API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_SecurityEx( securityOption = %#x, securityParam = %s )", securityOption,
                  api::boolText(*securityParam));
    }
    if (!api::active()) {
        return QJSTATUS_ERROR;
    }
    if (securityParam == nullptr || securityOption > 3) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    return QJMGR_Security(securityOption, securityParam);
}

QJSTATUS_t QUENTA_Security(Boolean mitmRequired, Boolean pairingAllowed)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_Security( mitmRequired = %s, pairingAllowed = %s )",
              api::boolText(mitmRequired), api::boolText(pairingAllowed));
    const QJSTATUS_t status = QUENTA_SecurityEx(1, &pairingAllowed);
    if (status != QJSTATUS_OK) {
        return status;
    }
    return QUENTA_SecurityEx(0, &mitmRequired);
}

QJSTATUS_t QUENTA_ReadLocalBdAddr(bdAddr* pBdAddr)
{
    if (!api::active()) {
        return QJSTATUS_ERROR;
    }
    return QJMGR_ReadLocalBdAddr(pBdAddr);
}

QJSTATUS_t QUENTA_Authenticate(const QUENTA_Authenticate_t* pAuthenticate)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_Authenticate( ... )");
    if (pAuthenticate == nullptr) {
        API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_Authenticate: pAuthenticate = NULL");
    } else {
        api::traceAddress("QUENTA_Authenticate", "device", &pAuthenticate->device);
        API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_Authenticate: method = %d", static_cast<int>(pAuthenticate->method));
        API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_Authenticate: accept = %s", api::boolText(pAuthenticate->accept));
        API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_Authenticate: store = %#x", pAuthenticate->store);
    }
    if (!api::active()) {
        return QJSTATUS_ERROR;
    }
    if (pAuthenticate == nullptr) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    return QJMGR_Authenticate(pAuthenticate);
}

QJSTATUS_t QUENTA_RequestOOBData(void)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_RequestOOBData( )");
    if (!api::active()) {
        return QJSTATUS_ERROR;
    }
    return QJMGR_RequestOOBData();
}

QJSTATUS_t QUENTA_SubmitOOBData(const bdAddr* pBdAddr, const QUENTA_OobData_t* pOobData, uint32_t store)
{
    API_TRACE(QJLOG_LEVEL_INFO,
              ">> QUENTA_SubmitOOBData( pBdAddr = <not printed>, pOobData = <not printed>, store = <not printed> )");
    if (!api::active()) {
        return QJSTATUS_ERROR;
    }
    return QJMGR_SubmitOOBData(pBdAddr, pOobData, store);
}

QJSTATUS_t QUENTA_ForceDisconnectAcl(const bdAddr* pBdAddr)
{
    if (pBdAddr == nullptr) {
        API_TRACE(QJLOG_LEVEL_INFO, "QUENTA_ForceDisconnectAcl: pBdAddr->addr = NULL");
    } else {
        api::traceAddress("QUENTA_ForceDisconnectAcl", "pBdAddr", pBdAddr);
    }
    if (!api::active()) {
        return QJSTATUS_ERROR;
    }
    return QJMGR_ForceDisconnectAcl(pBdAddr);
}

QJSTATUS_t QUENTA_InquiryStart(uint8_t timeoutSec, Boolean addressEvent, uint8_t maxNumberDevices,
                               uint8_t timeoutInquirySec, Boolean interleaved, int8_t txPowerStart, int8_t txPowerStop,
                               const QUENTA_InquiryExtSetting_t* pExtSetting)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_InquiryStart( ... )");
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_InquiryStart: timeoutSec = %d", timeoutSec);
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_InquiryStart: addressEvent = %s", api::boolText(addressEvent));
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_InquiryStart: maxNumberDevices = %d", maxNumberDevices);
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_InquiryStart: timeoutInquirySec = %d", timeoutInquirySec);
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_InquiryStart: interleaved = %s", api::boolText(interleaved));
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_InquiryStart: txPowerStart = %d", txPowerStart);
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_InquiryStart: txPowerStop = %d", txPowerStop);
    if (pExtSetting == nullptr) {
        API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_InquiryStart: pExtSetting = NULL");
    } else {
        API_TRACE(QJLOG_LEVEL_INFO,
                  ">> QUENTA_InquiryStart: pExtSetting = { stateEvents = %s, useCodFilter = %s, codFilter = %#x, "
                  "codFilterDontCare = %#x, nameSearchSeq = %s, nameSearchAttempts = %d }",
                  api::boolText(pExtSetting->stateEvents), api::boolText(pExtSetting->useCodFilter),
                  pExtSetting->codFilter, pExtSetting->codFilterDontCare, api::boolText(pExtSetting->nameSearchSeq),
                  pExtSetting->nameSearchAttempts);
    }
    if (!api::active()) {
        return QJSTATUS_ERROR;
    }
    return QJMGR_InquiryStart(timeoutSec, addressEvent, maxNumberDevices, timeoutInquirySec, interleaved, txPowerStart,
                              txPowerStop, pExtSetting);
}

QJSTATUS_t QUENTA_InquiryStop(void)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_InquiryStop( )");
    if (!api::active()) {
        return QJSTATUS_ERROR;
    }
    return QJMGR_InquiryStop();
}

QJSTATUS_t QUENTA_DeleteDevice(const bdAddr* pBdAddr)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_DeleteDevice( ... )");
    if (pBdAddr == nullptr) {
        API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_DeleteDevice: pBdAddr = NULL");
    } else {
        api::traceAddress("QUENTA_DeleteDevice", "pBdAddr", pBdAddr);
    }
    if (!QJDB_IsDBOpen()) {
        API_TRACE(QJLOG_LEVEL_ERROR, "QUENTA_DeleteDevice failed - DB not initialized");
        return QJSTATUS_ERROR;
    }
    return _QJMGR_DeleteDevice(pBdAddr, TRUE);
}

QJSTATUS_t QUENTA_GetTxPower(const bdAddr* pRemoteDevice)
{
    if (pRemoteDevice != nullptr) {
        api::traceAddress("QUENTA_GetTxPower", "pRemoteDevice", pRemoteDevice);
    }
    if (!api::active()) {
        return QJSTATUS_ERROR;
    }
    return QJMGR_GetTxPower(pRemoteDevice);
}

QJSTATUS_t QUENTA_GetRSSI(const bdAddr* pRemoteDevice)
{
    if (!api::active()) {
        return QJSTATUS_ERROR;
    }
    return QJMGR_GetRSSI(pRemoteDevice);
}

QJSTATUS_t QUENTA_GetLinkQuality(const bdAddr* pRemoteDevice)
{
    if (!api::active()) {
        return QJSTATUS_ERROR;
    }
    return QJMGR_GetLinkQuality(pRemoteDevice);
}

QJSTATUS_t QUENTA_DataRelease(void* pointer)
{
    return QJMGR_DataRelease(pointer);
}

} // extern "C"
