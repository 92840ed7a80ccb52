// The API functions that make, inspect and remove service instances: each traces its call and
// hands it to the module of the service type. Settings records and data buffers are never traced.

#include <quenta/qjmgr.h>
#include <quenta/qjcallmgr.h>
#include <quenta/qjmediamgr.h>
#include <quenta/qjmessmgr.h>
#include <quenta/qjpimgr.h>
#include <quenta/qjspp.h>
#include <quenta/quenta.h>

#include "quenta/api/quenta_api_trace.h"
#include "quenta/service/qjservice_modules.h"

namespace quenta::api {
namespace {

#define API_TRACE(level, ...) QJLOG_Log((level), kModApi, __FILE__, __func__, __LINE__, __VA_ARGS__)

// Which module serves a service type.
enum class Family { Call, Media, Pim, Message, SerialPort, NotSupported, Unknown };

// Profile families the library has no module for.
constexpr uint32_t kNotSupported = QUENTA_SERVICE_CALL_GW | QUENTA_SERVICE_MEDIA_AUDIO_STREAMER |
                                   QUENTA_SERVICE_FILE_SERVER | QUENTA_SERVICE_NETWORK | QUENTA_SERVICE_LOW_ENERGY |
                                   QUENTA_SERVICE_LOW_ENERGY_SERVER | QUENTA_SERVICE_CALENDAR | QUENTA_SERVICE_HID |
                                   QUENTA_SERVICE_HID_HOST;

Family familyOf(uint32_t service)
{
    switch (service) {
    case QUENTA_SERVICE_CALL:
        return Family::Call;
    case QUENTA_SERVICE_MEDIA_AUDIO:
        return Family::Media;
    case QUENTA_SERVICE_PIM:
        return Family::Pim;
    case QUENTA_SERVICE_MESSAGE:
        return Family::Message;
    case QUENTA_SERVICE_SERIAL_PORT:
        return Family::SerialPort;
    default:
        // Exactly one bit of the set: a combination is no service type.
        return (service & kNotSupported) == service && (service & (service - 1)) == 0 && service != 0
                   ? Family::NotSupported
                   : Family::Unknown;
    }
}

QJSTATUS_t unknownService()
{
    API_TRACE(QJLOG_LEVEL_INFO, "Unknown service");
    return QJSTATUS_ERROR;
}

void traceId(const char* function, QUENTA_ServiceId id, uint32_t level = 6)
{
    API_TRACE(level, ">> %s( id = { id = %d, service = %s })", function, id.id,
              QUENTAUTILS_QuentaService2String(id.service));
}

void logCreated(const char* what, QJSTATUS_t status, const QUENTA_ServiceId& id)
{
    API_TRACE(QJLOG_LEVEL_INFO, "Created %s service with status %d and got id:%d service:%d", what,
              static_cast<int>(status), id.id, static_cast<int>(id.service));
}

} // namespace
} // namespace quenta::api

using namespace quenta;
using quenta::api::Family;

extern "C" {

QJSTATUS_t QUENTA_GetDefaultServiceSettings(void* pSettings, uint32_t service)
{
    if (!api::active()) {
        return QJSTATUS_ERROR;
    }
    if (pSettings == nullptr) {
        API_TRACE(QJLOG_LEVEL_WARNING, "QUENTA_GetDefaultServiceSettings: pSettings = NULL");
        return QJSTATUS_INVALID_PARAMETER;
    }
    if ((service & 0x7FFFFFFFu) == 0) {
        API_TRACE(QJLOG_LEVEL_WARNING, "QUENTA_GetDefaultServiceSettings: Service unknown/not specified");
        return QJSTATUS_INVALID_PARAMETER;
    }
    switch (api::familyOf(service)) {
    case Family::Call:
        return QJCALL_GetDefaultServiceSettings(static_cast<QJCALL_ServiceSettings*>(pSettings));
    case Family::Media:
        return QJMEDIA_GetDefaultServiceSettings(pSettings);
    case Family::Pim:
        return QJPIM_GetDefaultServiceSettings(pSettings);
    case Family::Message:
        return QJMSG_GetDefaultServiceSettings(pSettings);
    case Family::SerialPort:
        return QJSPP_GetDefaultServiceSettings(pSettings);
    case Family::NotSupported:
        return QJSTATUS_NOT_SUPPORTED;
    case Family::Unknown:
        break;
    }
    API_TRACE(QJLOG_LEVEL_WARNING, "QUENTA_GetDefaultServiceSettings: Service not supported.");
    return QJSTATUS_NOT_SUPPORTED;
}

QJSTATUS_t QUENTA_ServiceCreateEx(uint32_t service, const void* pSetting, uint64_t context)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_ServiceCreate( ... )");
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_ServiceCreate: service = %s", QUENTAUTILS_QuentaService2String(service));
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_ServiceCreate: pSetting = <not printed>");
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_ServiceCreate: context = %llu", static_cast<unsigned long long>(context));
    if (!api::active()) {
        return QJSTATUS_ERROR;
    }
    QUENTA_ServiceId id{};
    QJSTATUS_t status = QJSTATUS_ERROR;
    switch (api::familyOf(service)) {
    case Family::Call:
        status = QJCALL_ServiceCreate(static_cast<const QJCALL_ServiceSettings*>(pSetting), &id, context);
        api::logCreated("call", status, id);
        return status;
    case Family::Media:
        status = QJMEDIA_ServiceCreate(pSetting, &id, context);
        api::logCreated("media", status, id);
        return status;
    case Family::Pim:
        status = QJPIM_ServiceCreate(pSetting, &id, context);
        api::logCreated("PIM", status, id);
        return status;
    case Family::Message:
        status = QJMSG_ServiceCreate(pSetting, &id, context);
        api::logCreated("message", status, id);
        return status;
    case Family::SerialPort:
        status = QJSPP_ServiceCreate(pSetting, context);
        API_TRACE(QJLOG_LEVEL_INFO, "Created SPP service with status:%d", static_cast<int>(status));
        return status;
    case Family::NotSupported:
        return QJSTATUS_NOT_SUPPORTED;
    case Family::Unknown:
        break;
    }
    return api::unknownService();
}

QJSTATUS_t QUENTA_ServiceCreate(uint32_t service, const void* pSetting)
{
    return QUENTA_ServiceCreateEx(service, pSetting, 0);
}

QJSTATUS_t QUENTA_ServiceDelete(QUENTA_ServiceId id)
{
    api::traceId("QUENTA_ServiceDelete", id);
    switch (api::familyOf(id.service)) {
    case Family::Call:
        return QJCALL_ServiceDelete(id.id);
    case Family::Media:
        return QJMEDIA_ServiceDelete(id);
    case Family::Pim:
        return QJPIM_ServiceDelete(id);
    case Family::Message:
        return QJMSG_ServiceDelete(id);
    case Family::SerialPort:
        return QJSPP_ServiceDelete(id);
    case Family::NotSupported:
        return QJSTATUS_NOT_SUPPORTED;
    case Family::Unknown:
        break;
    }
    return api::unknownService();
}

QJSTATUS_t QUENTA_ServiceConnInfo(QUENTA_ServiceId id, void* pInfo)
{
    api::traceId("QUENTA_ServiceConnInfo", id, 8);
    API_TRACE(QJLOG_LEVEL_VERBOSE, ">> QUENTA_ServiceConnInfo: pInfo = <not printed>");
    switch (api::familyOf(id.service)) {
    case Family::Call:
        return QJCALL_ServiceConnInfo(id.id, static_cast<QJCALL_ConnInfo*>(pInfo));
    case Family::Media:
        return QJMEDIA_ServiceConnInfo(id, pInfo);
    case Family::Pim:
        return QJPIM_ServiceConnInfo(id, pInfo);
    case Family::Message:
        return QJMSG_ServiceConnInfo(id, pInfo);
    case Family::SerialPort:
        return QJSPP_ServiceConnInfo(id, pInfo);
    case Family::NotSupported:
        return QJSTATUS_NOT_SUPPORTED;
    case Family::Unknown:
        break;
    }
    return api::unknownService();
}

QJSTATUS_t QUENTA_ServiceDataSend(QUENTA_ServiceId id, uint16_t dataLength, void* pData)
{
    api::traceId("QUENTA_ServiceDataSend", id, 8);
    API_TRACE(QJLOG_LEVEL_VERBOSE, ">> QUENTA_ServiceDataSend: dataLength = %u, pData = <not printed>", dataLength);
    if (!api::active()) {
        return QJSTATUS_ERROR;
    }
    switch (id.service) {
    case QUENTA_SERVICE_CALL:
        return QJCALL_ServiceDataSend(id.id, dataLength, static_cast<const char*>(pData));
    case QUENTA_SERVICE_SERIAL_PORT:
        return QJSPP_ServiceDataSend(id, dataLength, pData);
    case QUENTA_SERVICE_CALL_GW:
    case QUENTA_SERVICE_NETWORK:
        return QJSTATUS_NOT_SUPPORTED;
    default:
        return api::unknownService();
    }
}

QJSTATUS_t QUENTA_ServiceConnectEx(QUENTA_ServiceId id, const bdAddr* pRemoteDevice, const void* pParams)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_ServiceConnectEx( ... )");
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_ServiceConnectEx: id.service = %s, id.id = %d",
              QUENTAUTILS_QuentaService2String(id.service), id.id);
    if (pRemoteDevice != nullptr) {
        const bdAddr& a = *pRemoteDevice;
        API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_ServiceConnectEx: pRemoteDevice = %02X:%02X:%02X:%02X:%02X:%02X %02X",
                  a.addr[5], a.addr[4], a.addr[3], a.addr[2], a.addr[1], a.addr[0], a.addr[6]);
    } else {
        API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_ServiceConnectEx: pRemoteDevice = NULL");
    }
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_ServiceConnectEx: pParams = %p", pParams);
    if (!api::active()) {
        return QJSTATUS_ERROR;
    }
    return QJMGR_ServiceConnect(id, pRemoteDevice, pParams);
}

QJSTATUS_t QUENTA_ServiceConnect(QUENTA_ServiceId id, const bdAddr* pRemoteDevice)
{
    return QUENTA_ServiceConnectEx(id, pRemoteDevice, nullptr);
}

QJSTATUS_t QUENTA_ServiceDisconnect(QUENTA_ServiceId id)
{
    api::traceId("QUENTA_ServiceDisconnect", id);
    return QJMGR_ServiceDisconnect(id, FALSE);
}

QJSTATUS_t QUENTA_Authorize(const QUENTA_IdsAddr_t* idsAddr, Boolean allow)
{
    if (idsAddr != nullptr) {
        const bdAddr& a = idsAddr->addr;
        API_TRACE(QJLOG_LEVEL_INFO,
                  ">> QUENTA_Authorize( idsAddr = { id = { id = %d, service = %s }, bdAddr = "
                  "%02X:%02X:%02X:%02X:%02X:%02X %02X }, allow = %s)",
                  idsAddr->id.id, QUENTAUTILS_QuentaService2String(idsAddr->id.service), a.addr[5], a.addr[4],
                  a.addr[3], a.addr[2], a.addr[1], a.addr[0], a.addr[6], api::boolText(allow));
    } else {
        API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_Authorize( idsAddr = NULL, allow = %s)", api::boolText(allow));
    }
    if (!api::active()) {
        return QJSTATUS_ERROR;
    }
    return QJMGR_Authorize(idsAddr, allow);
}

QJSTATUS_t QUENTA_ServiceDataRelease(QUENTA_ServiceId id, void* pData)
{
    switch (id.service) {
    case QUENTA_SERVICE_PIM:
        return QJPIM_DataRelease(id, pData);
    case QUENTA_SERVICE_MESSAGE:
        return QJMSG_DataRelease(id, pData);
    case QUENTA_SERVICE_SERIAL_PORT:
        return QJSPP_ServiceDataRelease(id, pData);
    case QUENTA_SERVICE_FILE_SERVER:
    case QUENTA_SERVICE_LOW_ENERGY:
    case QUENTA_SERVICE_LOW_ENERGY_SERVER:
    case QUENTA_SERVICE_CALENDAR:
        return QJSTATUS_ERROR;
    default:
        // Call and media data, and the blocks of every other event, are plain blocks.
        return QJMGR_DataRelease(pData);
    }
}

} // extern "C"
