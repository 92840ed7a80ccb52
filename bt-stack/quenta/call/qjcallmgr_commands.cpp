// The call service's commands: every call operation, set-up step and audio request becomes a
// command on one of three lists of its channel, ordered by due time; the timers that bound the
// phone's answers, the pending audio request and the extra call status.

#include <quenta/qjosal_heap.h>
#include <quenta/qjtime.h>
#include <quenta/qjutils.h>

#include "quenta/call/qjcallmgr_internal.h"
#include "quenta/base/qjcheck.h"

#include <cstring>
#include <initializer_list>

namespace quenta::call {

namespace {

// When the job queue refuses a job, the channel's commands stay on their lists with nothing to
// start them. The worker is asked for again after this many milliseconds.
constexpr uint32_t kRetryMs = 1000;

// The subtraction is unsigned and read back as signed, so the order survives the wrap of the
// 32-bit clock: a due time of 0xFFFFFFF0 against 0x00000010 gives -32, and the command due before
// the wrap sorts first. This holds while two due times lie less than 2^31 ms apart. The cast needs
// the list node to be the very start of Command.
int32_t byDue(void*, QJSLL_Node_t* a, QJSLL_Node_t* b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<Command*>(a)->runOffset) -
                                static_cast<uint32_t>(reinterpret_cast<Command*>(b)->runOffset));
}

// runOffset changes meaning here: it comes in as a delay in milliseconds and is stored as an
// absolute due time. With the clock at 5000 and a delay of 20 it becomes 5020. A command must not
// pass through twice, as its due time would then be read as a delay. The list is changed without
// locking here, so the caller holds the queue lock.
void scheduleExecution(QJSLL_t* list, Command* command, Channel* channel)
{
    int32_t offset = command->runOffset;
    // Read as unsigned, a delay of -1 would be 4294967295 ms, about 49 days. A negative delay
    // therefore counts as due now.
    if (offset < 0) {
        CALL_LOG(QJLOG_LEVEL_WARNING, "Probably invalid runOffset... waiting %u ms? Set to 0",
                 static_cast<uint32_t>(offset));
        offset = 0;
    }
    command->runOffset = static_cast<int32_t>(QJOSAL_Time() + static_cast<uint32_t>(offset));
    QJSLL_SortedInsert(list, &command->node, byDue, nullptr);
    // The worker is asked for after the same delay, so that it wakes about when this command falls
    // due. The command is already on the list by then, so the job cannot run ahead of it.
    runCmdList(channel, static_cast<uint32_t>(offset));
}

// Schedules the command unless one of its type and function id is on the list or pending; frees
// it then. Under both locks, `semaVId` first.
QJSTATUS_t scheduleUnlessQueued(Channel* channel, QJSLL_t* list, Command* command, Command* Channel::*pending,
                                const char* listedText, const char* pendingText)
{
    // Both locks are held from the search to the insertion. Otherwise two callers posting the same
    // function could both find it absent and queue it twice, or it could move from the list to the
    // pending slot between the two checks.
    LockedV lockedV;
    LockedQ lockedQ;
    bool busy = false;
    for (QJSLL_Node_t* n = QJSLL_Begin(list); n != QJSLL_End(list) && !busy; n = n->pNext) {
        const auto* c = reinterpret_cast<Command*>(n);
        if (c->functionType == command->functionType && c->functionId == command->functionId) {
            CALL_LOG(QJLOG_LEVEL_WARNING, listedText, command->functionId);
            busy = true;
        }
    }
    // The pending slot is compared by function id alone, while the list comparison also looks at
    // the type. A command is thus refused while one of another type but with the same id is
    // pending.
    const Command* out = channel->*pending;
    if (!busy && out != nullptr && out->functionId == command->functionId) {
        CALL_LOG(QJLOG_LEVEL_WARNING, pendingText, command->functionId);
        busy = true;
    }
    if (!busy) {
        scheduleExecution(list, command, channel);
    }
    lockedQ.unlock();
    lockedV.unlock();
    // Ownership passes to this function with the call. A duplicate is freed here, together with
    // any text it owns and after the locks are released, so the caller must not touch the command
    // after QJSTATUS_BUSY.
    if (busy) {
        freeCmd(command);
        return QJSTATUS_BUSY;
    }
    return QJSTATUS_OK;
}

// Copies exactly `length` bytes, so the source needs no terminator, and adds one of its own. The
// caller owns the result, which is null when memory runs out; for a queued command freeCmd gives
// it back.
char* copyText(const char* text, uint16_t length)
{
    auto* copy = static_cast<char*>(QJOSAL_Malloc(length + 1u));
    if (copy != nullptr) {
        std::memcpy(copy, text, length);
        copy[length] = '\0';
    }
    return copy;
}

} // namespace

// Frees a command along with the text copied for it. The ids checked here must match those for
// which postCommand calls copyText: a new command that owns memory needs a branch here, or its
// copy leaks. Null is accepted, so the reset paths can pass an empty slot straight through.
void freeCmd(Command* command)
{
    if (command == nullptr) {
        return;
    }
    if (command->functionType == kExtPending) {
        if (command->functionId == QJCALL_FID_DATA_SEND) {
            QJOSAL_Free(command->inData.dataSend.pData);
        } else if (command->functionId == QJCALL_FID_DIAL || command->functionId == QJCALL_FID_MEMORY_DIAL) {
            QJOSAL_Free(command->inData.dial.number);
        }
    }
    QJOSAL_Free(command);
}

// Sets just the four bookkeeping fields. The parameters in inData are left for the poster to fill,
// so no one may read them for a function id that postCommand gives no parameters. Returns null
// when memory runs out.
Command* newCommand(uint32_t type, uint32_t fid)
{
    auto* command = static_cast<Command*>(QJOSAL_Malloc(sizeof(Command)));
    if (command != nullptr) {
        command->runOffset = 0;
        command->functionType = type;
        command->functionId = fid;
        command->leftByLinkEnd = 0;
    }
    return command;
}

// Builds a command, copies the parameters its function needs and puts it on the list for its type.
// Audio and external pending commands are refused with QJSTATUS_BUSY when already queued or
// pending; internal pending and instant ones are not checked, so several of a kind may wait
// together. `runOffset` is a delay in milliseconds, and `p` may be null for functions that take no
// parameters.
QJSTATUS_t postCommand(Channel* channel, uint32_t type, uint32_t fid, int32_t runOffset, const CommandParams* p)
{
    Command* command = newCommand(type, fid);
    if (command == nullptr) {
        return QJSTATUS_ERROR;
    }
    command->runOffset = runOffset;
    if (type == kExtAudio || type == kIntAudio) {
        CALL_LOG(QJLOG_LEVEL_DEBUG, "[AUDIO] Adding pending Audio command to queue, FID: %d", fid);
        const bool needs = fid == QJCALL_FID_AUDIO_CONNECT || fid == QJCALL_FID_AUDIO_AUTHORIZE ||
                           fid == QJSCOMGR_FID_CallRegisterCodecs;
        // The check comes before the branches below, which read through `p` without testing it.
        // Other audio functions carry no parameters and may pass null.
        if (needs && p == nullptr) {
            CALL_LOG(QJLOG_LEVEL_WARNING, "Invalid parameter");
            QJOSAL_Free(command);
            return QJSTATUS_INVALID_PARAMETER;
        }
        if (fid == QJCALL_FID_AUDIO_CONNECT) {
            command->inData.codecId = p->codecId;
        } else if (fid == QJCALL_FID_AUDIO_AUTHORIZE) {
            command->inData.authorize.accept = p->authorize.accept;
            command->inData.authorize.codecId = p->authorize.codecId;
        } else if (fid == QJSCOMGR_FID_CallRegisterCodecs) {
            command->inData.codecs.number = p->codecs.number;
            command->inData.codecs.codecIds[0] = p->codecs.codecIds[0];
            command->inData.codecs.codecIds[1] = p->codecs.codecIds[1];
            std::memset(&command->kitCommand, 0, sizeof command->kitCommand);
        }
        return scheduleUnlessQueued(channel, &channel->audioList, command, &Channel::pPendingAudioCmd,
                                    "Trying to queue audio command that's already on the list, FID: %d",
                                    "Trying to queue audio command that's already pending, FID: %d");
    }
    if (type == kExtPending) {
        CALL_LOG(QJLOG_LEVEL_DEBUG, "Adding external pending command to queue, FID: %d", fid);
        switch (fid) {
        case QJCALL_FID_DATA_SEND: {
            if (p == nullptr || p->text.text == nullptr ||
                (command->inData.dataSend.pData = copyText(p->text.text, p->text.length)) == nullptr) {
                CALL_LOG(QJLOG_LEVEL_WARNING, "Invalid parameter or no memory");
                // The command block is freed directly and not through freeCmd: pData may not have
                // been set yet, and freeCmd would hand that value to the heap.
                QJOSAL_Free(command);
                return QJSTATUS_NO_MEMORY;
            }
            // The stored length counts the terminator that copyText added, so a text of 4
            // characters is kept as 5. The event below reports the caller's own length, without
            // it.
            command->inData.dataSend.length = static_cast<uint16_t>(p->text.length + 1);
            QJCALL_DataSent sent{channel->idService, p->text.length, p->text.text, 1};
            generateEvent(channel, QUENTA_EVENT_SERVICE_DATA_SENT, QJCALL_FID_DATA_SEND, &sent, sizeof sent);
            break;
        }
        case QJCALL_FID_DIAL:
        case QJCALL_FID_MEMORY_DIAL:
            if (p == nullptr || p->text.text == nullptr ||
                (command->inData.dial.number = copyText(p->text.text, p->text.length)) == nullptr) {
                CALL_LOG(QJLOG_LEVEL_WARNING, "Invalid parameter or no memory");
                QJOSAL_Free(command);
                return QJSTATUS_NO_MEMORY;
            }
            command->inData.dial.length = static_cast<uint8_t>(p->text.length + 1);
            break;
        case QJCALL_FID_ANSWER:
        case QJCALL_FID_HANGUP:
        case QJCALL_FID_SWITCH:
        case QJCALL_FID_VOLUME:
        case QJCALL_FID_INDICATOR_VALUE:
            if (p == nullptr) {
                CALL_LOG(QJLOG_LEVEL_WARNING, "Invalid parameter");
                QJOSAL_Free(command);
                return QJSTATUS_INVALID_PARAMETER;
            }
            if (fid == QJCALL_FID_ANSWER) {
                command->inData.releaseActive = p->releaseActive;
            } else if (fid == QJCALL_FID_VOLUME) {
                command->inData.volume.volume = p->volume.volume;
                command->inData.volume.speaker = p->volume.speaker;
            } else if (fid == QJCALL_FID_INDICATOR_VALUE) {
                command->inData.indicator.indicator = p->indicator.indicator;
                command->inData.indicator.value = p->indicator.value;
            } else {
                command->inData.callId = p->callId;
            }
            break;
        case QJCALL_FID_CALL_REQUEST:
            if (p == nullptr) {
                CALL_LOG(QJLOG_LEVEL_WARNING, "Invalid parameter or no memory");
                QJOSAL_Free(command);
                return QJSTATUS_INVALID_PARAMETER;
            }
            command->inData.request.type = p->requestType;
            break;
        default:
            break;
        }
        return scheduleUnlessQueued(channel, &channel->pendingList, command, &Channel::pendingCommand,
                                    "Trying to queue command that's already on the list, FID: %d",
                                    "Trying to queue command that's already pending, FID: %d");
    }
    // These two types need the queue lock alone, as no pending slot is looked at. Anything that is
    // not audio or pending ends up on the instant list.
    LockedQ lockedQ;
    if (type == kIntPending) {
        CALL_LOG(QJLOG_LEVEL_DEBUG, "Adding internal pending command to queue, FID: %d", fid);
        scheduleExecution(&channel->pendingList, command, channel);
    } else {
        CALL_LOG(QJLOG_LEVEL_DEBUG, "Adding IE command to queue, FID: %d", fid);
        scheduleExecution(&channel->instantList, command, channel);
    }
    return QJSTATUS_OK;
}

// Asks for the worker to look at the channel's lists after `delay` milliseconds. If the job is
// refused, the one-shot retry timer carries the channel id to retryTimerCallback, which asks again
// with no delay; a further refusal starts the timer once more.
void runCmdList(Channel* channel, uint32_t delay)
{
    if (QJJOBQ_QueueJob(&vars.allocator, delay, workerCallback, channel) == QJJOBQ_ID_INVALID) {
        QJTIME_TimerStart(vars.retryTimer, channel->idService.id, kRetryMs, FALSE);
    }
}

// Every start of the retry timer happens under the queue lock, as the module's stop clears the
// timer's id under it: a callback that fires while the module stops finds the id gone and starts
// nothing (a start of a removed timer is an assertion).
void retryTimerCallback(uint32_t, uint32_t channelId)
{
    LockedQ lockedQ;
    CALL_LOG(QJLOG_LEVEL_DEBUG, "Timer %d expired", vars.retryTimer);
    if (channelId < QJCALL_NUMBER_OF_CHANNELS) {
        runCmdList(&channels[channelId], 0);
    }
}

// Takes the first instant command with this id off the list and frees it; later ones with the same
// id stay. It is unlisted under the lock and freed after it, since once unlisted it can no longer
// be reached through the list. False means that nothing was removed.
bool removeInstant(Channel* channel, uint32_t fid)
{
    LockedQ lockedQ;
    if (QJSLL_IsEmpty(&channel->instantList)) {
        lockedQ.unlock();
        CALL_LOG(QJLOG_LEVEL_DEBUG, "IE queue is empty");
        return false;
    }
    for (QJSLL_Node_t* n = QJSLL_Begin(&channel->instantList); n != QJSLL_End(&channel->instantList); n = n->pNext) {
        auto* c = reinterpret_cast<Command*>(n);
        if (c->functionId == fid) {
            const bool unlisted = QJSLL_NodeUnlist(&channel->instantList, n);
            lockedQ.unlock();
            if (!unlisted) {
                CALL_LOG(QJLOG_LEVEL_WARNING, " Could not unlist IE CMD ");
                return false;
            }
            freeCmd(c);
            return true;
        }
    }
    lockedQ.unlock();
    CALL_LOG(QJLOG_LEVEL_DEBUG, "Could not find command");
    return false;
}

// Records the command the worker is about to use, so that a path ending it meanwhile leaves the
// memory alone. It takes no lock itself: the caller holds semaVId, as holdPending does, or the
// command could be freed between being read and being recorded.
void workerHold(Channel* channel, Command* command)
{
    channel->workerHeld = command;
    channel->workerHeldEnded = 0;
}

// Closes the hold opened by workerHold. If the command was ended during the hold, whoever ended it
// left the freeing to this call, and false tells the worker that the pointer is dead. On true the
// command is still alive and its ownership is unchanged.
bool workerLetGo(Channel* channel, Command* command)
{
    LockedV lockedV;
    const bool ended = channel->workerHeld == command && channel->workerHeldEnded != 0;
    channel->workerHeld = nullptr;
    channel->workerHeldEnded = 0;
    lockedV.unlock();
    if (ended) {
        freeCmd(command);
    }
    return !ended;
}

// Decides who frees a command that is being ended, and is called under semaVId. True means the
// caller frees it; false means the worker still uses it and workerLetGo will. The null test
// matters because workerHeld is null too when nothing is held.
bool endedHere(Channel* channel, const Command* command)
{
    if (command != nullptr && command == channel->workerHeld) {
        channel->workerHeldEnded = 1;
        return false;
    }
    return true;
}

// Empties the pending slot with its flags in one locked step, so no other path can find the
// command once it is due to be freed. With an empty slot this just clears the flags.
void resetAndFreePendingCmd(Channel* channel)
{
    LockedV lockedV;
    Command* command = channel->pendingCommand;
    channel->pendingCommand = nullptr;
    channel->resultReported = 0;
    channel->answerWatched = 0;
    const bool mine = endedHere(channel, command);
    lockedV.unlock();
    if (mine) {
        freeCmd(command);
    }
}

namespace {

// Arms the answer timer for the earliest answer still awaited, or stops it; under semaVId.
void armAnswerTimer(uint32_t now)
{
    // One timer serves all channels, so it is set to the smallest time left. With the clock at
    // 10000 and answers due at 10400 and 12000 it runs for 400 ms; one already overdue counts as 0
    // and fires at once. `any` is needed because 0 is a valid shortest time.
    bool any = false;
    uint32_t soonest = 0;
    for (const Channel& c : channels) {
        if (c.answerWatched == 0) {
            continue;
        }
        const uint32_t left = QJUTILS_Time1LessThanTime2(now, c.answerDue) ? c.answerDue - now : 0;
        if (!any || left < soonest) {
            soonest = left;
        }
        any = true;
    }
    if (any) {
        QJTIME_TimerStart(vars.answerTimer, 0, soonest, FALSE);
    } else {
        QJTIME_TimerStop(vars.answerTimer);
    }
}

} // namespace

// Starts a fresh bound of atAnswerMs for the request now out. answerArrived is cleared as well,
// because in a command of several steps the answer to the previous step would otherwise pass for
// the answer to this one.
void watchAnswer(Channel* channel)
{
    LockedV lockedV;
    const uint32_t now = QJOSAL_Time();
    channel->answerWatched = 1;
    channel->answerArrived = 0;
    channel->answerDue = now + vars.atAnswerMs;
    armAnswerTimer(now);
}

// Takes the pending command out of the answer timer's reach while the caller works on it, and
// reports through `watched` whether it was being timed, which releasePending needs to undo this.
// With `byWorker` the worker's hold is set under the same lock, leaving no gap in which the
// command could be freed.
Command* holdPending(Channel* channel, bool& watched, bool byWorker)
{
    LockedV lockedV;
    watched = channel->answerWatched != 0;
    channel->answerWatched = 0;
    if (byWorker) {
        workerHold(channel, channel->pendingCommand);
    }
    return channel->pendingCommand;
}

// Puts a held command back under the timer, unless it has been replaced or watched anew meanwhile.
// answerDue is left as it was, so holding a command does not lengthen its bound: if the time ran
// out during the hold, the timer fires at once.
void releasePending(Channel* channel, const Command* held, bool watched)
{
    LockedV lockedV;
    if (watched && held != nullptr && channel->pendingCommand == held && channel->answerWatched == 0) {
        channel->answerWatched = 1;
        armAnswerTimer(QJOSAL_Time());
    }
}

// For a start the kit refused when the command is to stay pending: it stops the timing and returns
// true. The pointer is compared but not followed, since the command may already have been ended.
bool keepRefusedStart(Channel* channel, const Command* c)
{
    LockedV lockedV;
    if (channel->pendingCommand != c) {
        // The answer timer ended it while the kit refused its request: no answer comes for it.
        channel->lateAnswer = 0;
        return false;
    }
    channel->answerWatched = 0;
    return true;
}

// Like keepRefusedStart, but on true the command leaves the slot without being freed, so it then
// belongs to the caller.
bool takeRefusedStart(Channel* channel, Command* c)
{
    LockedV lockedV;
    if (channel->pendingCommand != c) {
        // Ended meanwhile by the answer timer or the link's end: no answer comes for its request.
        channel->lateAnswer = 0;
        return false;
    }
    channel->pendingCommand = nullptr;
    channel->resultReported = 0;
    channel->answerWatched = 0;
    return true;
}

// Ends each pending command whose answer is overdue. What follows depends on whether its answer
// arrived: if not, the service link is taken down, otherwise the worker is asked for the channel's
// next command.
void answerTimerCallback(uint32_t, uint32_t)
{
    for (Channel& channel : channels) {
        LockedV lockedV;
        Command* c = channel.pendingCommand;
        // A command whose result has been reported is left to the path that reported it; timing it
        // out here would report it a second time.
        if (c == nullptr || channel.resultReported != 0) {
            channel.answerWatched = 0;
            continue;
        }
        if (channel.answerWatched == 0 || QJUTILS_Time1LessThanTime2(QJOSAL_Time(), channel.answerDue)) {
            continue;
        }
        // The command ends here. The kit may still hold its request: the answer that may still
        // come is that request's, not the next command's.
        const bool kitHolds = channel.answerArrived == 0;
        // Type and id are copied while the lock is held, because the worker may free the command
        // as soon as it is released.
        const uint32_t type = c->functionType;
        const uint32_t fid = c->functionId;
        const bool mine = endedHere(&channel, c);
        channel.pendingCommand = nullptr;
        channel.answerWatched = 0;
        channel.lateAnswer = 1;
        // The command may have stood in the middle of a sequence. Its step counters, remaining
        // digits and flags are cleared with it, so that the next command of that kind starts from
        // the beginning.
        channel.hangupAllStep = kHangupAllIdle;
        channel.operatorQueryStep = 0;
        if (fid == QJCALL_FID_DTMF) {
            channel.dtmfDigits[0] = '\0';
            channel.dtmfCancel = 0;
        } else if (fid == QJCALL_FID_VOICE_DIAL) {
            channel.vrActivationPending = 0;
        }
        lockedV.unlock();
        CALL_LOG(QJLOG_LEVEL_ERROR, "No answer from the phone within %u ms, channel %d, FID: %d", vars.atAnswerMs,
                 channel.idService.id, fid);
        // The application asked for external commands, so just these are reported to it; an
        // internal one ends with the log line alone.
        if (type == kExtPending) {
            generateFunctionComplete(&channel, fid, QJSTATUS_REMOTE_TIMEOUT);
        }
        if (mine) {
            freeCmd(c);
        }
        if (kitHolds) {
            // The kit has one AT request out at a time and no way to take one back: while it
            // holds the unanswered one it turns every later request away, answering and hanging
            // up calls among them. The service link goes, and its disconnection is reported as
            // any other; the phone or the application connects it again.
            CALL_LOG(QJLOG_LEVEL_ERROR,
                     "The kit still holds the unanswered request, disconnecting the service link, channel %d",
                     channel.idService.id);
            const BtStatus kit = HF_DisconnectServiceLink(&channel.hfChannel);
            if (kit != BT_STATUS_PENDING) {
                CALL_LOG(QJLOG_LEVEL_WARNING, "HFDisconnectServiceLink Failed");
            }
            continue;
        }
        runCmdList(&channel, 0);
    }
    // The one-shot timer has fired, so it is set again for channels whose answers are not yet due,
    // or stopped if none is awaited.
    LockedV lockedV;
    armAnswerTimer(QJOSAL_Time());
}

void resetAndFreeAudioPendingCmd(Channel* channel)
{
    LockedV lockedV;
    QJTIME_TimerStop(channel->pendingAudioTimer);
    Command* command = channel->pPendingAudioCmd;
    channel->pPendingAudioCmd = nullptr;
    channel->audioResultReported = 0;
    const bool mine = endedHere(channel, command);
    lockedV.unlock();
    if (mine) {
        freeCmd(command);
    }
}

// The slot is emptied before the result is reported, so an audio request made in response to the
// report is not refused as already pending.
void endPendingAudio(Channel* channel, uint32_t fid, QJSTATUS_t status, bool report)
{
    resetAndFreeAudioPendingCmd(channel);
    if (report) {
        generateFunctionComplete(channel, fid, status);
    }
}

void deactivateExtraCallStatusReq(Channel* channel)
{
    Boolean running = FALSE;
    QJTIME_TimerStopIfRunning(channel->extraCallStatusTimer, &running);
    CALL_LOG(QJLOG_LEVEL_VERBOSE, "Extra call status timer was %s.",
             running ? "running: It is now stopped" : "not running: No action taken");
}

void pendingAudioTimerCallback(uint32_t, uint32_t channelId)
{
    CALL_LOG(QJLOG_LEVEL_VERBOSE, "Pending audio cmd timer callback, %d", channelId);
    if (channelId >= QJCALL_NUMBER_OF_CHANNELS) {
        return;
    }
    Channel* channel = &channels[channelId];
    LockedV lockedV;
    Command* pending = channel->pPendingAudioCmd;
    uint32_t fid = pending != nullptr ? pending->functionId : kFidNone;
    if (pending != nullptr) {
        // Marks the result as taken care of before the lock is released. If the link ends in that
        // gap, flushCmdList skips this audio command and leaves it to the call below.
        channel->audioResultReported = 1;
    }
    lockedV.unlock();
    if (pending == nullptr) {
        return;
    }
    if (fid < QJCALL_FID_AUDIO_CONNECT || fid > QJCALL_FID_AUDIO_AUTHORIZE) {
        fid = kFidNone;
    }
    endPendingAudio(channel, fid, QJSTATUS_REMOTE_TIMEOUT, true);
}

// Runs when no call state arrived in time after a hang-up, and queues a call listing so that the
// channel's call list catches up. A channel freed since the timer was started is ignored.
void extraCallStatusCallback(uint32_t, uint32_t channelId)
{
    Channel* channel = channelId < QJCALL_NUMBER_OF_CHANNELS ? &channels[channelId] : nullptr;
    if (channel == nullptr || channel->idService.id == kFree) {
        return;
    }
    if ((channel->agFeatures & kAgEnhancedCallStatus) != 0) {
        QJ_CHECK(kModule, postCommand(channel, kIntPending, kIntClcc, 0, nullptr) == QJSTATUS_OK, "post CLCC");
        CALL_LOG(QJLOG_LEVEL_VERBOSE, "Posted extra call listing request on internal event queue.");
    } else {
        CALL_LOG(QJLOG_LEVEL_WARNING,
                 "Remote device does not support CLCC, extra request for callstatus can't be performed.");
    }
}

// Empties the channel's lists when the link ends. The dropped commands get no completion event,
// but the flags that belong to them are reset, as no later step would clear them.
void flushCmdList(Channel* channel)
{
    LockedV lockedV;
    LockedQ lockedQ;
    // The link is gone and with it the request the kit held: no late answer comes.
    channel->lateAnswer = 0;
    Command* taken = nullptr;
    // At most one of the two slots is emptied here, and not one whose result was already reported.
    // What stays behind is marked by requestPendingCmdsReset, which serviceDisconnected calls
    // next.
    if (channel->pendingCommand != nullptr && channel->resultReported == 0) {
        taken = channel->pendingCommand;
        channel->pendingCommand = nullptr;
    } else if (channel->pPendingAudioCmd != nullptr && channel->audioResultReported == 0) {
        taken = channel->pPendingAudioCmd;
        channel->pPendingAudioCmd = nullptr;
    }
    bool hangupLogged = false;
    auto drop = [&](Command* c) {
        if (c->functionType == kExtAudio) {
            CALL_LOG(QJLOG_LEVEL_DEBUG, "Audio function complete 0x%0X ignored because disconnected", c->functionId);
        } else if (c->functionType == kExtPending) {
            if (c->functionId == QJCALL_FID_DTMF) {
                channel->dtmfCancel = 0;
            }
            if (c->functionId != QJCALL_FID_CONNECT && c->functionId != QJCALL_FID_DISCONNECT) {
                CALL_LOG(QJLOG_LEVEL_DEBUG, "Function complete 0x%0X ignored because disconnected", c->functionId);
            }
        } else if (c->functionType == kIntPending) {
            CALL_LOG(QJLOG_LEVEL_DEBUG, "Internal pending dependent function Flushed 0x%0X ", c->functionId);
        } else if (c->functionType == kInstant) {
            if (c->functionId == kIeVrTimeout) {
                channel->vrActivationPending = 0;
            } else if (c->functionId == kIeHangupAllCheck || c->functionId == kIeHangupAllStep) {
                channel->hangupAllStep = kHangupAllIdle;
                if (!hangupLogged) {
                    CALL_LOG(QJLOG_LEVEL_DEBUG, "Hang up all step cleared");
                    hangupLogged = true;
                }
            } else if (c->functionId == kIeQueryOperator) {
                CALL_LOG(QJLOG_LEVEL_DEBUG, "Function complete 0x%0X ignored because disconnected", c->functionId);
            }
        }
        if (endedHere(channel, c)) {
            freeCmd(c);
        }
    };
    if (taken != nullptr) {
        drop(taken);
    }
    for (QJSLL_t* list : {&channel->instantList, &channel->audioList, &channel->pendingList}) {
        while (auto* c = reinterpret_cast<Command*>(QJSLL_PopFront(list))) {
            drop(c);
        }
    }
}

// Marks the commands pending at this moment and queues the reset as an instant command. The
// marking has to come first, as resetLeftPendingCmds frees nothing without it. It also has to
// follow flushCmdList, which would drop the queued reset.
void requestPendingCmdsReset(Channel* channel)
{
    {
        LockedV lockedV;
        for (Command* left : {channel->pendingCommand, channel->pPendingAudioCmd}) {
            if (left != nullptr) {
                left->leftByLinkEnd = 1;
            }
        }
    }
    QJ_CHECK(kModule, postCommand(channel, kInstant, kIeResetPending, 0, nullptr) == QJSTATUS_OK, "post reset");
}

void resetLeftPendingCmds(Channel* channel)
{
    LockedV lockedV;
    // The reset runs after the link's end was reported: the application may have connected again
    // meanwhile, and that connect's pending command is its own.
    const bool pending = channel->pendingCommand != nullptr && channel->pendingCommand->leftByLinkEnd != 0;
    const bool audio = channel->pPendingAudioCmd != nullptr && channel->pPendingAudioCmd->leftByLinkEnd != 0;
    // Both resets take semaVId again while it is held here, so the lock must allow its owner to
    // enter twice. Holding it throughout keeps a slot from changing between the check of its mark
    // and the reset.
    if (pending) {
        resetAndFreePendingCmd(channel);
    }
    if (audio) {
        resetAndFreeAudioPendingCmd(channel);
    }
}

// Refuses a request whose id is already listed or pending for audio, whatever its type, and passes
// others on to QJSCOMGR_PostScoRequest. Both locks are released before that call, and its status
// is returned as it is.
QJSTATUS_t postAudioRequest(Channel* channel, uint32_t fid, uint32_t source, const QJSCOMGR_RequestParams* params)
{
    LockedV lockedV;
    LockedQ lockedQ;
    bool busy = false;
    for (QJSLL_Node_t* n = QJSLL_Begin(&channel->audioList); n != QJSLL_End(&channel->audioList); n = n->pNext) {
        if (reinterpret_cast<Command*>(n)->functionId == fid) {
            CALL_LOG(QJLOG_LEVEL_WARNING, "Trying to queue audio command that's already on the list, FID: %d", fid);
            busy = true;
        }
    }
    if (!busy && channel->pPendingAudioCmd != nullptr && channel->pPendingAudioCmd->functionId == fid) {
        CALL_LOG(QJLOG_LEVEL_WARNING, "Trying to queue audio command that's already pending, FID: %d", fid);
        busy = true;
    }
    lockedQ.unlock();
    lockedV.unlock();
    if (busy) {
        return QJSTATUS_BUSY;
    }
    return QJSCOMGR_PostScoRequest(&channel->scoHandler, fid, source, params);
}

// Hangs up through the kit; a hang-up the kit took starts the wait for the call status.
void hfHangup(Channel* channel, BtStatus& kit)
{
    kit = HF_Hangup(&channel->hfChannel, channel->pHfCommand);
    if (kit == BT_STATUS_PENDING) {
        // A call state event stops this timer again. If none comes, extraCallStatusCallback asks
        // for the call list itself.
        QJTIME_TimerStart(channel->extraCallStatusTimer, channel->idService.id, kExtraCallStatusMs, FALSE);
    }
}

} // namespace quenta::call
