// The media module (A2DP sink with remote control) as far as it goes without its media channel:
// it starts and stops with the library, and refuses every service instance. The registry's
// audio-event callback has no stream to report on.

#include "quenta/core/qjservice_channelless.h"
#include "quenta/core/qjservice_modules.h"

namespace {
quenta::services::ChannelLessModule mediaModule(52, "QJMEDIA");
} // namespace

extern "C" {

QJSTATUS_t QJMEDIA_Init(QJMEDIA_AudioEventCb_t audioEventCb)
{
    if (audioEventCb == nullptr) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    return mediaModule.init();
}

QJSTATUS_t QJMEDIA_DeInit(void)
{
    return mediaModule.deInit(QJSTATUS_NO_ACTION, nullptr);
}

QJSTATUS_t QJMEDIA_GetDefaultServiceSettings(void* pSettings)
{
    return mediaModule.defaults(pSettings, "QJMEDIA_GetDefaultServiceSettings: pSettings = NULL");
}

QJSTATUS_t QJMEDIA_ServiceCreate(const void* pSettings, QUENTA_ServiceId* pId, uint64_t)
{
    return mediaModule.create(pSettings, pId);
}

QJSTATUS_t QJMEDIA_ServiceDelete(QUENTA_ServiceId)
{
    return mediaModule.refuse("ServiceDelete");
}

QJSTATUS_t QJMEDIA_ServiceConnInfo(QUENTA_ServiceId, void*)
{
    return mediaModule.refuse("ServiceConnInfo");
}

QJSTATUS_t QJMEDIA_ServiceConnect(QUENTA_ServiceId, const bdAddr*)
{
    return mediaModule.refuse("ServiceConnect");
}

QJSTATUS_t QJMEDIA_ServiceDisconnect(QUENTA_ServiceId)
{
    return mediaModule.refuse("ServiceDisconnect");
}

// No media channel, so no remote device of one.
Boolean QJMEDIA_IsA2dpSupported(uint8_t)
{
    return FALSE;
}

Boolean QJMEDIA_IsAvrcpSupported(uint8_t)
{
    return FALSE;
}

} // extern "C"
