// The API's phonebook functions: each traces its call, is refused before the start-up event and
// for an id that is no phonebook service, and hands the call to the phonebook module. Request
// records are never traced.

#include <quenta/quenta.h>
#include <quenta/quenta_pim.h>

#include "quenta/api/quenta_api_trace.h"

namespace quenta::api {
namespace {

#define API_TRACE(level, ...) QJLOG_Log((level), kModApi, __FILE__, __func__, __LINE__, __VA_ARGS__)
#define ID_FMT "id = { id = %d, service = %s }"
#define ID_ARGS(id) (id).id, QUENTAUTILS_QuentaService2String((id).service)

bool pimService(QUENTA_ServiceId id)
{
    return serviceOfType(id, QUENTA_SERVICE_PIM);
}

} // namespace
} // namespace quenta::api

using namespace quenta;
using quenta::api::pimService;

extern "C" {

QJSTATUS_t QUENTA_PimRefresh(QUENTA_ServiceId id, const QJPIM_RefreshParams* refreshParams)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_PimRefresh( " ID_FMT ", refreshParams = <not printed> )", ID_ARGS(id));
    if (!pimService(id)) {
        return QJSTATUS_ERROR;
    }
    // The module keeps working on the request after the caller's record is gone.
    QJPIM_RefreshParams copy{};
    if (refreshParams != nullptr) {
        copy = *refreshParams;
    }
    return QJPIM_Refresh(id, refreshParams != nullptr ? &copy : nullptr);
}

QJSTATUS_t QUENTA_PimRefreshAbort(QUENTA_ServiceId id)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_PimRefreshAbort( " ID_FMT " )", ID_ARGS(id));
    return pimService(id) ? QJPIM_RefreshAbort(id) : QJSTATUS_ERROR;
}

QJSTATUS_t QUENTA_PimReset(QUENTA_ServiceId id, const bdAddr* pRemoteDevice, Boolean methods, Boolean pbSyncReset)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_PimReset: " ID_FMT, ID_ARGS(id));
    if (pRemoteDevice == nullptr) {
        API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_PimReset: pRemoteDevice = NULL");
    } else {
        const bdAddr& a = *pRemoteDevice;
        API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_PimReset: pRemoteDevice = %02X:%02X:%02X:%02X:%02X:%02X", a.addr[5],
                  a.addr[4], a.addr[3], a.addr[2], a.addr[1], a.addr[0]);
    }
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_PimReset: methods = %s", api::boolText(methods));
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_PimReset: pbSyncReset = %s", api::boolText(pbSyncReset));
    return pimService(id) ? QJPIM_Reset(pRemoteDevice, methods, pbSyncReset) : QJSTATUS_ERROR;
}

QJSTATUS_t QUENTA_PimGetList(QUENTA_ServiceId id, uint32_t storage, uint16_t listStartOffset, uint16_t maxListCount,
                             uint16_t* pPhonebookSize)
{
    API_TRACE(QJLOG_LEVEL_INFO,
              ">> QUENTA_PimGetList( " ID_FMT ", storage = %u, start = %u, max = %u, * <other params not printed> * )",
              ID_ARGS(id), storage, listStartOffset, maxListCount);
    if (!pimService(id)) {
        return QJSTATUS_ERROR;
    }
    QJPIM_GetListParams request{};
    request.storage = storage;
    request.listStartOffset = listStartOffset;
    request.maxListCount = maxListCount;
    request.pPhonebookSize = pPhonebookSize;
    return QJPIM_GetList(id, &request);
}

QJSTATUS_t QUENTA_PimGetListEx(QUENTA_ServiceId id, const QJPIM_GetListParams* request)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_PimGetListEx( " ID_FMT ", request = <not printed> )", ID_ARGS(id));
    return pimService(id) ? QJPIM_GetList(id, request) : QJSTATUS_ERROR;
}

QJSTATUS_t QUENTA_PimGet(QUENTA_ServiceId id, uint32_t storage, uint64_t handleLow, uint64_t handleHigh)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_PimGet( " ID_FMT ", storage = %u, handle = %016llX%016llX )", ID_ARGS(id),
              storage, static_cast<unsigned long long>(handleHigh), static_cast<unsigned long long>(handleLow));
    if (!pimService(id)) {
        return QJSTATUS_ERROR;
    }
    QJPIM_GetParams request{};
    request.storage = storage;
    request.handle[0] = handleLow;
    request.handle[1] = handleHigh;
    return QJPIM_Get(id, &request);
}

QJSTATUS_t QUENTA_PimGetEx(QUENTA_ServiceId id, const QJPIM_GetParams* request)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_PimGetEx( " ID_FMT ", request = <not printed> )", ID_ARGS(id));
    return pimService(id) ? QJPIM_Get(id, request) : QJSTATUS_ERROR;
}

} // extern "C"
