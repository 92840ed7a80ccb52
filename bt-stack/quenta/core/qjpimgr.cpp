// The phonebook module (PBAP client) as far as it goes without its phonebook channels: it starts
// and stops with the library, and refuses every service instance.

#include "quenta/core/qjservice_channelless.h"
#include "quenta/core/qjservice_modules.h"

namespace {
quenta::services::ChannelLessModule pimModule(55, "QJPIM");
} // namespace

extern "C" {

QJSTATUS_t QJPIM_Init(void)
{
    return pimModule.init();
}

QJSTATUS_t QJPIM_DeInit(void)
{
    return pimModule.deInit(QJSTATUS_ERROR, "Can't deinit, not initialized");
}

QJSTATUS_t QJPIM_GetDefaultServiceSettings(void* pSettings)
{
    return pimModule.defaults(pSettings, "QJPIM_GetDefaultServiceSettings: pSettings = NULL");
}

QJSTATUS_t QJPIM_ServiceCreate(const void* pSettings, QUENTA_ServiceId* pId, uint64_t)
{
    return pimModule.create(pSettings, pId);
}

QJSTATUS_t QJPIM_ServiceDelete(QUENTA_ServiceId)
{
    return pimModule.refuse("ServiceDelete");
}

QJSTATUS_t QJPIM_ServiceConnInfo(QUENTA_ServiceId, void*)
{
    return pimModule.refuse("ServiceConnInfo");
}

QJSTATUS_t QJPIM_DataRelease(QUENTA_ServiceId, void*)
{
    return pimModule.refuse("DataRelease");
}

QJSTATUS_t QJPIM_ServiceConnect(QUENTA_ServiceId, const bdAddr*)
{
    return pimModule.refuse("ServiceConnect");
}

QJSTATUS_t QJPIM_ServiceDisconnect(QUENTA_ServiceId)
{
    return pimModule.refuse("ServiceDisconnect");
}

} // extern "C"
