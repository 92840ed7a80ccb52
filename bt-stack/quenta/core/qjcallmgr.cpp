// The call module (hands-free unit) as far as it goes without its hands-free channels: it starts
// and stops with the library, and refuses every service instance and every call command.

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

QJSTATUS_t QJCALL_Answer(QUENTA_ServiceId, Boolean)
{
    return callModule.refuse("Answer");
}

QJSTATUS_t QJCALL_DialNumber(QUENTA_ServiceId, const char*)
{
    return callModule.refuse("DialNumber");
}

QJSTATUS_t QJCALL_Redial(QUENTA_ServiceId)
{
    return callModule.refuse("Redial");
}

QJSTATUS_t QJCALL_MemoryDial(QUENTA_ServiceId, const char*)
{
    return callModule.refuse("MemoryDial");
}

QJSTATUS_t QJCALL_VoiceDial(QUENTA_ServiceId, uint8_t)
{
    return callModule.refuse("VoiceDial");
}

QJSTATUS_t QJCALL_CancelVoiceDial(QUENTA_ServiceId)
{
    return callModule.refuse("CancelVoiceDial");
}

QJSTATUS_t QJCALL_Hangup(QUENTA_ServiceId, uint8_t)
{
    return callModule.refuse("Hangup");
}

QJSTATUS_t QJCALL_Reject(QUENTA_ServiceId)
{
    return callModule.refuse("Reject");
}

QJSTATUS_t QJCALL_HangupAll(QUENTA_ServiceId)
{
    return callModule.refuse("HangupAll");
}

QJSTATUS_t QJCALL_Dtmf(QUENTA_ServiceId, const char*, uint16_t)
{
    return callModule.refuse("Dtmf");
}

QJSTATUS_t QJCALL_CancelDtmf(QUENTA_ServiceId)
{
    return callModule.refuse("CancelDtmf");
}

QJSTATUS_t QJCALL_Switch(QUENTA_ServiceId, uint8_t)
{
    return callModule.refuse("Switch");
}

QJSTATUS_t QJCALL_Conference(QUENTA_ServiceId)
{
    return callModule.refuse("Conference");
}

QJSTATUS_t QJCALL_AudioConnect(QUENTA_ServiceId)
{
    return callModule.refuse("AudioConnect");
}

QJSTATUS_t QJCALL_AudioDisconnect(QUENTA_ServiceId)
{
    return callModule.refuse("AudioDisconnect");
}

QJSTATUS_t QJCALL_AudioAuthorize(QUENTA_ServiceId, Boolean)
{
    return callModule.refuse("AudioAuthorize");
}

QJSTATUS_t QJCALL_Volume(QUENTA_ServiceId, uint8_t, Boolean)
{
    return callModule.refuse("Volume");
}

QJSTATUS_t QJCALL_CallRequest(QUENTA_ServiceId, int, void*)
{
    return callModule.refuse("CallRequest");
}

QJSTATUS_t QJCALL_ReadCallList(QUENTA_ServiceId, void*)
{
    return callModule.refuse("ReadCallList");
}

QJSTATUS_t QJCALL_ReadCallInfo(QUENTA_ServiceId, uint8_t, void*)
{
    return callModule.refuse("ReadCallInfo");
}

QJSTATUS_t QJCALL_SendIndicatorValue(QUENTA_ServiceId, int, uint16_t)
{
    return callModule.refuse("SendIndicatorValue");
}

} // extern "C"
