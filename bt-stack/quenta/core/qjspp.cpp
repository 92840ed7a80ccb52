// The serial-port module as far as it goes without RFCOMM ports: it starts and stops with the
// library, and refuses every port.

#include "quenta/core/qjservice_channelless.h"
#include "quenta/core/qjservice_modules.h"

namespace {
quenta::services::ChannelLessModule sppModule(61, "QJSPP");
// A create needs no id record of the caller's: the port's id comes with its event.
const int kNoIdRecord = 0;
} // namespace

extern "C" {

QJSTATUS_t QJSPP_Init(void)
{
    return sppModule.init();
}

QJSTATUS_t QJSPP_DeInit(void)
{
    return sppModule.deInit(QJSTATUS_NO_ACTION, nullptr);
}

QJSTATUS_t QJSPP_GetDefaultServiceSettings(void* pSettings)
{
    return sppModule.defaults(pSettings, "QJSPP_GetDefaultServiceSettings: pSettings = NULL");
}

QJSTATUS_t QJSPP_ServiceCreate(const void* pSettings, uint64_t)
{
    return sppModule.create(pSettings, &kNoIdRecord);
}

QJSTATUS_t QJSPP_ServiceDelete(QUENTA_ServiceId)
{
    return sppModule.refuse("ServiceDelete");
}

QJSTATUS_t QJSPP_ServiceConnInfo(QUENTA_ServiceId, void*)
{
    return sppModule.refuse("ServiceConnInfo");
}

QJSTATUS_t QJSPP_ServiceDataSend(QUENTA_ServiceId, uint16_t, void*)
{
    return sppModule.refuse("ServiceDataSend");
}

QJSTATUS_t QJSPP_ServiceDataRelease(QUENTA_ServiceId, void*)
{
    return sppModule.refuse("ServiceDataRelease");
}

QJSTATUS_t QJSPP_ServiceConnect(QUENTA_ServiceId, const bdAddr*, const uint8_t*)
{
    return sppModule.refuse("ServiceConnect");
}

QJSTATUS_t QJSPP_ServiceDisconnect(QUENTA_ServiceId)
{
    return sppModule.refuse("ServiceDisconnect");
}

} // extern "C"
