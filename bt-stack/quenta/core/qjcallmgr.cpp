// The call module (hands-free unit) as far as it goes without its hands-free channels: it starts
// and stops with the library, and refuses every service instance.

#include "quenta/core/qjservice_channelless.h"
#include "quenta/core/qjservice_modules.h"

namespace {
quenta::services::ChannelLessModule callModule(48, "QJCALL");
} // namespace

extern "C" {

QJSTATUS_t QJCALL_Init(uint32_t hfpSupportedFeatures)
{
    QJLOG_Log(7, 48, __FILE__, __func__, __LINE__, "Hands-free supported features %#x", hfpSupportedFeatures);
    return callModule.init();
}

QJSTATUS_t QJCALL_DeInit(void)
{
    return callModule.deInit(QJSTATUS_NO_ACTION, nullptr);
}

QJSTATUS_t QJCALL_GetDefaultServiceSettings(void* pSettings)
{
    return callModule.defaults(pSettings, "QJCALL_GetDefaultServiceSettings: pSettings = NULL");
}

QJSTATUS_t QJCALL_ServiceCreate(const void* pSettings, QUENTA_ServiceId* pId, uint64_t)
{
    return callModule.create(pSettings, pId);
}

QJSTATUS_t QJCALL_ServiceDelete(QUENTA_ServiceId)
{
    return callModule.refuse("ServiceDelete");
}

QJSTATUS_t QJCALL_ServiceConnInfo(QUENTA_ServiceId, void* pInfo)
{
    if (pInfo == nullptr) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    return callModule.refuse("ServiceConnInfo");
}

QJSTATUS_t QJCALL_ServiceDataSend(QUENTA_ServiceId, uint16_t, void*)
{
    return callModule.refuse("ServiceDataSend");
}

} // extern "C"
