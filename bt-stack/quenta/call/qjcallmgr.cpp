// The call service as a whole: its channels and their lifecycle (create, connect, disconnect,
// delete), the settings, the connection information, and every event it sends to the application
// with the rules that hold them back while a channel is not connected.

#include <quenta/qjconfig.h>
#include <quenta/qjosal_heap.h>
#include <quenta/qjtime.h>
#include <quenta/qjutf.h>
#include <quenta/qjutils.h>
#include <quenta/qjworker.h>

#include "quenta/call/qjcallmgr_internal.h"
#include "quenta/base/qjcheck.h"
#include "quenta/service/qjservice_modules.h"

#include <cstdlib>
#include <cstring>

namespace quenta::call {

// Keeps a fixed table of call channels and drives each through a service state, on top of the
// hands-free kit and the worker that hands events to the application. QJCALL_Init must come first:
// it makes the two semaphores, the job allocator, the timers and the empty channels. A create
// claims a slot, a connect or disconnect leaves a pending command and asks the kit, and the kit's
// callbacks bring the outcome. Most events pass through generateEvent, which drops, holds or
// delivers them by the channel's state. The V lock guards the state and the event counters.
Vars vars;
// The service id given to the application is the index into this table, and idService.id holds
// kFree while a slot is unused.
Channel channels[QJCALL_NUMBER_OF_CHANNELS];

namespace {

constexpr uint16_t kDefaultSecurity = 0x0202;

// A service-updated event held back until the channel is connected.
struct DeferredUpdate {
    // Has to stay the first member: the list hands back a pointer to the node, and dropDeferred
    // casts it straight to the whole structure.
    QJSLL_Node_t node;
    QUENTA_IdUpdate_t update;
};

// Hands an event to the worker without looking at the channel's state; a failure is only logged.
// Callers pass local variables, and dropDeferred frees the block right after the call, so nothing
// may depend on param once this returns.
void deliver(uint32_t event, uint32_t fid, const void* param, uint16_t length)
{
    const QJSTATUS_t status =
        QJWORKER_GenerateServiceEvent(event, fid, const_cast<void*>(param), length, QUENTA_SERVICE_CALL);
    if (status != QJSTATUS_OK) {
        CALL_LOG(QJLOG_LEVEL_WARNING, "qjStatus %d", status);
    }
}

// Empties the list of held updates, oldest first, and either delivers or discards each one.
void dropDeferred(Channel* channel, bool send)
{
    for (;;) {
        LockedV lockedV;
        auto* d = reinterpret_cast<DeferredUpdate*>(QJSLL_PopFront(&channel->deferredUpdates));
        // The lock covers the removal only. Delivering and freeing happen outside it, so other
        // threads are not held up and an update added meanwhile is still picked up by the next
        // turn.
        lockedV.unlock();
        if (d == nullptr) {
            return;
        }
        if (send) {
            deliver(QUENTA_EVENT_SERVICE_UPDATED, kFidNone, &d->update, sizeof d->update);
        }
        QJOSAL_Free(d);
    }
}

// Puts a channel into its unused state for QJCALL_Init. Lists are set up anew without freeing
// entries, so it must not run on a channel that still holds commands or updates. The hands-free
// command block and the audio timer are not touched; the caller sets them up afterwards.
void resetChannel(Channel* channel)
{
    std::memset(&channel->connInfo, 0, sizeof channel->connInfo);
    channel->idService = QUENTA_ServiceId{kFree, QUENTA_SERVICE_CALL};
    channel->disableNrec = 1;
    channel->forwardAtData = 0;
    channel->appAuthorisesAudio = 0;
    channel->serviceState = 0;
    QJSLL_Init(&channel->audioList);
    QJSLL_Init(&channel->pendingList);
    QJSLL_Init(&channel->instantList);
    QJSLL_Init(&channel->deferredUpdates);
    resetCallLists(channel);
    channel->callState = kNoCall;
    channel->lastCallState = 0;
    channel->lastNumberOfCalls = 0;
    channel->lastMultiparty = 0;
    channel->filterActive = 0;
    channel->hangupAllStep = kHangupAllIdle;
    channel->operatorQueryStep = 0;
    channel->dtmfCancel = 0;
    channel->dtmfDigits[0] = '\0';
    channel->dialledNumber[0] = '\0';
    channel->pendingCommand = nullptr;
    channel->pPendingAudioCmd = nullptr;
    channel->resultReported = 0;
    channel->answerWatched = 0;
    channel->answerDue = 0;
    channel->lateAnswer = 0;
    channel->answerArrived = 0;
    channel->audioResultReported = 0;
    channel->agVersion = 0;
    channel->agFeatures = 0;
    channel->agFeaturesReceived = 0;
    channel->agHoldFeatures = 0;
    channel->codecNegotiationSupported = 0;
    channel->codecNegotiated = 0;
    channel->supportedCharsets = 0;
    channel->utf8WrittenUtf8 = 0;
    channel->currentCharset = 0;
    channel->requestedCharset = 0;
    channel->vrActive = 0;
    channel->vrActivationPending = 0;
    // Marks the timer as not registered. It is made only when a service is created, and
    // QJCALL_DeInit checks for this value before giving it back.
    channel->extraCallStatusTimer = QJTIME_INVALID_ID;
}

// The bound on the phone's answer to an AT command: QUENTA_AT_ANSWER_MS when it is a number of at
// least one millisecond, else the default.
uint32_t atAnswerSetting()
{
    const char* text = getenv("QUENTA_AT_ANSWER_MS");
    uint32_t ms = 0;
    if (text == nullptr) {
        return kAtAnswerMs;
    }
    // Text that is no number, or a plain 0, is logged and replaced by the default, while an unset
    // variable takes the default silently.
    if (QJCONFIG_COMMON_Str_to_U32(text, &ms) != QJSTATUS_OK || ms == 0) {
        CALL_LOG(QJLOG_LEVEL_WARNING, "QUENTA_AT_ANSWER_MS \"%s\" is not a number of milliseconds, using %u", text,
                 kAtAnswerMs);
        return kAtAnswerMs;
    }
    return ms;
}

} // namespace

// Waits without limit for the V semaphore. Functions here that generate events give it back first,
// since generateEvent takes it again itself.
void lockV()
{
    QJ_CHECK(kModule, QJOSAL_SemaPend(vars.semaVId, QJOSAL_INFINITE), "semaVId");
}

void unlockV()
{
    QJOSAL_SemaPost(vars.semaVId);
}

// Guards the command side. Where both locks are held, as in QJCALL_ServiceConnect, V is taken
// before Q; the opposite order in another thread could deadlock.
void lockQ()
{
    QJ_CHECK(kModule, QJOSAL_SemaPend(vars.semaQId, QJOSAL_INFINITE), "semaQId");
}

void unlockQ()
{
    QJOSAL_SemaPost(vars.semaQId);
}

// Turns an id from the application into its channel, or null when the service is not initialised,
// the id is out of range or the slot is free.
Channel* channelOf(uint8_t id)
{
    // Tested before the lock is taken, because the semaphore exists only after QJCALL_Init.
    if (!vars.initialised || id >= QJCALL_NUMBER_OF_CHANNELS) {
        return nullptr;
    }
    LockedV lockedV;
    const bool free = channels[id].idService.id == kFree;
    // The lock is given back before the return, so the answer holds for that moment only. Callers
    // take the lock again to read or change the channel's state.
    lockedV.unlock();
    return free ? nullptr : &channels[id];
}

// The states as used here are 0 not connected, 1 connecting, 2 disconnect asked for while
// connecting, 3 connected and 4 disconnecting. No lock is taken; a caller that needs the answer to
// stay true holds V around it, as QJCALL_ServiceConnInfo does.
bool connected(const Channel* channel)
{
    return channel->serviceState == 3;
}

// Applies the rules for what the application may see in each state. A disconnected event always
// goes out, state 2 throws away everything else, and service updates wait while the state is 0 or
// 1. Other events are delivered at once.
void generateEvent(Channel* channel, uint32_t event, uint32_t fid, const void* param, uint16_t length)
{
    if (event == QUENTA_EVENT_SERVICE_DISCONNECTED) {
        // Updates held for a connection that has now ended are discarded, so that they do not turn
        // up after a later connect.
        dropDeferred(channel, false);
        {
            LockedV lockedV;
            // Set before the event is delivered: an application that answers it with a new connect
            // would otherwise still find the old state and be told the channel is busy.
            channel->serviceState = 0;
        }
        deliver(event, fid, param, length);
        return;
    }
    if (channel->serviceState == 2) {
        CALL_LOG(QJLOG_LEVEL_DEBUG, "Event thrown away %d not disc", event);
        return;
    }
    if (event == QUENTA_EVENT_SERVICE_UPDATED && channel->serviceState <= 1) {
        // The copy below takes the size of the structure whatever the caller passed, so a shorter
        // parameter would be read past its end.
        if (!QJ_CHECK(kModule, length == sizeof(QUENTA_IdUpdate_t), "length == sizeof(QUENTA_IdUpdate_t)")) {
            return;
        }
        auto* d = static_cast<DeferredUpdate*>(QJOSAL_Malloc(sizeof(DeferredUpdate)));
        if (d == nullptr) {
            return;
        }
        std::memcpy(&d->update, param, sizeof d->update);
        LockedV lockedV;
        // Added at the back and later taken from the front, so the application gets held updates
        // in the order they arose.
        QJSLL_PushBack(&channel->deferredUpdates, &d->node);
        return;
    }
    deliver(event, fid, param, length);
    // The held updates follow the connected event, so the application learns of the connection
    // before it sees any call state that belongs to it.
    if (event == QUENTA_EVENT_SERVICE_CONNECTED) {
        dropDeferred(channel, true);
    }
}

void generateServiceUpdated(Channel* channel, uint32_t type, uint32_t value)
{
    QUENTA_IdUpdate_t update{};
    {
        // The id, the call state, the number of calls and the multiparty flag are read under one
        // lock, so that they describe the same moment. The block ends before generateEvent, which
        // may take the lock itself to hold the update back.
        LockedV lockedV;
        update.id = channel->idService;
        update.callState = channel->callState;
        update.numberOfCalls = currentNumberOfCalls(channel);
        update.multiparty = channel->callInfoList.line[1].conference;
    }
    update.updateType = type;
    update.value = value;
    generateEvent(channel, QUENTA_EVENT_SERVICE_UPDATED, kFidNone, &update, sizeof update);
}

void generateFunctionComplete(Channel* channel, uint32_t fid, QJSTATUS_t status)
{
    // The result of a request is reported only while connecting or connected. One that ends in
    // state 4, after a disconnect was asked for, gives no completion event.
    if (channel->serviceState != 1 && channel->serviceState != 3) {
        return;
    }
    QJCALL_RequestResult result{};
    result.id = channel->idService;
    result.status = status;
    generateEvent(channel, QUENTA_EVENT_FUNCTION_COMPLETE, fid, &result, sizeof result);
}

void sendDevice(Channel* channel, uint32_t event, uint32_t fid, const uint8_t* address, uint8_t type)
{
    QJCALL_ServiceDevice device{};
    device.id = channel->idService;
    std::memcpy(device.address, address, 6);
    device.addressType = type;
    // Audio events skip the state rules and go straight to the worker, so they also reach the
    // application in state 2, where generateEvent would throw them away.
    if (event == QUENTA_EVENT_AUDIO_CONNECTED || event == QUENTA_EVENT_AUDIO_DISCONNECTED) {
        deliver(event, fid, &device, sizeof device);
    } else {
        generateEvent(channel, event, fid, &device, sizeof device);
    }
}

namespace {

// Tells whether too many data events of this type are still outstanding. The type is an index into
// the two counters, 0 for forwarded phone lines and 1 for call request answers.
bool dataEventsLimitReached(uint32_t type)
{
    LockedV lockedV;
    const uint32_t count = vars.dataEvents[type];
    lockedV.unlock();
    // A count equal to the limit still passes; refusal starts one above it.
    if (count > kDataEventLimit) {
        CALL_LOG(QJLOG_LEVEL_WARNING,
                 "Cannot generate event %d - CALL events count: %d,Call specific data type: %d, limit: %d",
                 QUENTA_EVENT_SERVICE_DATA, count, type, kDataEventLimit);
        return true;
    }
    return false;
}

// Takes over the buffer from its caller. It is freed here when the limit is reached or the event
// cannot be generated; otherwise it travels with the event, and callers must not touch it
// afterwards.
void sendData(Channel* channel, void* buffer, uint16_t length, uint32_t type)
{
    if (dataEventsLimitReached(type)) {
        QJOSAL_Free(buffer);
        return;
    }
    QJCALL_ServiceData data{};
    data.id = channel->idService.id;
    data.service = QUENTA_SERVICE_CALL;
    data.length = length;
    data.buffer = buffer;
    data.dataType = type;
    // Counted before it is handed on: the event queue may deliver it, and count it down, before
    // the generation returns, and a count raised after that would never come down again.
    {
        LockedV lockedV;
        ++vars.dataEvents[type];
    }
    if (QJWORKER_GenerateServiceEvent(QUENTA_EVENT_SERVICE_DATA, kFidNone, &data, sizeof data, QUENTA_SERVICE_CALL) !=
        QJSTATUS_OK) {
        QJOSAL_Free(buffer);
        // Takes back the count raised above, since no event will arrive to bring it down.
        QJCALL_DecrementDataEventsCounter(type);
    }
}

} // namespace

void handleServiceDataSendResult(Channel* channel, const char* data, uint16_t length)
{
    // With the terminator this length would be 65536, which becomes 0 in the 16-bit length of the
    // event.
    if (length == 0xFFFF) {
        return;
    }
    auto* buffer = static_cast<char*>(QJOSAL_Malloc(length + 1u));
    if (buffer == nullptr) {
        return;
    }
    std::memcpy(buffer, data, length);
    buffer[length] = '\0';
    // The reported length includes the terminator: a line of 5 characters is announced as 6.
    sendData(channel, buffer, static_cast<uint16_t>(length + 1), 0);
}

// Packs the answer to a call request into a single block: the type at offset 0, a pointer to the
// text at offset 8 and the text from offset 16. A length of 5 allocates 29 bytes, with the text at
// 16 to 20 and its terminator at 21.
void sendCallRequestServiceData(Channel* channel, uint32_t type, const char* text, uint16_t length)
{
    auto* buffer = static_cast<uint8_t*>(QJOSAL_Malloc(length + 24u));
    if (buffer == nullptr) {
        return;
    }
    char* copy = reinterpret_cast<char*>(buffer + 16);
    std::memcpy(buffer, &type, sizeof type);
    // The pointer leads into the same block, so one free releases everything, but the block cannot
    // be copied elsewhere without setting the pointer again.
    std::memcpy(buffer + 8, &copy, sizeof copy);
    // The text may come without a terminator: it is copied within its length and terminated here.
    const size_t used = strnlen(text, length);
    std::memcpy(copy, text, used);
    copy[used] = '\0';
    sendData(channel, buffer, static_cast<uint16_t>(length + 24), 1);
}

void setOutputVolume(Channel*, uint32_t volume)
{
    CALL_LOG(QJLOG_LEVEL_INFO, "volume %d", volume);
}

extern "C" {

// Brings up the service once; a second call answers QJSTATUS_NO_ACTION. The kit, the job queue and
// the semaphores come before the channels, whose timers and commands depend on them.
QJ_API QJSTATUS_t QJCALL_Init(uint32_t hfFeatures)
{
    if (vars.initialised) {
        return QJSTATUS_NO_ACTION;
    }
    CALL_LOG(QJLOG_LEVEL_DEBUG, "Hands-free supported features %#x", hfFeatures);
    if (HF_Init() != BT_STATUS_SUCCESS) {
        QJOSAL_SemaCreate(&vars.semaQId);
        QJOSAL_SemaCreate(&vars.semaVId);
        return QJSTATUS_ERROR;
    }
    vars.hfFeatures = hfFeatures;
    QJJOBQ_Init();
    const uint32_t allocator = QJJOBQ_InitAllocator(&vars.allocator, QJWORKERPRIO, vars.jobs, kJobs);
    if (!QJOSAL_SemaCreate(&vars.semaQId)) {
        QJOSAL_SemaCreate(&vars.semaVId);
        return QJSTATUS_ERROR;
    }
    if (!QJOSAL_SemaCreate(&vars.semaVId)) {
        return QJSTATUS_ERROR;
    }
    if (allocator != 0) {
        return allocator;
    }
    // Set before the channels are filled, so after a failure further down QJCALL_DeInit is
    // accepted and can release what was made, while another QJCALL_Init is turned away until then.
    vars.initialised = TRUE;
    for (uint8_t i = 0; i < QJCALL_NUMBER_OF_CHANNELS; ++i) {
        Channel* channel = &channels[i];
        resetChannel(channel);
        channel->pendingAudioTimer = QJTIME_TimerRegister(pendingAudioTimerCallback, 0);
        channel->pHfCommand = static_cast<HfCommand*>(QJOSAL_Malloc(sizeof(HfCommand)));
        if (channel->pHfCommand == nullptr) {
            return QJSTATUS_NO_MEMORY;
        }
        if (channel->pendingAudioTimer == QJTIME_INVALID_ID) {
            return QJSTATUS_ERROR;
        }
    }
    vars.retryTimer = QJTIME_TimerRegister(retryTimerCallback, 0);
    if (vars.retryTimer == QJTIME_INVALID_ID) {
        return QJSTATUS_ERROR;
    }
    // Read once here, so a change of the environment variable takes effect only at the next
    // initialisation.
    vars.atAnswerMs = atAnswerSetting();
    vars.answerTimer = QJTIME_TimerRegister(answerTimerCallback, 0);
    if (vars.answerTimer == QJTIME_INVALID_ID) {
        return QJSTATUS_ERROR;
    }
    const QJSTATUS_t sco = QJSCOMGR_Init();
    if (sco != QJSTATUS_OK) {
        return sco;
    }
    vars.dataEvents[0] = 0;
    vars.dataEvents[1] = 0;
    return QJSTATUS_OK;
}

QJ_API QJSTATUS_t QJCALL_DeInit(void)
{
    if (!vars.initialised) {
        return QJSTATUS_NO_ACTION;
    }
    QJSCOMGR_DeInit();
    // The worker runs end first: a run that finds no free job starts the retry timer, which must
    // still be there.
    const uint32_t allocator = QJJOBQ_DeInitAllocator(&vars.allocator, TRUE);
    QJJOBQ_DeInit();
    {
        // Deregistering and clearing happen under one lock, so code holding Q sees either a
        // registered timer or the invalid id.
        LockedQ lockedQ;
        QJTIME_TimerDeRegister(vars.retryTimer);
        vars.retryTimer = QJTIME_INVALID_ID;
        QJTIME_TimerDeRegister(vars.answerTimer);
        vars.answerTimer = QJTIME_INVALID_ID;
    }
    // Releases what each channel still owns, including commands that never ended. Held updates are
    // dropped without being sent.
    for (Channel& channel : channels) {
        QJOSAL_Free(channel.pHfCommand);
        channel.pHfCommand = nullptr;
        flushCmdList(&channel);
        dropDeferred(&channel, false);
        freeCmd(channel.pendingCommand);
        channel.pendingCommand = nullptr;
        freeCmd(channel.pPendingAudioCmd);
        channel.pPendingAudioCmd = nullptr;
        QJTIME_TimerDeRegister(channel.pendingAudioTimer);
        if (channel.extraCallStatusTimer != QJTIME_INVALID_ID) {
            QJTIME_TimerDeRegister(channel.extraCallStatusTimer);
            channel.extraCallStatusTimer = QJTIME_INVALID_ID;
        }
        // Only a slot with a created service was registered with the kit.
        if (channel.idService.id != kFree) {
            HF_Deregister(&channel.hfChannel);
        }
        channel.idService.id = kFree;
    }
    // Deleted after the loop, because dropDeferred still takes the V lock for each channel.
    QJOSAL_SemaDelete(vars.semaQId);
    QJOSAL_SemaDelete(vars.semaVId);
    if (allocator != 0) {
        return allocator;
    }
    vars.initialised = FALSE;
    vars.dataEvents[0] = 0;
    vars.dataEvents[1] = 0;
    return QJSTATUS_OK;
}

QJ_API QJSTATUS_t QJCALL_GetDefaultServiceSettings(QJCALL_ServiceSettings* settings)
{
    if (settings == nullptr) {
        CALL_LOG(QJLOG_LEVEL_WARNING, "QJCALL_GetDefaultServiceSettings: pSettings = NULL");
        return QJSTATUS_INVALID_PARAMETER;
    }
    // Every setting not named here is 0. A security mode of 0 makes QJCALL_ServiceCreate choose
    // its own default.
    std::memset(settings, 0, sizeof *settings);
    settings->disableNrec = 1;
    return QJSTATUS_OK;
}

// Claims a free slot, registers it with the kit and reports the new id both through the parameter
// and in a created event. Trouble with the local features, the indicators or the extra call status
// timer is only logged, and the service is created all the same.
QJ_API QJSTATUS_t QJCALL_ServiceCreate(const QJCALL_ServiceSettings* settings, QUENTA_ServiceId* id, uint64_t context)
{
    if (!vars.initialised) {
        return QJSTATUS_ERROR;
    }
    if (settings == nullptr || id == nullptr) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    // Only the lower 16 bits count: a setting of 0x10000 is reduced to 0 and so takes the default
    // 0x0202.
    uint16_t mode = static_cast<uint16_t>(settings->securityMode & 0xFFFF);
    if (mode == 0) {
        mode = kDefaultSecurity;
    }
    if (!QJUTILS_ValidSecurityMode(mode)) {
        CALL_LOG(QJLOG_LEVEL_ERROR, "Invalid security mode, not supported by local controller");
        return QJSTATUS_ERROR;
    }
    LockedV lockedV;
    Channel* channel = nullptr;
    for (uint8_t i = 0; i < QJCALL_NUMBER_OF_CHANNELS && channel == nullptr; ++i) {
        if (channels[i].idService.id == kFree) {
            channel = &channels[i];
            // Writing the id under the lock claims the slot, so two creates running at once cannot
            // get the same channel.
            channel->idService.id = i;
        }
    }
    lockedV.unlock();
    if (channel == nullptr) {
        return QJSTATUS_ERROR;
    }
    QJSLL_Init(&channel->deferredUpdates);
    channel->disableNrec = settings->disableNrec;
    channel->forwardAtData = settings->forwardAtData;
    channel->appAuthorisesAudio = settings->appAuthorisesAudio;
    channel->scoCodecSettings = settings->scoCodecSettings;
    if (settings->externalScoConfig != 0) {
        CALL_LOG(QJLOG_LEVEL_INFO, "External SCO config");
    }
    channel->codecNegotiationSupported = 0;
    channel->codecNegotiated = 0;
    std::memset(&channel->hfChannel, 0, sizeof channel->hfChannel);
    // The channel itself is handed over as the context of the callback registered with the kit.
    const HfRegistration registration{hfCallback, channel, mode, 4, QJUTILS_PrepareEncryptionKeyLen(mode)};
    const BtStatus kit = HF_RegisterEx(&channel->hfChannel, &registration);
    if (kit != BT_STATUS_SUCCESS) {
        // Gives the claimed slot back, so that a failed registration does not use up a channel.
        channel->idService.id = kFree;
        return QJUTILS_ConvertBlueSdkStatus(kit);
    }
    *id = channel->idService;
    channel->connInfo.id.id = channel->idService.id;
    const BtStatus features = HF_SetLocalFeatures(vars.hfFeatures);
    if (features != BT_STATUS_SUCCESS) {
        CALL_LOG(QJLOG_LEVEL_WARNING, "Failed to set local features with status %d", features);
    }
    channel->extraCallStatusTimer = QJTIME_TimerRegister(extraCallStatusCallback, 0);
    if (channel->extraCallStatusTimer == QJTIME_INVALID_ID) {
        CALL_LOG(QJLOG_LEVEL_WARNING, "Failed to register extra callstatus request timer");
    }
    const U16 safety = 1;
    const BtStatus indicators = HF_RegisterHfIndicators(&channel->hfChannel, 1, &safety);
    if (indicators != BT_STATUS_SUCCESS) {
        CALL_LOG(QJLOG_LEVEL_WARNING, "Failed to register HF indicators in the stack with status %d", indicators);
    }
    QJ_CHECK(kModule, HF_EnableAudioReq(&channel->hfChannel, TRUE) == BT_STATUS_SUCCESS, "HF_EnableAudioReq");
    QJCALL_Created created{};
    created.id = channel->idService.id;
    created.service = QUENTA_SERVICE_CALL;
    // The caller's context comes back unchanged in the event, which lets the application match it
    // to its request.
    created.context = context;
    generateEvent(channel, QUENTA_EVENT_SERVICE_CREATED, QJCALL_FID_SERVICE_CREATE, &created, sizeof created);
    std::memset(&channel->scoHandler, 0, sizeof channel->scoHandler);
    return QJSCOMGR_RegisterHandler(&channel->scoHandler, channel->idService, channel->appAuthorisesAudio,
                                    &channel->scoCodecSettings, scoAudioHandlerCallback);
}

// Gives a slot back. A connected channel is refused with QJSTATUS_BUSY and has to be disconnected
// first.
QJ_API QJSTATUS_t QJCALL_ServiceDelete(uint8_t id)
{
    Channel* channel = channelOf(id);
    if (channel == nullptr) {
        return QJSTATUS_ERROR;
    }
    if (channel->serviceState == 3) {
        return QJSTATUS_BUSY;
    }
    const BtStatus kit = HF_Deregister(&channel->hfChannel);
    // A channel the kit does not know counts as deregistered already, so the deletion goes on.
    if (kit != BT_STATUS_SUCCESS && kit != BT_STATUS_NOT_FOUND) {
        return QJSTATUS_ERROR;
    }
    LockedV lockedV;
    // Copied before the id is cleared, because the deleted event sent at the end has to name the
    // service that went.
    const QUENTA_ServiceId former = channel->idService;
    channel->connInfo.id.id = kFree;
    channel->idService.id = kFree;
    lockedV.unlock();
    QJTIME_TimerDeRegister(channel->extraCallStatusTimer);
    channel->extraCallStatusTimer = QJTIME_INVALID_ID;
    const QJSTATUS_t status = QJSCOMGR_DeregisterHandler(&channel->scoHandler);
    CALL_LOG(QJLOG_LEVEL_INFO, "Sending service-deleted");
    // Sent straight to the worker, since generateEvent would throw it away for a channel in state
    // 2.
    deliver(QUENTA_EVENT_SERVICE_DELETED, QJCALL_FID_SERVICE_DELETE, &former, sizeof former);
    return status;
}

// Starts a connection; QJSTATUS_OK means it is under way, and the outcome comes later as an event.
// The remote is 6 address bytes followed by 1 byte for the address type.
QJ_API QJSTATUS_t QJCALL_ServiceConnect(uint8_t id, const uint8_t remote[7])
{
    Channel* channel = channelOf(id);
    if (channel == nullptr || remote == nullptr) {
        return QJSTATUS_ERROR;
    }
    // The kit's thread changes the state as the link comes up: it is read under the lock.
    LockedV lockedV;
    const uint32_t state = channel->serviceState;
    if (state == 1 || state == 2 || state == 4) {
        return QJSTATUS_BUSY;
    }
    if (state == 3) {
        return QJSTATUS_NO_ACTION;
    }
    channel->callState = kNoCall;
    // A command still waiting for its end occupies the only place for one; overwriting it would
    // lose it.
    if (channel->pendingCommand != nullptr) {
        return QJSTATUS_NO_ACTION;
    }
    LockedQ lockedQ;
    Command* command = newCommand(kExtPending, QJCALL_FID_CONNECT);
    if (command != nullptr) {
        channel->pendingCommand = command;
    }
    lockedQ.unlock();
    // Both locks are given back before the kit is called, because its thread may report progress
    // at once and generateEvent needs V for that.
    lockedV.unlock();
    if (command == nullptr) {
        return QJSTATUS_OS_ERROR;
    }
    QJSCOMGR_ServiceConnectionRequested(&channel->scoHandler);
    BD_ADDR address{};
    std::memcpy(address.addr, remote, 6);
    channel->hfChannel.linkMark = 1;
    channel->hfChannel.remoteType = remote[6];
    const BtStatus kit = HF_CreateServiceLink(&channel->hfChannel, &address);
    // Pending is the one answer that means the link is being set up. With any other, the command
    // stored above is released so that it does not block the next connect.
    if (kit != BT_STATUS_PENDING) {
        resetAndFreePendingCmd(channel);
        return QJUTILS_ConvertBlueSdkStatus(kit);
    }
    lockedV.lock();
    // The kit's thread may have moved the state on while the lock was free. Only an untouched 0
    // becomes 1, so a connection already reported is not set back to connecting.
    if (channel->serviceState == 0) {
        channel->serviceState = 1;
    }
    return QJSTATUS_OK;
}

// Ends a connection or one still being set up. A connected channel is taken down directly through
// the kit, while a connecting one is handled by a command posted to the queue.
QJ_API QJSTATUS_t QJCALL_ServiceDisconnect(uint8_t id)
{
    Channel* channel = channelOf(id);
    if (channel == nullptr) {
        return QJSTATUS_ERROR;
    }
    LockedV lockedV;
    const uint32_t state = channel->serviceState;
    if (state == 0) {
        return QJSTATUS_NO_ACTION;
    }
    if (state == 2 || state == 4) {
        return QJSTATUS_BUSY;
    }
    if (state != 1 && state != 3) {
        return QJSTATUS_ERROR;
    }
    if (state == 1) {
        // From here generateEvent lets only the disconnected event through, which hides the rest
        // of the abandoned set-up from the application.
        channel->serviceState = 2;
        lockedV.unlock();
        const QJSTATUS_t status = postCommand(channel, kExtPending, QJCALL_FID_DISCONNECT, 0, nullptr);
        if (status != QJSTATUS_OK) {
            CALL_LOG(QJLOG_LEVEL_ERROR, "Failed to post disconnect on CMD queue!");
        }
        return status;
    }
    channel->serviceState = 4;
    // Remembers whether the pending command was made here. One that was already there belongs to
    // another request and must not be freed when the kit refuses the disconnect.
    bool own = false;
    if (channel->pendingCommand == nullptr) {
        Command* command = newCommand(kExtPending, QJCALL_FID_DISCONNECT);
        if (command == nullptr) {
            return QJSTATUS_OS_ERROR;
        }
        channel->pendingCommand = command;
        own = true;
    }
    lockedV.unlock();
    const BtStatus kit = HF_DisconnectServiceLink(&channel->hfChannel);
    if (kit != BT_STATUS_PENDING && own) {
        resetAndFreePendingCmd(channel);
    }
    if (kit == BT_STATUS_PENDING) {
        return QJSTATUS_OK;
    }
    // A link that is already gone is no error: there was nothing left to disconnect.
    return kit == BT_STATUS_NO_CONNECTION ? QJSTATUS_NO_ACTION : QJUTILS_ConvertBlueSdkStatus(kit);
}

QJ_API QJSTATUS_t QJCALL_ServiceConnInfo(uint8_t id, QJCALL_ConnInfo* info)
{
    Channel* channel = channelOf(id);
    if (channel == nullptr) {
        return QJSTATUS_ERROR;
    }
    if (info == nullptr) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    // Asked from the event lane too, while the kit's callbacks change the connection.
    LockedV lockedV;
    const bool up = connected(channel);
    // The structure is copied whole under the lock, so it cannot mix two connections. When the
    // channel is not connected, the caller's structure is left as it was.
    if (up) {
        *info = channel->connInfo;
    }
    lockedV.unlock();
    return up ? QJSTATUS_OK : QJSTATUS_NO_CONNECTION;
}

QJ_API QJSTATUS_t QJCALL_EnableAudio(uint8_t id)
{
    Channel* channel = channelOf(id);
    if (channel == nullptr) {
        return QJSTATUS_ERROR;
    }
    // The work is only queued as an instant command, so QJSTATUS_OK says that it was posted, not
    // that audio is up.
    const QJSTATUS_t status = postCommand(channel, kInstant, kIeRunAgain, 0, nullptr);
    QJ_CHECK(kModule, status == QJSTATUS_OK, "status == QJSTATUS_OK");
    return status;
}

// Counts one data event as done and so makes room under the limit that sendData checks. Types
// above 1 have no counter and are ignored.
QJ_API void QJCALL_DecrementDataEventsCounter(uint32_t dataType)
{
    if (!vars.initialised || dataType > 1) {
        return;
    }
    LockedV lockedV;
    // Stops at 0, since an extra call would wrap the unsigned counter and block all further data
    // events of this type.
    if (vars.dataEvents[dataType] > 0) {
        --vars.dataEvents[dataType];
    }
}

QJ_API QJSTATUS_t QJCALL_CallResponseAndHold(uint8_t, uint32_t)
{
    return QJSTATUS_NOT_SUPPORTED;
}

} // extern "C"
} // namespace quenta::call
