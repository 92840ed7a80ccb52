// The API's call functions: each traces its call, is refused before the start-up event and for
// an id that is no call service, and hands the call to the call module. Memory locations, call
// records and request parameters are never traced.

#include <quenta/quenta.h>
#include <quenta/qjcallmgr.h>
#include <quenta/quenta_call.h>

#include "quenta/api/quenta_api_trace.h"
#include "quenta/service/qjservice_modules.h"

#include <cstdio>

namespace quenta::api {
namespace {

// Has to be a macro, so that __func__ and __LINE__ are those of the API function being traced.
#define API_TRACE(level, ...) QJLOG_Log((level), kModApi, __FILE__, __func__, __LINE__, __VA_ARGS__)
// Joined to the surrounding literals at compile time. Its two conversions take the two arguments
// ID_ARGS expands to, so the macros must be used together and in the same position.
#define ID_FMT "id = { id = %d, service = %s }"
// Expands its argument twice, so pass a plain variable and not an expression with side effects.
#define ID_ARGS(id) (id).id, QUENTAUTILS_QuentaService2String((id).service)

// Returns either a literal or the caller's buffer, so the result is valid only as long as that
// buffer. With 64 bytes, 61 characters fit between the quotes; a longer text is cut short and
// loses its closing quote, but never runs past the buffer.
const char* quoted(const char* text, char* buffer, size_t size)
{
    if (text == nullptr) {
        return "NULL";
    }
    std::snprintf(buffer, size, "\"%s\"", text);
    return buffer;
}

// Call functions log `wrongType` for an id of another service.
bool callService(QUENTA_ServiceId id, const char* wrongType = "Service not allowed")
{
    // The check that each call function makes before it reaches the call module. The default text
    // serves all of them but QUENTA_CallSendIndicatorValue.
    return serviceOfType(id, QUENTA_SERVICE_CALL, wrongType);
}

} // namespace
} // namespace quenta::api

using namespace quenta;
using quenta::api::callService;

extern "C" {

QJSTATUS_t QUENTA_CallAnswer(QUENTA_ServiceId id, Boolean releaseActive)
{
    // The trace comes before the check, so refused calls are logged too.
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_CallAnswer( " ID_FMT ", releaseActive = %s )", ID_ARGS(id),
              api::boolText(releaseActive));
    // Only the chosen branch of the conditional is evaluated, so the module is not called for a
    // refused id. The module gets the bare number, as the service part has been checked by then.
    return callService(id) ? QJCALL_Answer(id.id, releaseActive) : QJSTATUS_ERROR;
}

QJSTATUS_t QUENTA_CallDialNumber(QUENTA_ServiceId id, const char* number)
{
    // Room for the quoted copy in the log line; it must outlive the trace below.
    char text[64];
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_CallDialNumber( " ID_FMT ", number = %s )", ID_ARGS(id),
              api::quoted(number, text, sizeof text));
    // The module gets the caller's own string, so a number cut short in the log is still dialled
    // in full. A null number is traced as NULL and passed on as well.
    return callService(id) ? QJCALL_DialNumber(id.id, number) : QJSTATUS_ERROR;
}

QJSTATUS_t QUENTA_CallRedial(QUENTA_ServiceId id)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_CallRedial( " ID_FMT " )", ID_ARGS(id));
    return callService(id) ? QJCALL_Redial(id.id) : QJSTATUS_ERROR;
}

QJSTATUS_t QUENTA_CallMemoryDial(QUENTA_ServiceId id, const char* memoryLocation)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_CallMemoryDial( " ID_FMT ", <not printed> )", ID_ARGS(id));
    return callService(id) ? QJCALL_MemoryDial(id.id, memoryLocation) : QJSTATUS_ERROR;
}

QJSTATUS_t QUENTA_CallVoiceDial(QUENTA_ServiceId id, uint8_t timeout)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_CallVoiceDial( " ID_FMT ", timeout = %d )", ID_ARGS(id), timeout);
    return callService(id) ? QJCALL_VoiceDial(id.id, timeout) : QJSTATUS_ERROR;
}

QJSTATUS_t QUENTA_CallCancelVoiceDial(QUENTA_ServiceId id)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_CallCancelVoiceDial( " ID_FMT " )", ID_ARGS(id));
    return callService(id) ? QJCALL_CancelVoiceDial(id.id) : QJSTATUS_ERROR;
}

QJSTATUS_t QUENTA_CallHangup(QUENTA_ServiceId id, uint8_t callId)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_CallHangup( " ID_FMT ", callId = %d )", ID_ARGS(id), callId);
    // The call id is passed on unchecked; whether such a call exists is left to the module.
    return callService(id) ? QJCALL_Hangup(id.id, callId) : QJSTATUS_ERROR;
}

QJSTATUS_t QUENTA_CallReject(QUENTA_ServiceId id)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_CallReject( " ID_FMT " )", ID_ARGS(id));
    return callService(id) ? QJCALL_Reject(id.id) : QJSTATUS_ERROR;
}

QJSTATUS_t QUENTA_CallHangupAll(QUENTA_ServiceId id)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_CallHangupAll( " ID_FMT " )", ID_ARGS(id));
    return callService(id) ? QJCALL_HangupAll(id.id) : QJSTATUS_ERROR;
}

QJSTATUS_t QUENTA_CallDtmf(QUENTA_ServiceId id, const char* number, uint16_t delayMs)
{
    char text[64];
    // The small integer arguments are promoted to int in a variadic call, which is why %d suits
    // the 16-bit delay.
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_CallDtmf( " ID_FMT ", number = %s, delayMs = %d )", ID_ARGS(id),
              api::quoted(number, text, sizeof text), delayMs);
    return callService(id) ? QJCALL_Dtmf(id.id, number, delayMs) : QJSTATUS_ERROR;
}

QJSTATUS_t QUENTA_CallCancelDtmf(QUENTA_ServiceId id)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_CallCancelDtmf( " ID_FMT " )", ID_ARGS(id));
    return callService(id) ? QJCALL_CancelDtmf(id.id) : QJSTATUS_ERROR;
}

QJSTATUS_t QUENTA_CallSwitch(QUENTA_ServiceId id, uint8_t callId)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_CallSwitch( " ID_FMT ", callId = %d )", ID_ARGS(id), callId);
    return callService(id) ? QJCALL_Switch(id.id, callId) : QJSTATUS_ERROR;
}

QJSTATUS_t QUENTA_CallConference(QUENTA_ServiceId id)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_CallConference( " ID_FMT " )", ID_ARGS(id));
    return callService(id) ? QJCALL_Conference(id.id) : QJSTATUS_ERROR;
}

QJSTATUS_t QUENTA_CallTransferAudio(QUENTA_ServiceId id, Boolean toHf)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_CallTransferAudio( " ID_FMT ", toHf = %s )", ID_ARGS(id),
              api::boolText(toHf));
    // Checked on its own first, because the module has two functions to choose from: TRUE connects
    // the audio and FALSE disconnects it.
    if (!callService(id)) {
        return QJSTATUS_ERROR;
    }
    return toHf ? QJCALL_AudioConnect(id.id) : QJCALL_AudioDisconnect(id.id);
}

QJSTATUS_t QUENTA_CallAuthorizeAudio(QUENTA_ServiceId id, Boolean accept)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_CallAuthorizeAudio( " ID_FMT ", accept = %s )", ID_ARGS(id),
              api::boolText(accept));
    // A refusal goes to the module as well: FALSE is an answer to pass on, not a reason to skip
    // the call.
    return callService(id) ? QJCALL_AudioAuthorize(id.id, accept) : QJSTATUS_ERROR;
}

QJSTATUS_t QUENTA_CallVolume(QUENTA_ServiceId id, uint8_t volume, Boolean speaker)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_CallVolume( " ID_FMT ", volume = %d, speaker = %s )", ID_ARGS(id), volume,
              api::boolText(speaker));
    // The volume is neither clamped nor checked here, so any value from 0 to 255 reaches the
    // module.
    return callService(id) ? QJCALL_Volume(id.id, volume, speaker) : QJSTATUS_ERROR;
}

QJSTATUS_t QUENTA_CallRequest(QUENTA_ServiceId id, int requestType, void* requestParam)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_CallRequest( " ID_FMT ", requestType = %d )", ID_ARGS(id), requestType);
    // The public type is signed and the module's is not, so -1 arrives as 4294967295. Negative
    // values are not refused here.
    return callService(id) ? QJCALL_CallRequest(id.id, static_cast<uint32_t>(requestType), requestParam) : QJSTATUS_ERROR;
}

QJSTATUS_t QUENTA_CallReadCallList(QUENTA_ServiceId id, void* pCallList)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_CallReadCallList( " ID_FMT ", pCallList = <not printed> )", ID_ARGS(id));
    // The public signature is untyped, and no length goes with the pointer. The caller must supply
    // memory that fits what the module expects.
    return callService(id) ? QJCALL_ReadCallList(id.id, static_cast<uint8_t*>(pCallList)) : QJSTATUS_ERROR;
}

QJSTATUS_t QUENTA_CallReadCallInfo(QUENTA_ServiceId id, uint8_t callId, void* pCallInfo)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_CallReadCallInfo( " ID_FMT ", callId = %d, pCallInfo = <not printed> )",
              ID_ARGS(id), callId);
    // The cast is not checked: the pointer must really refer to a QJCALL_CallInfo.
    return callService(id) ? QJCALL_ReadCallInfo(id.id, callId, static_cast<QJCALL_CallInfo*>(pCallInfo)) : QJSTATUS_ERROR;
}

QJSTATUS_t QUENTA_CallSendIndicatorValue(QUENTA_ServiceId id, int indicator, uint16_t value)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_CallSendIndicatorValue(" ID_FMT ", indicator = %d, value = %d)", ID_ARGS(id),
              indicator, value);
    // Passes its own refusal text, which differs from the default only in its capitals. Anything
    // that searches the log for the message has to allow for both spellings.
    return callService(id, "Service Not Allowed") ? QJCALL_SendIndicatorValue(id.id, static_cast<uint32_t>(indicator), value) : QJSTATUS_ERROR;
}

QJSTATUS_t QUENTA_CallResponseAndHold(QUENTA_ServiceId id, int action)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_CallResponseAndHold( " ID_FMT ", action = %d )", ID_ARGS(id), action);
    // As with the request type, a negative action wraps to a large unsigned value and is left for
    // the module to judge.
    return callService(id) ? QJCALL_CallResponseAndHold(id.id, static_cast<uint32_t>(action)) : QJSTATUS_ERROR;
}

} // extern "C"
