// The call service's requests from the application: each checks its arguments and the channel's
// state, then queues the command that the worker carries out.

#include <quenta/qjcallmgr.h>
#include <quenta/qjosal_heap.h>
#include <quenta/qjutils.h>

#include "portal/osal/common/qjosal_lock.h"
#include "quenta/call/qjcallmgr_internal.h"
#include "quenta/base/qjcheck.h"

#include <cstring>

namespace quenta::call {

namespace {

// Which characters an AT command may carry from a caller's text: dialling digits and pauses, a
// memory location's digits, DTMF tones. Anything else could end the command and start another.
bool allowedIn(const char* text, uint16_t length, const char* allowed)
{
    for (uint16_t i = 0; i < length; ++i) {
        // strchr also matches the zero that ends `allowed`, so without the separate test a zero
        // byte in the text would pass as an allowed character. With a length of 0 the loop never
        // reads `text`, which is what lets postDial and QJCALL_Dtmf turn a null pointer into
        // length 0.
        if (text[i] == '\0' || std::strchr(allowed, text[i]) == nullptr) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" {

namespace {

// The checks every call operation starts with; `status` is set when it refuses.
Channel* connectedChannel(uint8_t id, QJSTATUS_t& status)
{
    Channel* channel = channelOf(id);
    if (channel == nullptr) {
        status = QJSTATUS_ERROR;
        return nullptr;
    }
    // Callers return `status` unchanged, so an id without a channel is reported as QJSTATUS_ERROR
    // and a known channel that is not connected as QJSTATUS_NO_CONNECTION.
    if (!connected(channel)) {
        status = QJSTATUS_NO_CONNECTION;
        return nullptr;
    }
    return channel;
}

// For requests that need nothing but a connected channel. A result of QJSTATUS_OK means only that
// the command was queued; the starter for `fid` makes the kit request later, when the worker takes
// the command.
QJSTATUS_t postExternal(uint8_t id, uint32_t fid, const CommandParams* params)
{
    QJSTATUS_t status = QJSTATUS_OK;
    Channel* channel = connectedChannel(id, status);
    return channel == nullptr ? status : postCommand(channel, kExtPending, fid, 0, params);
}

// Shared by number and memory dialling, which differ only in `fid` and in the characters they
// allow. The connection is checked before the text, so a bad number on an unconnected channel
// gives the connection's status.
QJSTATUS_t postDial(uint8_t id, uint32_t fid, const char* text, const char* allowed)
{
    QJSTATUS_t status = QJSTATUS_OK;
    Channel* channel = connectedChannel(id, status);
    if (channel == nullptr) {
        return status;
    }
    // The bound cuts a longer text to QJCALL_TEXT_SIZE - 1 characters instead of refusing it, and
    // stops the scan if no terminator turns up. A null text becomes length 0, passes the character
    // check and is queued as an empty text.
    const uint16_t length = text == nullptr ? 0 : static_cast<uint16_t>(strnlen(text, QJCALL_TEXT_SIZE - 1));
    if (!allowedIn(text, length, allowed)) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    CommandParams p{};
    p.text.length = length;
    p.text.text = text;
    return postCommand(channel, kExtPending, fid, 0, &p);
}

// QUENTA_CALL_ID_INVALID is accepted on purpose: it means that the caller names no particular
// call, and the starters for hang up and switch then choose the action from the call state or act
// on the active call.
bool validCallId(uint8_t callId)
{
    return callId < QUENTA_CALL_NUMBER_OF_CALLS || callId == QUENTA_CALL_ID_INVALID;
}

// A voice-recognition request, for a gateway that offers voice recognition.
QJSTATUS_t postVoiceRecognition(uint8_t id, uint32_t fid)
{
    QJSTATUS_t status = QJSTATUS_OK;
    Channel* channel = connectedChannel(id, status);
    if (channel == nullptr) {
        return status;
    }
    // The feature bit comes from the gateway, so it is tested only after the connection check has
    // passed.
    if ((channel->agFeatures & kAgVoiceRecognition) == 0) {
        return QJSTATUS_NOT_SUPPORTED;
    }
    return postCommand(channel, kExtPending, fid, 0, nullptr);
}

} // namespace

QJ_API QJSTATUS_t QJCALL_ServiceDataSend(uint8_t id, uint16_t length, const char* text)
{
    // The null test applies only when the id has a channel; for an unknown id postExternal gives
    // QJSTATUS_ERROR, whatever the text is.
    if (channelOf(id) != nullptr && text == nullptr) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    CommandParams p{};
    p.text.length = length;
    p.text.text = text;
    return postExternal(id, QJCALL_FID_DATA_SEND, &p);
}

// `releaseActive` matters only when there is a second call: startAnswer then either ends the
// active call or puts it on hold before taking the new one.
QJ_API QJSTATUS_t QJCALL_Answer(uint8_t id, uint16_t releaseActive)
{
    CommandParams p{};
    p.releaseActive = releaseActive;
    return postExternal(id, QJCALL_FID_ANSWER, &p);
}

QJ_API QJSTATUS_t QJCALL_DialNumber(uint8_t id, const char* number)
{
    // The set has no ';', the character that ends the number in a voice call's ATD command, and no
    // quote or line end.
    return postDial(id, QJCALL_FID_DIAL, number, "0123456789*#+ABCDabcd,pPwW");
}

QJ_API QJSTATUS_t QJCALL_MemoryDial(uint8_t id, const char* location)
{
    return postDial(id, QJCALL_FID_MEMORY_DIAL, location, "0123456789");
}

QJ_API QJSTATUS_t QJCALL_Redial(uint8_t id)
{
    return postExternal(id, QJCALL_FID_REDIAL, nullptr);
}

QJ_API QJSTATUS_t QJCALL_VoiceDial(uint8_t id, uint32_t)
{
    return postVoiceRecognition(id, QJCALL_FID_VOICE_DIAL);
}

QJ_API QJSTATUS_t QJCALL_CancelVoiceDial(uint8_t id)
{
    return postVoiceRecognition(id, QJCALL_FID_CANCEL_VOICE_DIAL);
}

QJ_API QJSTATUS_t QJCALL_Hangup(uint8_t id, uint8_t callId)
{
    // As in QJCALL_ServiceDataSend, an unknown channel takes precedence over a bad call id, so the
    // caller gets QJSTATUS_ERROR for it.
    if (channelOf(id) != nullptr && !validCallId(callId)) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    CommandParams p{};
    p.callId = callId;
    return postExternal(id, QJCALL_FID_HANGUP, &p);
}

QJ_API QJSTATUS_t QJCALL_Reject(uint8_t id)
{
    QJSTATUS_t status = QJSTATUS_OK;
    Channel* channel = connectedChannel(id, status);
    if (channel == nullptr) {
        return status;
    }
    const uint32_t state = channel->callState;
    // A lone incoming call can be refused by a plain hang-up. A call waiting beside another one
    // needs the hold command that releases held or waiting calls, so the gateway must offer it.
    // startReject tests the same again, because the state can change while the command is queued.
    if (state == kOneIncoming ||
        (waitingBesideAnother(state) && threeWay(channel) && hold(channel, kChldReleaseHeld))) {
        return postCommand(channel, kExtPending, QJCALL_FID_REJECT, 0, nullptr);
    }
    return QJSTATUS_NOT_ALLOWED;
}

QJ_API QJSTATUS_t QJCALL_HangupAll(uint8_t id)
{
    return postExternal(id, QJCALL_FID_HANGUP_ALL, nullptr);
}

QJ_API QJSTATUS_t QJCALL_Dtmf(uint8_t id, const char* digits, uint16_t delayMs)
{
    QJSTATUS_t status = QJSTATUS_OK;
    Channel* channel = connectedChannel(id, status);
    if (channel == nullptr) {
        return status;
    }
    const uint16_t length = digits == nullptr ? 0 : static_cast<uint16_t>(strnlen(digits, QJCALL_TEXT_SIZE - 1));
    {
        // The tests and the filling of the buffer form one step under the lock, since the worker's
        // startDtmf takes digits out of the same buffer.
        LockedV lockedV;
        if (channel->callState == kNoCall) {
            status = QJSTATUS_NOT_ALLOWED;
        } else if (length == 0) {
            status = QJSTATUS_NO_ACTION;
        } else if (!allowedIn(digits, length, "0123456789*#ABCD")) {
            status = QJSTATUS_INVALID_PARAMETER;
        } else if (channel->dtmfDigits[0] != '\0' ||
                   (channel->pendingCommand != nullptr && channel->pendingCommand->functionId == QJCALL_FID_DTMF)) {
            // The buffer is already empty while the last digit is still being sent, so the pending
            // command is looked at as well; new digits are refused until that command is gone.
            status = QJSTATUS_BUSY;
        } else {
            // `length` is at most QJCALL_TEXT_SIZE - 1, which leaves room for the terminator. The
            // command itself carries no parameters: startDtmf reads the digits from the channel,
            // one on each run.
            std::memcpy(channel->dtmfDigits, digits, length);
            channel->dtmfDigits[length] = '\0';
            channel->callDtmfDelayMs = delayMs;
        }
    }
    return status != QJSTATUS_OK ? status : postCommand(channel, kExtPending, QJCALL_FID_DTMF, 0, nullptr);
}

QJ_API QJSTATUS_t QJCALL_CancelDtmf(uint8_t id)
{
    QJSTATUS_t status = QJSTATUS_OK;
    Channel* channel = connectedChannel(id, status);
    if (channel == nullptr) {
        return status;
    }
    LockedV lockedV;
    // Cancelling only sets a flag; startDtmf drops the remaining digits on its next run. Once the
    // last digit has been taken out nothing is left to cancel, and the answer is QJSTATUS_ERROR.
    status = channel->dtmfDigits[0] != '\0' ? QJSTATUS_OK : QJSTATUS_ERROR;
    if (status == QJSTATUS_OK) {
        channel->dtmfCancel = 1;
    }
    return status;
}

QJ_API QJSTATUS_t QJCALL_Switch(uint8_t id, uint8_t callId)
{
    if (channelOf(id) != nullptr && !validCallId(callId)) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    QJSTATUS_t status = QJSTATUS_OK;
    Channel* channel = connectedChannel(id, status);
    if (channel == nullptr) {
        return status;
    }
    // Only three-way calling is checked here. Whether the gateway can do the particular switch,
    // and whether the named call belongs to a conference, is left to startSwitch.
    if (!threeWay(channel)) {
        return QJSTATUS_NOT_SUPPORTED;
    }
    CommandParams p{};
    p.callId = callId;
    return postCommand(channel, kExtPending, QJCALL_FID_SWITCH, 0, &p);
}

QJ_API QJSTATUS_t QJCALL_Conference(uint8_t id)
{
    QJSTATUS_t status = QJSTATUS_OK;
    Channel* channel = connectedChannel(id, status);
    if (channel == nullptr) {
        return status;
    }
    const uint32_t state = channel->callState;
    // A gateway of version 0x0100 skips the call state test; from 0x0101 on, an active call beside
    // another one is required.
    if (!activeBesideAnother(state) && channel->agVersion > 0x0100) {
        return QJSTATUS_NOT_ALLOWED;
    }
    if (!hold(channel, kChldAddHeld) || !threeWay(channel)) {
        return QJSTATUS_NOT_SUPPORTED;
    }
    return postCommand(channel, kExtPending, QJCALL_FID_CONFERENCE, 0, nullptr);
}

QJ_API QJSTATUS_t QJCALL_Volume(uint8_t id, uint8_t volume, uint16_t speaker)
{
    QJSTATUS_t status = QJSTATUS_OK;
    Channel* channel = connectedChannel(id, status);
    if (channel == nullptr) {
        return status;
    }
    // The Hands-Free Profile's gain runs from 0 to 15, so 15 is accepted and 16 refused.
    if (volume > 15) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    CommandParams p{};
    p.volume.volume = volume;
    p.volume.speaker = speaker;
    return postCommand(channel, kExtPending, QJCALL_FID_VOLUME, 0, &p);
}

QJ_API QJSTATUS_t QJCALL_CallRequest(uint8_t id, uint32_t type, void*)
{
    CommandParams p{};
    // The type is not checked here; startCallRequest refuses one beyond its table when the command
    // runs.
    p.requestType = type;
    return postExternal(id, QJCALL_FID_CALL_REQUEST, &p);
}

QJ_API QJSTATUS_t QJCALL_SendIndicatorValue(uint8_t id, uint32_t indicator, uint16_t value)
{
    CommandParams p{};
    p.indicator.indicator = indicator;
    p.indicator.value = value;
    return postExternal(id, QJCALL_FID_INDICATOR_VALUE, &p);
}

QJ_API QJSTATUS_t QJCALL_AudioConnect(uint8_t id)
{
    Channel* channel = channelOf(id);
    if (channel == nullptr) {
        return QJSTATUS_ERROR;
    }
    // When the limit is reached, the link may be this channel's own: then there is nothing to do,
    // and only another channel's link makes the request not allowed.
    if (QJSCOMGR_IsScoLimitReached()) {
        if (QJSCOMGR_IsScoActive(&channel->scoHandler)) {
            return QJSTATUS_NO_ACTION;
        }
        CALL_LOG(QJLOG_LEVEL_WARNING, "Another channel already has audio up. Nr SCO limited to %d", 1);
        return QJSTATUS_NOT_ALLOWED;
    }
    if (QJSCOMGR_IsScoActive(&channel->scoHandler)) {
        return QJSTATUS_NO_ACTION;
    }
    // The pending audio command can change on another thread, so its pointer and function id are
    // read together under the lock, which is dropped before logging and posting.
    LockedV lockedV;
    const bool pending =
        channel->pPendingAudioCmd != nullptr && channel->pPendingAudioCmd->functionId == QJCALL_FID_AUDIO_CONNECT;
    lockedV.unlock();
    if (pending) {
        CALL_LOG(QJLOG_LEVEL_WARNING, "There is pending AudioConnect");
        return QJSTATUS_NO_ACTION;
    }
    if (!connected(channel)) {
        return QJSTATUS_NO_CONNECTION;
    }
    QJSCOMGR_RequestParams p{};
    p.connect.codecId = channel->hfChannel.codecId;
    return postAudioRequest(channel, QJCALL_FID_AUDIO_CONNECT, 0, &p);
}

QJ_API QJSTATUS_t QJCALL_AudioDisconnect(uint8_t id)
{
    QJSTATUS_t status = QJSTATUS_OK;
    Channel* channel = connectedChannel(id, status);
    if (channel == nullptr) {
        return status;
    }
    if (!QJSCOMGR_IsScoActive(&channel->scoHandler)) {
        return QJSTATUS_NO_ACTION;
    }
    return postAudioRequest(channel, QJCALL_FID_AUDIO_DISCONNECT, 0, nullptr);
}

QJ_API QJSTATUS_t QJCALL_AudioAuthorize(uint8_t id, uint16_t accept)
{
    QJSTATUS_t status = QJSTATUS_OK;
    Channel* channel = connectedChannel(id, status);
    if (channel == nullptr) {
        return status;
    }
    QJSCOMGR_RequestParams p{};
    // A zero `accept` travels as a reject reason. The scheduled event turns it back into an accept
    // flag, which is 1 only when the reason is 0.
    p.authorize.rejectFlag = accept ? 0 : QJSCOMGR_REJECT_LIMITED_RESOURCES;
    p.authorize.codecId = channel->hfChannel.codecId;
    return postAudioRequest(channel, QJCALL_FID_AUDIO_AUTHORIZE, 0, &p);
}

} // extern "C"

} // namespace quenta::call
