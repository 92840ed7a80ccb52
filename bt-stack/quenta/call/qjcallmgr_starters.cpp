// The call service's pending-dependent requests: which kit request each function id starts, and
// with it the phone's state it checks first; the worker calls startPending for the command it takes.

#include <quenta/qjutils.h>

#include "portal/osal/common/qjosal_lock.h"
#include "quenta/call/qjcallmgr_internal.h"
#include "quenta/base/qjcheck.h"

#include <cstring>

namespace quenta::call {

namespace {

// Hang up (136): which request ends the call asked for.
BtStatus hangup(Channel* channel, uint8_t callId, QJSTATUS_t& failure)
{
    BtStatus kit = BT_STATUS_FAILED;
    const uint32_t state = channel->callState;
    if (callId == QUENTA_CALL_ID_INVALID) {
        // Hold action 0 releases the held calls, or refuses the waiting call if there is one. It
        // is used when no call is active, or when the gateway cannot do it the plain hang-up below
        // takes over.
        if ((state == kOneHeld || state == kHeldAndWaiting) && threeWay(channel) && hold(channel, kChldReleaseHeld)) {
            return HF_CallHold(&channel->hfChannel, 0, 0, channel->pHfCommand);
        }
        // Hold action 1 with index 0 ends the active call and takes up the other one, so only one
        // of the two calls is lost.
        if (activeBesideAnother(state) && threeWay(channel) && hold(channel, kChldReleaseActive)) {
            return HF_CallHold(&channel->hfChannel, 1, 0, channel->pHfCommand);
        }
        hfHangup(channel, kit);
        return kit;
    }
    // The line, its state and the number of calls are copied in one locked step so that they
    // belong together; the lock is released before any kit request is made.
    LockedV lockedV;
    const uint8_t line = callLine(channel, callId);
    // callLine gives 255 when no line holds the id, so the bound must be tested before the array
    // is read; the state is then 0 and the branch below reports QJSTATUS_ERROR.
    const uint32_t lineState = line < QUENTA_CALL_NUMBER_OF_LINES ? channel->callInfoList.line[line].state : 0;
    const uint32_t stableCalls = stableCallCount(channel);
    lockedV.unlock();
    if (line == 255) {
        failure = QJSTATUS_ERROR;
        return BT_STATUS_FAILED;
    }
    // From version 0x0105 the hold bit alone is not enough: the gateway must also announce
    // enhanced call control. A gateway of 0x0104 with the bit qualifies, one of 0x0106 with the
    // bit but without the feature does not.
    const bool specific = threeWay(channel) && hold(channel, kChldReleaseSpecific) &&
                          (channel->agVersion < 0x0105 || (channel->agFeatures & kAgEnhancedCallControl) != 0);
    // An incoming, dialling or alerting call is ended by its id only when more than one stable
    // call exists. If it is the only one, none of these branches applies and the plain hang-up
    // below ends it without a warning.
    if (lineState == kActive || ((lineState == kIncoming || lineState == kDialling || lineState == kAlerting) &&
                                 stableCalls > 1)) {
        if (specific) {
            return HF_CallHold(&channel->hfChannel, 1, callId, channel->pHfCommand);
        }
        CALL_LOG(QJLOG_LEVEL_WARNING, "Hangup specific call is not supported. All calls will be hangup.");
    } else if (lineState == kHeld && threeWay(channel) && hold(channel, kChldReleaseHeld)) {
        return HF_CallHold(&channel->hfChannel, 0, 0, channel->pHfCommand);
    } else if (lineState == kWaiting && threeWay(channel) && hold(channel, kChldReleaseHeld)) {
        return HF_CallHold(&channel->hfChannel, 1, callId, channel->pHfCommand);
    } else if (lineState != kHeld && lineState != kWaiting && lineState != kIncoming && lineState != kDialling &&
               lineState != kAlerting) {
        CALL_LOG(QJLOG_LEVEL_WARNING, "All calls will be hangup.");
    }
    // Reached when no hold command fits the named call, for example an active call on a gateway
    // that cannot release a specific one. hfHangup leaves the kit's status in `kit`.
    hfHangup(channel, kit);
    return kit;
}

// The internal set-up steps of a service connection, each the kit request it makes.
BtStatus startCharsetSelect(Channel* channel, HfChannel* hf, HfCommand* cmd)
{
    struct Choice {
        uint32_t charset;
        const char* at;
    };
    // The phone's character sets in the order they are preferred.
    static const Choice kChoices[] = {{kCharsetUtf8, nullptr},
                                      {kCharsetUcs2, "AT+CSCS=\"UCS2\""},
                                      {kCharsetGsm, "AT+CSCS=\"GSM\""},
                                      {kCharsetAscii, "AT+CSCS=\"ASCII\""}};
    // The first set the phone supports is requested, and a failed send does not move on to the
    // next. With UCS2 and GSM supported, UTF-8 is skipped and UCS2 is sent.
    for (const Choice& choice : kChoices) {
        if ((channel->supportedCharsets & choice.charset) != 0) {
            // UTF-8 has no fixed text in the table because phones spell its name in two ways; the
            // command must use this phone's spelling.
            const char* at = choice.at != nullptr ? choice.at
                             : channel->utf8WrittenUtf8 ? "AT+CSCS=\"UTF8\""
                                                        : "AT+CSCS=\"UTF-8\"";
            // Recorded before the command goes out, since the phone's answer may arrive before the
            // send returns.
            channel->requestedCharset = choice.charset;
            return HF_SendAtCommand(hf, at, cmd);
        }
    }
    CALL_LOG(QJLOG_LEVEL_WARNING, "Not supported charset");
    return BT_STATUS_FAILED;
}

// Any result but BT_STATUS_PENDING means that the step started no request. `failure` is not passed
// in, so these steps report nothing but the kit's status.
BtStatus startInternal(Channel* channel, uint32_t internal)
{
    HfChannel* hf = &channel->hfChannel;
    HfCommand* cmd = channel->pHfCommand;
    switch (internal) {
    case kIntClip:
        return HF_EnableCallerIdNotify(hf, TRUE, cmd);
    case kIntCcwa:
        return HF_EnableCallWaitNotify(hf, TRUE, cmd);
    case kIntNrec:
        return HF_DisableNREC(hf, cmd);
    case kIntCmee:
        return HF_EnableExtendedErrors(hf, cmd);
    case kIntClcc:
        // Without enhanced call status the gateway has no list of current calls to give, so the
        // step fails here and no command is sent.
        return (channel->agFeatures & kAgEnhancedCallStatus) != 0 ? HF_ListCurrentCalls(hf, cmd) : BT_STATUS_FAILED;
    case kIntCharsetQuery:
        return HF_SendAtCommand(hf, "AT+CSCS=?", cmd);
    case kIntCharsetSelect:
        return startCharsetSelect(channel, hf, cmd);
    default:
        CALL_LOG(QJLOG_LEVEL_WARNING, "Unknown internal function cmd");
        return BT_STATUS_FAILED;
    }
}

// The starters of the application's pending-dependent requests: each makes the kit request of
// its function and returns the kit's status; `failure` is the status of a failure that is not
// the kit's.
using Starter = BtStatus (*)(Channel* channel, Command* c, QJSTATUS_t& failure);

BtStatus startDisconnect(Channel* channel, Command*, QJSTATUS_t& failure)
{
    BtStatus kit = BT_STATUS_FAILED;
    // With the service state at 0 no kit request is made, and BT_STATUS_FAILED is returned.
    if (channel->serviceState != 0) {
        kit = HF_DisconnectServiceLink(&channel->hfChannel);
        if (kit != BT_STATUS_PENDING) {
            CALL_LOG(QJLOG_LEVEL_WARNING, "HFDisconnectServiceLink Failed");
        }
    }
    failure = kFidNone;
    return kit;
}

BtStatus startDataSend(Channel* channel, Command* c, QJSTATUS_t&)
{
    return HF_SendAtCommand(&channel->hfChannel, c->inData.dataSend.pData, channel->pHfCommand);
}

BtStatus startAnswer(Channel* channel, Command* c, QJSTATUS_t&)
{
    HfChannel* hf = &channel->hfChannel;
    // Either bit means that the call to answer is not the only one. Answering must then say what
    // happens to the active call: hold action 1 ends it, hold action 2 holds it, as
    // `releaseActive` asks.
    const bool two = (channel->callState & (kCallBitTwoCalls | kCallBitThreeCalls)) != 0;
    if (threeWay(channel) && two && c->inData.releaseActive && hold(channel, kChldReleaseActive)) {
        return HF_CallHold(hf, 1, 0, channel->pHfCommand);
    }
    if (threeWay(channel) && two && !c->inData.releaseActive && hold(channel, kChldHoldActive)) {
        return HF_CallHold(hf, 2, 0, channel->pHfCommand);
    }
    // Also the way out when the gateway lacks the hold action asked for: with two calls,
    // `releaseActive` set and no kChldReleaseActive, the plain answer is sent.
    return HF_AnswerCall(hf, channel->pHfCommand);
}

BtStatus startDial(Channel* channel, Command* c, QJSTATUS_t&)
{
    // The phone may report the dialling call before the request returns: the number is kept
    // first and dropped again when the request is refused.
    {
        LockedV lockedV;
        std::memcpy(channel->dialledNumber, c->inData.dial.number, c->inData.dial.length);
    }
    // The stored length counts the terminator, which the copy above needs and the kit must not
    // get: for "123" it is 4, so four bytes are kept and three characters are dialled. The lock is
    // not held during the request.
    const BtStatus kit = HF_DialNumber(&channel->hfChannel, c->inData.dial.number,
                                       static_cast<uint16_t>(c->inData.dial.length - 1), channel->pHfCommand);
    if (kit != BT_STATUS_PENDING) {
        LockedV lockedV;
        channel->dialledNumber[0] = '\0';
    }
    return kit;
}

BtStatus startRedial(Channel* channel, Command*, QJSTATUS_t&)
{
    return HF_Redial(&channel->hfChannel, channel->pHfCommand);
}

BtStatus startMemoryDial(Channel* channel, Command* c, QJSTATUS_t&)
{
    return HF_MemoryDial(&channel->hfChannel, c->inData.dial.number, static_cast<uint16_t>(c->inData.dial.length - 1),
                         channel->pHfCommand);
}

BtStatus startVoiceDial(Channel* channel, Command*, QJSTATUS_t&)
{
    HfChannel* hf = &channel->hfChannel;
    // Mode 2 continues a voice recognition session that is already running, and needs the enhanced
    // feature on both sides; in every other case mode 1 starts one. An active session without that
    // feature on both sides therefore still gets mode 1.
    const uint8_t mode = (vars.hfFeatures & kHfEnhancedVoiceRecognition) != 0 &&
                                 (HF_GatewayFeatures(hf) & kAgEnhancedVoiceRecognition) != 0 && channel->vrActive
                             ? 2
                             : 1;
    // Set before the request, because the phone may react before it returns, and taken back if the
    // kit refuses.
    channel->vrActivationPending = 1;
    const BtStatus kit = HF_SendEnhancedVoiceRecognition(hf, mode, channel->pHfCommand);
    if (kit != BT_STATUS_PENDING) {
        channel->vrActivationPending = 0;
    } else {
        // Limits the wait: an activation the phone never follows up is ended by this delayed
        // command, which startCancelVoiceDial removes again.
        QJ_CHECK(kModule, postCommand(channel, kInstant, kIeVrTimeout, kVrActivationMs, nullptr) == QJSTATUS_OK,
                 "post VR timeout");
    }
    return kit;
}

BtStatus startCancelVoiceDial(Channel* channel, Command*, QJSTATUS_t&)
{
    const BtStatus kit = HF_SendEnhancedVoiceRecognition(&channel->hfChannel, 0, channel->pHfCommand);
    // The timeout and the pending mark go only once the kit has taken the request. If it is
    // refused, an activation still under way keeps its time limit.
    if (kit == BT_STATUS_PENDING) {
        if (!removeInstant(channel, kIeVrTimeout)) {
            CALL_LOG(QJLOG_LEVEL_DEBUG, "Cmd removal did not succeed.");
        }
        channel->vrActivationPending = 0;
    }
    return kit;
}

BtStatus startHangup(Channel* channel, Command* c, QJSTATUS_t& failure)
{
    return hangup(channel, c->inData.callId, failure);
}

// Ending all calls can take more than one request. This makes the first, and `hangupAllStep`
// records what is to follow once the phone has answered it.
BtStatus startHangupAll(Channel* channel, Command*, QJSTATUS_t&)
{
    HfChannel* hf = &channel->hfChannel;
    HfCommand* cmd = channel->pHfCommand;
    const uint32_t state = channel->callState;
    BtStatus kit = BT_STATUS_FAILED;
    // The step is set before each request: the phone's answer may come before it returns.
    const bool both = threeWay(channel) && hold(channel, kChldReleaseHeld);
    // Here one plain hang-up should be enough, so the next step only checks what is left. It is
    // sent even when no call is known.
    if (state == kNoCall || state == kOneActive || state == kOneIncoming || state == kOneDialling ||
        state == kOneAlerting) {
        channel->hangupAllStep = kHangupAllThenCheck;
        hfHangup(channel, kit);
    } else if (state == kOneHeld || state == kHeldAndWaiting) {
        // Releasing the held calls, or hanging up a single held one, leaves only a check to do. A
        // held call beside a waiting one, on a gateway that cannot release held calls, needs a
        // second hang-up.
        channel->hangupAllStep = both || state == kOneHeld ? kHangupAllThenCheck : kHangupAllThenHangup;
        if (both) {
            kit = HF_CallHold(hf, 0, 0, cmd);
        } else {
            hfHangup(channel, kit);
        }
    } else if (state == kHeldAndDialling || state == kHeldAndAlerting) {
        // The first hang-up is meant for the outgoing call, and the held one is left for the next
        // step.
        channel->hangupAllStep = kHangupAllThenHangup;
        hfHangup(channel, kit);
    } else if (both && hold(channel, kChldReleaseActive)) {
        // The remaining states are taken as an active call beside another. If the gateway has both
        // hold actions, the other call is released first and the active one in the next step;
        // otherwise two hang-ups are used.
        channel->hangupAllStep = kHangupAllThenReleaseActive;
        kit = HF_CallHold(hf, 0, 0, cmd);
    } else {
        channel->hangupAllStep = kHangupAllThenHangup;
        hfHangup(channel, kit);
    }
    // If the kit does not take the first choice, one plain hang-up is tried in its place. Should
    // that fail too, the step returns to idle so that no later answer carries on a sequence that
    // never began.
    if (kit != BT_STATUS_PENDING) {
        channel->hangupAllStep = kHangupAllThenCheck;
        hfHangup(channel, kit);
    }
    if (kit != BT_STATUS_PENDING) {
        channel->hangupAllStep = kHangupAllIdle;
    }
    return kit;
}

BtStatus startReject(Channel* channel, Command*, QJSTATUS_t& failure)
{
    const uint32_t state = channel->callState;
    BtStatus kit = BT_STATUS_FAILED;
    // The state is read afresh: if the call was answered or went away while the command was
    // queued, neither test matches and the request ends with QJSTATUS_NOT_ALLOWED.
    if (state == kOneIncoming) {
        hfHangup(channel, kit);
        return kit;
    }
    if (waitingBesideAnother(state) && threeWay(channel) && hold(channel, kChldReleaseHeld)) {
        return HF_CallHold(&channel->hfChannel, 0, 0, channel->pHfCommand);
    }
    failure = QJSTATUS_NOT_ALLOWED;
    return BT_STATUS_FAILED;
}

BtStatus startDtmf(Channel* channel, Command* c, QJSTATUS_t& failure)
{
    LockedV lockedV;
    // Each run sends one digit, so an empty buffer means that the sequence is complete. Both
    // endings return BT_STATUS_FAILED because no kit request is outstanding, with QJSTATUS_OK in
    // `failure` to show that nothing went wrong; a cancelled sequence ends under its own function
    // id.
    if (channel->dtmfDigits[0] == '\0' || channel->dtmfCancel) {
        const bool cancel = channel->dtmfCancel != 0;
        channel->dtmfCancel = 0;
        channel->dtmfDigits[0] = '\0';
        // Under the lock: the link's end reads the pending command's function id.
        c->functionId = cancel ? QJCALL_FID_CANCEL_DTMF : QJCALL_FID_DTMF;
        lockedV.unlock();
        failure = QJSTATUS_OK;
        return BT_STATUS_FAILED;
    }
    if (channel->callState == kNoCall) {
        // Emptying the buffer matters for the next request: QJCALL_Dtmf answers QJSTATUS_BUSY as
        // long as a digit is left in it.
        channel->dtmfDigits[0] = '\0';
        lockedV.unlock();
        failure = QJSTATUS_NOT_ALLOWED;
        return BT_STATUS_FAILED;
    }
    const char digit = channel->dtmfDigits[0];
    // strlen is taken before the move and so covers the remaining digits and the terminator: with
    // "12#", three bytes move and "2#" is left, while '1' is sent.
    std::memmove(channel->dtmfDigits, channel->dtmfDigits + 1, std::strlen(channel->dtmfDigits));
    lockedV.unlock();
    const BtStatus kit = HF_GenerateDtmf(&channel->hfChannel, digit, channel->pHfCommand);
    if (kit != BT_STATUS_PENDING) {
        // The lock was released for the kit request and is taken again to drop the digits that
        // will no longer be sent.
        lockedV.lock();
        channel->dtmfDigits[0] = '\0';
    }
    return kit;
}

BtStatus startVolume(Channel* channel, Command* c, QJSTATUS_t&)
{
    if (c->inData.volume.speaker) {
        // The output volume is set before the phone is told and stays set even if the kit refuses
        // the report. The microphone's volume is only reported.
        setOutputVolume(channel, c->inData.volume.volume);
        return HF_ReportSpeakerVolume(&channel->hfChannel, c->inData.volume.volume, channel->pHfCommand);
    }
    return HF_ReportMicVolume(&channel->hfChannel, c->inData.volume.volume, channel->pHfCommand);
}

BtStatus startSwitch(Channel* channel, Command* c, QJSTATUS_t& failure)
{
    HfChannel* hf = &channel->hfChannel;
    const uint8_t id = c->inData.callId;
    if (id == QUENTA_CALL_ID_INVALID) {
        if (!hold(channel, kChldHoldActive)) {
            failure = QJSTATUS_NOT_SUPPORTED;
            return BT_STATUS_FAILED;
        }
        const BtStatus kit = HF_CallHold(hf, 2, 0, channel->pHfCommand);
        // Concerns the kit request just made: it is the status to report should the swap of active
        // and held call fail.
        failure = QJSTATUS_REMOTE_FAILURE;
        return kit;
    }
    LockedV lockedV;
    const uint8_t line = callLine(channel, id);
    const bool conference = line < QUENTA_CALL_NUMBER_OF_LINES && channel->callInfoListStable.line[line].conference;
    lockedV.unlock();
    // Naming a call asks for a private talk with one member of a conference, so a call on a line
    // that is not a conference, or an id without a line, is refused.
    if (!conference) {
        failure = QJSTATUS_NOT_ALLOWED;
        return BT_STATUS_FAILED;
    }
    // The same version rule as for ending a specific call: up to 0x0104 the hold bit is enough,
    // later gateways must also announce enhanced call control.
    if (hold(channel, kChldPrivateConsultation) &&
        (channel->agVersion <= 0x0104 || (channel->agFeatures & kAgEnhancedCallControl) != 0)) {
        failure = QJSTATUS_REMOTE_FAILURE;
        return HF_CallHold(hf, 2, id, channel->pHfCommand);
    }
    failure = QJSTATUS_NOT_SUPPORTED;
    return BT_STATUS_FAILED;
}

BtStatus startConference(Channel* channel, Command*, QJSTATUS_t& failure)
{
    const uint32_t state = channel->callState;
    // Repeats the test of QJCALL_Conference at the time the command runs, as one of the calls may
    // have ended in the meantime.
    if (!activeBesideAnother(state) && channel->agVersion >= 0x0101) {
        failure = QJSTATUS_NOT_ALLOWED;
        return BT_STATUS_FAILED;
    }
    LockedV lockedV;
    uint32_t calls = 0;
    for (const CallSlot& s : channel->callInfoListStable.line[1].call) {
        calls += s.id != kFree ? 1 : 0;
    }
    // A conference holds at most five calls: with four slots in use another call may join, with
    // five the request is refused before the phone is asked.
    const bool full = channel->callInfoListStable.line[1].conference && calls > 4;
    lockedV.unlock();
    if (full) {
        CALL_LOG(QJLOG_LEVEL_DEBUG, "Already maximum number of conference calls ongoing.");
        failure = QJSTATUS_NOT_ALLOWED;
        return BT_STATUS_FAILED;
    }
    return HF_CallHold(&channel->hfChannel, 3, 0, channel->pHfCommand);
}

BtStatus startIndicatorValue(Channel* channel, Command* c, QJSTATUS_t&)
{
    return HF_HfIndicatorValue(&channel->hfChannel, static_cast<U16>(c->inData.indicator.indicator),
                               c->inData.indicator.value, channel->pHfCommand);
}

BtStatus startCallRequest(Channel* channel, Command* c, QJSTATUS_t& failure)
{
    // The request type is the index into this table, so the order is part of the interface: type 1
    // sends AT+CNUM. New requests belong at the end.
    static const char* const requests[] = {"AT+COPS=3,0", "AT+CNUM", "AT+CGMR", "AT+CGMM",
                                           "AT+CGMI",     "AT+CGSN", "AT+CREG?", "AT+CEER"};
    const uint32_t type = c->inData.request.type;
    if (type >= sizeof requests / sizeof requests[0]) {
        CALL_LOG(QJLOG_LEVEL_DEBUG, "Warning, unknown request type");
        failure = QJSTATUS_ERROR;
        return BT_STATUS_FAILED;
    }
    QJUTILS_snprintf(c->inData.request.at, sizeof c->inData.request.at, "%s", requests[type]);
    // AT+COPS=3,0 only selects the long name format and brings no operator name, so type 0 needs a
    // further step after its answer. The mark is set before sending and cleared if the send is
    // refused.
    channel->operatorQueryStep = type == 0 ? 1 : 0;
    const BtStatus kit = HF_SendAtCommand(&channel->hfChannel, c->inData.request.at, channel->pHfCommand);
    if (kit != BT_STATUS_PENDING) {
        channel->operatorQueryStep = 0;
    }
    return kit;
}

struct StarterEntry {
    uint32_t functionId;
    Starter start;
};

// Pairs each function id with its starter; startPending searches it from the top. A new
// pending-dependent request needs a row here, or its command is queued and then fails as unknown.
const StarterEntry kStarters[] = {
    {QJCALL_FID_DISCONNECT, startDisconnect},
    {QJCALL_FID_DATA_SEND, startDataSend},
    {QJCALL_FID_ANSWER, startAnswer},
    {QJCALL_FID_DIAL, startDial},
    {QJCALL_FID_REDIAL, startRedial},
    {QJCALL_FID_MEMORY_DIAL, startMemoryDial},
    {QJCALL_FID_VOICE_DIAL, startVoiceDial},
    {QJCALL_FID_CANCEL_VOICE_DIAL, startCancelVoiceDial},
    {QJCALL_FID_HANGUP, startHangup},
    {QJCALL_FID_HANGUP_ALL, startHangupAll},
    {QJCALL_FID_REJECT, startReject},
    {QJCALL_FID_DTMF, startDtmf},
    {QJCALL_FID_VOLUME, startVolume},
    {QJCALL_FID_SWITCH, startSwitch},
    {QJCALL_FID_CONFERENCE, startConference},
    {QJCALL_FID_INDICATOR_VALUE, startIndicatorValue},
    {QJCALL_FID_CALL_REQUEST, startCallRequest},
};

} // namespace

// The pending-dependent step's kit request; `failure` is the status of a failure that is not the kit's.
BtStatus startPending(Channel* channel, Command* c, QJSTATUS_t& failure)
{
    // Tested first because internal steps have their own ids, which startInternal handles and the
    // table does not contain.
    if (c->functionType == kIntPending) {
        CALL_LOG(QJLOG_LEVEL_VERBOSE, "Worker: PD, NO-OP: Switch on internal pending dependent commands: %d",
                 c->functionId);
        return startInternal(channel, c->functionId);
    }
    for (const StarterEntry& entry : kStarters) {
        if (entry.functionId == c->functionId) {
            return entry.start(channel, c, failure);
        }
    }
    CALL_LOG(QJLOG_LEVEL_WARNING, "Unknown function cmd: %d", c->functionId);
    failure = kFidNone;
    return BT_STATUS_FAILED;
}

} // namespace quenta::call
