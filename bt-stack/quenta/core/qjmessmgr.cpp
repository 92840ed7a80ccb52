// The message module (MAP client) as far as it goes without its message channels: it starts and
// stops with the library, and refuses every service instance.

#include "quenta/core/qjservice_channelless.h"
#include "quenta/core/qjservice_modules.h"

namespace {
quenta::services::ChannelLessModule messageModule(60, "QJMSG");
} // namespace

extern "C" {

QJSTATUS_t QJMSG_Init(void)
{
    return messageModule.init();
}

QJSTATUS_t QJMSG_DeInit(void)
{
    return messageModule.deInit(QJSTATUS_ERROR, "Can't deinit, not initialized");
}

QJSTATUS_t QJMSG_GetDefaultServiceSettings(void* pSettings)
{
    return messageModule.defaults(pSettings, "QJMSG_GetDefaultServiceSettings: pSettings = NULL");
}

QJSTATUS_t QJMSG_ServiceCreate(const void* pSettings, QUENTA_ServiceId* pId, uint64_t)
{
    return messageModule.create(pSettings, pId);
}

QJSTATUS_t QJMSG_ServiceDelete(QUENTA_ServiceId)
{
    return messageModule.refuse("ServiceDelete");
}

QJSTATUS_t QJMSG_ServiceConnInfo(QUENTA_ServiceId, void*)
{
    return messageModule.refuse("ServiceConnInfo");
}

QJSTATUS_t QJMSG_DataRelease(QUENTA_ServiceId, void*)
{
    return messageModule.refuse("DataRelease");
}

QJSTATUS_t QJMSG_ServiceConnect(QUENTA_ServiceId, const bdAddr*)
{
    return messageModule.refuse("ServiceConnect");
}

QJSTATUS_t QJMSG_ServiceDisconnect(QUENTA_ServiceId)
{
    return messageModule.refuse("ServiceDisconnect");
}

} // extern "C"
