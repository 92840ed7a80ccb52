// The call service's worker (job queue 4): at each run it carries out the first due command of a
// channel's instantly-executed list, else one audio command, else one pending-dependent command,
// and never more than one pending-dependent and one audio command of a channel at a time, so
// the AT dialogue with the phone stays strictly sequential.

#include <quenta/qjtime.h>
#include <quenta/qjutils.h>

#include "quenta/call/qjcallmgr_internal.h"
#include "quenta/base/qjcheck.h"

#include <cstring>

namespace quenta::call {

namespace {

// Takes the first due command of a list; under both locks.
Command* takeDue(Channel* channel, QJSLL_t* list, uint32_t now, const char* name)
{
    // The cast holds only while `node` is the first member of Command.
    auto* command = reinterpret_cast<Command*>(QJSLL_PopFront(list));
    if (command == nullptr) {
        CALL_LOG(QJLOG_LEVEL_VERBOSE, "Worker: %s, NO-OP: %s", name,
                 list == &channel->instantList ? "Command Q is empty" : "Pending-command queue is empty");
        return nullptr;
    }
    // Despite its name, runOffset is compared with the clock directly, so here it is a point in
    // time and not a delay.
    const uint32_t due = static_cast<uint32_t>(command->runOffset);
    // Only the front command is looked at: while it is not due, those behind it wait too. Putting
    // it back at the front keeps the list's order.
    if (QJUTILS_Time1LessThanTime2(now, due)) {
        QJSLL_PushFront(list, &command->node);
        // The timer gets just the time that is left: with now 5000 and due 6000 the worker runs
        // again after 1000 ms. The unsigned difference also holds when the clock wraps in between.
        QJTIME_TimerStart(vars.retryTimer, channel->idService.id, due - now, FALSE);
        CALL_LOG(QJLOG_LEVEL_DEBUG, "Worker: %s, Start worker again after %d ms", name, due - now);
        return nullptr;
    }
    return command;
}


// Instantly-executed command 4 or 5 of a hang-up-all, or 6 of an operator query, on the held
// pending command: each step watches for its own answer just before its request goes out. True
// when the command is still pending without a request of this step out: the caller gives it back.
bool instantWithPending(Channel* channel, Command* ie, Command* pending)
{
    // Ends the hang-up-all with a single result. When keepRefusedStart says the command is no
    // longer the worker's, it has ended elsewhere and nothing may be reported or freed here.
    auto endWith = [&](QJSTATUS_t status) {
        if (!keepRefusedStart(channel, pending)) {
            return;
        }
        channel->hangupAllStep = kHangupAllIdle;
        channel->resultReported = 1;
        // The function id is read from the command, so the report has to come before the command
        // is freed.
        generateFunctionComplete(channel, pending->functionId, status);
        resetAndFreePendingCmd(channel);
    };
    BtStatus kit = BT_STATUS_FAILED;
    if (ie->functionId == kIeQueryOperator) {
        // The second query belongs to a call request of type 0 alone, which sends AT+COPS=3,0 and
        // then AT+COPS?. A different pending command goes back untouched.
        if (pending->functionId != QJCALL_FID_CALL_REQUEST || pending->inData.request.type != 0) {
            return true;
        }
        if (channel->operatorQueryStep != 1) {
            resetAndFreePendingCmd(channel);
            return false;
        }
        CALL_LOG(QJLOG_LEVEL_DEBUG, "QJCALL_FID_IE_QueryOperator -> 2nd: HF_QueryNetworkOper");
        std::memset(channel->pHfCommand, 0, sizeof *channel->pHfCommand);
        channel->operatorQueryStep = 0;
        watchAnswer(channel);
        kit = HF_SendAtCommand(&channel->hfChannel, "AT+COPS?", channel->pHfCommand);
        // A status other than pending means that no answer will follow, so the result has to be
        // generated here. keepRefusedStart is asked only after such a refusal.
        if (kit != BT_STATUS_PENDING && keepRefusedStart(channel, pending)) {
            channel->resultReported = 1;
            generateFunctionComplete(channel, QJCALL_FID_CALL_REQUEST, QJSTATUS_REMOTE_FAILURE);
            resetAndFreePendingCmd(channel);
        }
        return false;
    }
    if (pending->functionId != QJCALL_FID_HANGUP_ALL) {
        return true;
    }
    std::memset(channel->pHfCommand, 0, sizeof *channel->pHfCommand);
    if (ie->functionId == kIeHangupAllStep) {
        // With an active and a held call the phone first gets AT+CHLD=0, then AT+CHLD=1 from the
        // release step. The next step only posts the check, and a call still there 1000 ms later
        // gets AT+CHUP.
        switch (channel->hangupAllStep) {
        case kHangupAllThenReleaseActive:
            // The step moves on before the request goes out, because the answer may be handled
            // before HF_CallHold returns and must not find the old step.
            channel->hangupAllStep = kHangupAllThenCheck;
            watchAnswer(channel);
            kit = HF_CallHold(&channel->hfChannel, 1, 0, channel->pHfCommand);
            break;
        case kHangupAllThenHangup:
            channel->hangupAllStep = kHangupAllThenCheck;
            watchAnswer(channel);
            hfHangup(channel, kit);
            break;
        case kHangupAllThenCheck:
            // No request goes out in this step, so the hang-up-all is given back and stays pending
            // until the check runs.
            postCommand(channel, kInstant, kIeHangupAllCheck, 1000, nullptr);
            return true;
        default:
            resetAndFreePendingCmd(channel);
            return false;
        }
        if (kit != BT_STATUS_PENDING) {
            endWith(QJSTATUS_REMOTE_FAILURE);
        }
        return false;
    }
    // From here on it is the idle check, which is valid only in the step that posted it; in
    // another step the hang-up-all ends as failed.
    if (channel->hangupAllStep != kHangupAllThenCheck) {
        endWith(QJSTATUS_REMOTE_FAILURE);
        return false;
    }
    if (channel->callState == kNoCall) {
        endWith(QJSTATUS_OK);
        return false;
    }
    // A call is left: one last hang-up goes out, and with the step idle no further check follows
    // it.
    channel->hangupAllStep = kHangupAllIdle;
    watchAnswer(channel);
    hfHangup(channel, kit);
    if (kit != BT_STATUS_PENDING) {
        endWith(QJSTATUS_REMOTE_FAILURE);
    }
    return false;
}

// Returns true when it carried out a command.
bool workerInstant(Channel* channel, uint32_t now)
{
    // The three list workers take V before Q and release them in reverse. Taking them the other
    // way round elsewhere could deadlock.
    LockedV lockedV;
    LockedQ lockedQ;
    Command* ie = takeDue(channel, &channel->instantList, now, "IE");
    // Both locks are released before the command is carried out. Once popped it belongs to this
    // function, and each path below frees it.
    lockedQ.unlock();
    lockedV.unlock();
    if (ie == nullptr) {
        return false;
    }
    QJ_CHECK(kModule, ie->functionType == kInstant, "functionType == QJCALL_FT_Internal_InstantlyExecuted");
    switch (ie->functionId) {
    case kIeRunAgain:
    case kIeVrTimeout:
    case kIeCallState:
    case kIeResetPending:
        if (ie->functionId == kIeVrTimeout) {
            // This closes the time after a voice dial in which audio opened by the phone counts as
            // active recognition; audio that comes later is only audio.
            channel->vrActivationPending = 0;
        } else if (ie->functionId == kIeCallState) {
            generateEventCallState(channel);
        } else if (ie->functionId == kIeResetPending) {
            resetLeftPendingCmds(channel);
        }
        freeCmd(ie);
        // A run stops after one instant command, so another run is asked for to reach what is
        // still queued.
        runCmdList(channel, 0);
        CALL_LOG(QJLOG_LEVEL_VERBOSE, "Worker: IE, Executed \"no dependencies\" IE-command");
        return true;
    case kIeHangupAllCheck:
    case kIeHangupAllStep:
    case kIeQueryOperator: {
        bool watched = false;
        Command* pending = holdPending(channel, watched, true);
        if (pending == nullptr || pending->functionType != kExtPending) {
            releasePending(channel, pending, watched);
            workerLetGo(channel, pending);
            CALL_LOG(QJLOG_LEVEL_WARNING, "Worker: IE, No pending command to check against");
            CALL_LOG(QJLOG_LEVEL_ERROR, "Worker: IE command that is not handled by either case, FID: %d",
                     ie->functionId);
            freeCmd(ie);
            // False lets the same run go on to the audio and pending lists, although the instant
            // command was consumed.
            return false;
        }
        if (instantWithPending(channel, ie, pending)) {
            releasePending(channel, pending, watched);
        }
        // The worker's hold ends on both outcomes, and only after the last use of `pending`, which
        // the link's end may have taken off the channel meanwhile.
        workerLetGo(channel, pending);
        freeCmd(ie);
        runCmdList(channel, 0);
        CALL_LOG(QJLOG_LEVEL_VERBOSE, "Worker: IE, Executed pending dependent IE-command");
        return true;
    }
    default:
        CALL_LOG(QJLOG_LEVEL_ERROR, "Unhandled case for intFunctionIdIe");
        CALL_LOG(QJLOG_LEVEL_ERROR, "Worker: IE command that is not handled by either case, FID: %d", ie->functionId);
        freeCmd(ie);
        return false;
    }
}

// Returns true only when a request is under way. After a failed command it returns false, so the
// same run still tries the pending list.
bool workerAudio(Channel* channel, uint32_t now)
{
    LockedV lockedV;
    if (channel->pPendingAudioCmd != nullptr) {
        lockedV.unlock();
        CALL_LOG(QJLOG_LEVEL_VERBOSE, "Worker: APD, NO-OP: There's already a pending-command waiting.");
        return false;
    }
    LockedQ lockedQ;
    Command* c = takeDue(channel, &channel->audioList, now, "APD");
    // The slot is filled under the same locks that emptied the list, so a command is not seen
    // missing from both. With nothing due it simply stays null.
    channel->pPendingAudioCmd = c;
    workerHold(channel, c);
    lockedQ.unlock();
    lockedV.unlock();
    if (c == nullptr) {
        return false;
    }
    CALL_LOG(QJLOG_LEVEL_VERBOSE, "[AUDIO] Handle audio command: %d", c->functionType);
    // Starting as failed sends unknown types, unknown ids and more than two codecs down the
    // refusal path below.
    uint32_t kit = BT_STATUS_FAILED;
    QJSCOMGR_RequestParams p{};
    if (c->functionType == kExtAudio || c->functionType == kIntAudio) {
        switch (c->functionId) {
        case QJCALL_FID_AUDIO_CONNECT:
            p.connect.codecId = c->inData.codecId;
            p.connect.scoHandle = channel->hfChannel.hciHandle;
            kit = QJSCOMGR_StartScoRequest(&channel->scoHandler, c->functionId, c->functionType, &p);
            break;
        case QJCALL_FID_AUDIO_DISCONNECT: {
            c->inData.recordedType = c->functionType;
            kit = HF_DisconnectAudioLink(&channel->hfChannel);
            if (kit != BT_STATUS_PENDING) {
                // Only an external command has a result to report; an internal one ends silently.
                if (c->functionType == kExtAudio) {
                    channel->audioResultReported = 1;
                    generateFunctionComplete(channel, QJCALL_FID_AUDIO_DISCONNECT, QJUTILS_ConvertBlueSdkStatus(kit));
                }
                // The status of this call is not kept: `kit` still holds the refusal, so the
                // command is cleaned up below.
                QJSCOMGR_StartScoRequest(&channel->scoHandler, QJCALL_FID_AUDIO_DISCONNECT, c->functionType, nullptr);
            }
            break;
        }
        case QJCALL_FID_AUDIO_AUTHORIZE:
            // The application's refusal is sent as a request too, with a reject reason in place of
            // 0.
            p.authorize.rejectFlag = c->inData.authorize.accept ? 0 : QJSCOMGR_REJECT_LIMITED_RESOURCES;
            p.authorize.codecId = c->inData.authorize.codecId;
            p.authorize.scoHandle = channel->hfChannel.hciHandle;
            kit = QJSCOMGR_StartScoRequest(&channel->scoHandler, c->functionId, c->functionType, &p);
            if (kit != BT_STATUS_PENDING) {
                generateFunctionComplete(channel, QJCALL_FID_AUDIO_AUTHORIZE, QJUTILS_ConvertBlueSdkStatus(kit));
            }
            break;
        case QJSCOMGR_FID_CallRegisterCodecs:
            if (c->inData.codecs.number <= 2) {
                // This request uses the block inside the command, not pHfCommand, which a
                // pending-dependent command may be using. The command must therefore live until
                // the answer.
                kit = HF_RegisterCodecs(&channel->hfChannel, c->inData.codecs.number, c->inData.codecs.codecIds,
                                        &c->kitCommand);
            }
            break;
        default:
            CALL_LOG(QJLOG_LEVEL_WARNING, "Unknown function cmd");
            break;
        }
    }
    if (kit == BT_STATUS_PENDING) {
        workerLetGo(channel, c);
        return true;
    }
    CALL_LOG(QJLOG_LEVEL_WARNING, "Worker: APD, Pending command failed!");
    // The slot has to be emptied, or each later run would stop at the check at the top and no
    // further audio command would start.
    resetAndFreeAudioPendingCmd(channel);
    workerLetGo(channel, c);
    runCmdList(channel, 0);
    return false;
}

void workerPending(Channel* channel, uint32_t now)
{
    LockedV lockedV;
    if (channel->pendingCommand != nullptr) {
        lockedV.unlock();
        CALL_LOG(QJLOG_LEVEL_VERBOSE, "Worker: PD, NO-OP: There's already a pending-command waiting.");
        return;
    }
    LockedQ lockedQ;
    Command* c = takeDue(channel, &channel->pendingList, now, "PD");
    channel->pendingCommand = c;
    workerHold(channel, c);
    if (c != nullptr) {
        // The slot was empty, so no pending command is using this shared block when it is cleared.
        std::memset(channel->pHfCommand, 0, sizeof *channel->pHfCommand);
        // Watched from before its request goes out, while the command is sure to be there: the
        // answer may end it before the kit's call returns. The link's own set-up and release end
        // through the kit's link events.
        if (c->functionId != QJCALL_FID_CONNECT && c->functionId != QJCALL_FID_DISCONNECT) {
            watchAnswer(channel);
        }
    }
    lockedQ.unlock();
    lockedV.unlock();
    if (c == nullptr) {
        return;
    }
    // The locks are released by now, so the link can end between taking the command and starting
    // it; the worker's hold keeps the command readable until then.
    atAnswerStage(QJCALL_PENDING_TAKEN);
    QJSTATUS_t failure = kFidNone - 1; // none named: the kit's status
    const BtStatus kit = startPending(channel, c, failure);
    if (kit == BT_STATUS_PENDING) {
        // The command is not read after this: the answer may already have ended it.
        workerLetGo(channel, c);
        CALL_LOG(QJLOG_LEVEL_VERBOSE, "Worker End: Executed PD Command");
        return;
    }
    // The kit refused the request: the command ends here, unless the link's end or the answer
    // timer ended it meanwhile. Taken off the channel first, so that it is the worker's alone.
    const bool mine = takeRefusedStart(channel, c);
    // workerLetGo stands first so that it runs in both cases; with `!mine` in front, the short
    // circuit would skip it and the hold would remain.
    if (!workerLetGo(channel, c) || !mine) {
        return;
    }
    // `failure` has three meanings: kFidNone reports nothing, the untouched start value reports
    // the converted kit status, and another value, such as QJSTATUS_NOT_ALLOWED, is reported as it
    // stands.
    if (c->functionType == kExtPending && failure != kFidNone) {
        const QJSTATUS_t status = failure == kFidNone - 1 ? QJUTILS_ConvertBlueSdkStatus(kit) : failure;
        generateFunctionComplete(channel, c->functionId, status);
    }
    CALL_LOG(QJLOG_LEVEL_WARNING, "Worker: PD, Pending command failed!");
    freeCmd(c);
    runCmdList(channel, 0);
}

} // namespace

Boolean workerCallback(void* param)
{
    auto* channel = static_cast<Channel*>(param);
    LockedV lockedV;
    // Channels live in a fixed array, so the pointer of a job queued before a delete still points
    // to an entry, and its id tells whether that entry is free.
    const bool deleted = channel->idService.id == kFree;
    lockedV.unlock();
    if (deleted) {
        CALL_LOG(QJLOG_LEVEL_VERBOSE, "Running worker on deleted channel: %d", static_cast<int>(channel - channels));
        return FALSE;
    }
    // One time stamp serves the three lists, so they are judged due against the same moment.
    const uint32_t now = QJOSAL_Time();
    if (workerInstant(channel, now)) {
        CALL_LOG(QJLOG_LEVEL_VERBOSE, "Worker End: Executed IE Command");
        return FALSE;
    }
    if (workerAudio(channel, now)) {
        CALL_LOG(QJLOG_LEVEL_VERBOSE, "Worker End: Executed APD Command");
        return FALSE;
    }
    workerPending(channel, now);
    return FALSE;
}

} // namespace quenta::call
