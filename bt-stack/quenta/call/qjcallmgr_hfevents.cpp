// What the call service does with the phone's HF events (in the kit's callback context): the
// connection's set-up and clean-up, the audio link, the call list, indicators, AT results and the
// completion of the pending command.

#include "quenta/call/qjcallmgr_internal.h"
#include "quenta/base/qjcheck.h"

#include <atomic>
#include <cstring>
#include <initializer_list>

namespace quenta::call {
namespace {

// The hook and its context are two separate atomics. The setter stores the context first and the
// reader loads the hook first, so whoever sees a new hook also sees the context stored for it.
std::atomic<QJCALL_AnswerHook_t> answerHook{nullptr};
std::atomic<void*> answerHookContext{nullptr};

} // namespace

// Tells the hook, if one is set, how far the handling of an answer has come. commandComplete calls
// it with semaVId released, so the hook may block or let other threads run without holding up the
// channel.
void atAnswerStage(uint32_t stage)
{
    if (const QJCALL_AnswerHook_t hook = answerHook.load()) {
        hook(stage, answerHookContext.load());
    }
}

// Takes a snapshot of what is pending, as ids rather than pointers, so it stays usable after the
// commands are freed. It can go stale: a handler that needs the command itself has to read the
// slot again under the lock. An audio command outside the id range below is left out.
PendingFunctions pendingFunctions(Channel* channel)
{
    PendingFunctions p;
    LockedV lockedV;
    if (const Command* c = channel->pendingCommand) {
        if (c->functionType == kExtPending) {
            p.external = c->functionId;
        } else if (c->functionType == kIntPending) {
            p.internal = c->functionId;
        }
    }
    if (const Command* a = channel->pPendingAudioCmd) {
        if (a->functionId >= QJCALL_FID_AUDIO_CONNECT && a->functionId <= QJCALL_FID_AUDIO_AUTHORIZE) {
            p.audio = a->functionId;
        }
    }
    return p;
}

namespace {

// Folds the kit's disconnect reasons into the service's status codes. Reason 3 gives
// QJSTATUS_NO_CONNECTION and 131 falls in the range 129 to 133, so it gives QJSTATUS_NOT_ALLOWED;
// a reason not listed, such as 200, becomes QJSTATUS_ERROR.
QJSTATUS_t disconnectReason(uint16_t reason)
{
    if (reason <= 1) return QJSTATUS_OK;
    if (reason == 2) return QJSTATUS_REMOTE_TIMEOUT;
    if (reason == 3) return QJSTATUS_NO_CONNECTION;
    if (reason == 4 || reason == 5 || reason == 67 || (reason >= 129 && reason <= 133)) return QJSTATUS_NOT_ALLOWED;
    if (reason == 66 || reason == 255) return QJSTATUS_NOT_SUPPORTED;
    if (reason == 68) return QJSTATUS_OS_ERROR;
    return QJSTATUS_ERROR;
}

// Packs the remote device into seven bytes, the six of the address followed by the address type,
// as the audio calls below take it.
uint8_t remote7(const HfCallbackParms* e, uint8_t out[7])
{
    std::memcpy(out, e->addr.addr, 6);
    out[6] = e->addrType;
    return 0;
}

// Records the new connection, reports it, reads the phone's features and then queues the set-up
// commands. The features must be read before the audio handler is told, as it is given whether
// codecs can be negotiated.
void serviceConnected(Channel* channel, const HfCallbackParms* e, const PendingFunctions& p)
{
    CALL_LOG(QJLOG_LEVEL_INFO, "Service Connected, channel %d", channel->idService.id);
    {
        LockedV lockedV;
        // A pending connect means the application started this connection; otherwise the phone
        // did. The snapshot still tells so after the command is freed below.
        channel->connInfo.initiatedLocally = p.external == QJCALL_FID_CONNECT ? 1 : 0;
        channel->connInfo.spare = 0;
        channel->connInfo.id.service = QUENTA_SERVICE_CALL;
        channel->connInfo.remoteService = 2;
        std::memcpy(channel->connInfo.address, e->addr.addr, 6);
        channel->connInfo.addressType = e->addrType;
        std::memset(channel->connInfo.uuids, 0, sizeof channel->connInfo.uuids);
        if (channel->serviceState <= 1) {
            channel->serviceState = 3;
        }
    }
    sendDevice(channel, QUENTA_EVENT_SERVICE_CONNECTED, p.external, e->addr.addr, e->addrType);
    channel->agVersion = HF_ProfileVersion(&channel->hfChannel) & 0xFFFF;
    channel->agFeatures = HF_GatewayFeatures(&channel->hfChannel);
    channel->agHoldFeatures = HF_GatewayHoldFeatures(&channel->hfChannel) & 0xFF;
    channel->codecNegotiationSupported = (channel->agFeatures & kAgCodecNegotiation) != 0 ? 1 : 0;
    uint8_t remote[7];
    remote7(e, remote);
    QJSCOMGR_ServiceConnected(&channel->scoHandler, remote, channel->codecNegotiationSupported);
    if (p.external == QJCALL_FID_CONNECT) {
        resetAndFreePendingCmd(channel);
    }
    // Audio can be up before the service connection is. audioConnected reports it only for a
    // connected service, so the report is made up for here.
    if (QJSCOMGR_IsScoActive(&channel->scoHandler)) {
        sendDevice(channel, QUENTA_EVENT_AUDIO_CONNECTED, kFidNone, channel->connInfo.address,
                   channel->connInfo.addressType);
    }
    generateServiceUpdated(channel, 15, channel->agVersion);
    struct Step {
        uint32_t fid;
        int32_t offset;
    };
    // The set-up commands are spread over time, and their due times decide the order. Connected at
    // clock 10000, the first is due at once, the call listing at 10500 and the character set query
    // at 10900. The 20 ms step is left out unless disableNrec is set.
    for (const Step& s : {Step{kIntClip, 0}, Step{kIntNrec, 20}, Step{kIntClcc, 500}, Step{kIntCcwa, 600},
                          Step{kIntCmee, 700}, Step{kIntCharsetQuery, 900}}) {
        if (s.fid == kIntNrec && !channel->disableNrec) {
            continue;
        }
        QJ_CHECK(kModule, postCommand(channel, kIntPending, s.fid, s.offset, nullptr) == QJSTATUS_OK, "post set-up");
    }
}

// Takes the channel back to its unconnected state. Commands are flushed first, then the call and
// voice state is cleared under the lock, and the application is told last, so that it finds the
// channel already clean when the disconnection event arrives.
void serviceDisconnected(Channel* channel, const HfCallbackParms* e, const PendingFunctions& p)
{
    CALL_LOG(QJLOG_LEVEL_INFO, "Service Disconnected, channel %d", channel->idService.id);
    QJCALL_DisconnectInfo info{};
    info.id = channel->idService;
    info.reason = disconnectReason(e->discReason);
    // The kit's error code is passed on for reason 3 alone; for other reasons it is reported as 0.
    info.hciError = e->discReason == 3 ? e->errCode : 0;
    info.discReason = e->discReason;
    std::memcpy(info.address, e->addr.addr, 6);
    info.addressType = e->addrType;
    CALL_LOG(QJLOG_LEVEL_INFO, "Service Disconnected - channel %d, reason %d status %d HCI %d", channel->idService.id,
             e->discReason, e->status, info.hciError);
    QJSCOMGR_ServiceDisconnected(&channel->scoHandler);
    // The id comes from the snapshot taken when the event arrived, because flushCmdList below may
    // free the pending connect or disconnect. Another pending function is not named in the event.
    const uint32_t fid = p.external == QJCALL_FID_CONNECT || p.external == QJCALL_FID_DISCONNECT ? p.external : kFidNone;
    channel->agVersion = 0;
    channel->agFeatures = 0;
    channel->agFeaturesReceived = 0;
    channel->agHoldFeatures = 0;
    flushCmdList(channel);
    requestPendingCmdsReset(channel);
    LockedV lockedV;
    // The old call state and voice state are kept before being cleared, so the updates can be sent
    // after the lock is released and just for what was really active.
    const uint32_t previous = channel->callState;
    channel->callState = kNoCall;
    resetCallLists(channel);
    channel->lastCallState = 0;
    channel->lastNumberOfCalls = 0;
    channel->lastMultiparty = 0;
    channel->hangupAllStep = kHangupAllIdle;
    channel->operatorQueryStep = 0;
    channel->codecNegotiated = 0;
    channel->vrActivationPending = 0;
    channel->dtmfCancel = 0;
    channel->dtmfDigits[0] = '\0';
    channel->dialledNumber[0] = '\0';
    const bool vr = channel->vrActive != 0;
    channel->vrActive = 0;
    lockedV.unlock();
    if (previous != 0) {
        generateServiceUpdated(channel, QUENTA_UPDATE_HF_STATE, 255);
        generateServiceUpdated(channel, QUENTA_UPDATE_HF_CALL_LIST_CHANGE, 255);
    }
    if (vr) {
        generateServiceUpdated(channel, 7, 255);
    }
    generateEvent(channel, QUENTA_EVENT_SERVICE_DISCONNECTED, fid, &info, sizeof info);
    // A hang-up shortly before the end may have left this timer running; stopping it keeps it from
    // queueing a call listing for a link that is gone.
    deactivateExtraCallStatusReq(channel);
}

// Answers the phone's wish to open audio. Where codecs are negotiated, one must have been agreed
// on first, or the request is turned down. Otherwise it is accepted at once, unless the
// application wants to decide.
void audioConnectionRequest(Channel* channel, const PendingFunctions& p)
{
    QJSCOMGR_SetScoAuthorizePending(&channel->scoHandler);
    QJSCOMGR_RequestParams params{};
    if (!channel->codecNegotiationSupported || channel->codecNegotiated) {
        // The application is not asked when its own audio connect is pending, since it has already
        // said that it wants the link. When it is asked, nothing is posted here: the answer comes
        // later as a separate audio command.
        if (channel->appAuthorisesAudio && p.audio != QJCALL_FID_AUDIO_CONNECT) {
            generateEvent(channel, QUENTA_EVENT_AUDIO_CONNECT_REQUEST, kFidNone, &channel->idService,
                          sizeof channel->idService);
            return;
        }
        params.authorize.rejectFlag = 0;
        params.authorize.codecId = channel->hfChannel.codecId;
        postAudioRequest(channel, QJCALL_FID_AUDIO_AUTHORIZE, 1, &params);
        return;
    }
    params.authorize.rejectFlag = 14;
    params.authorize.codecId = QJSCOMGR_CODEC_CVSD;
    postAudioRequest(channel, QJCALL_FID_AUDIO_AUTHORIZE, 1, &params);
    CALL_LOG(QJLOG_LEVEL_WARNING,
             "Audio connection request rejected, codec shall be selected before establishing SCO!");
}

// Handles both outcomes of an audio connection. The audio handler learns of the result first, then
// the pending connect or authorisation is completed, and the connection event comes after its
// completion.
void audioConnected(Channel* channel, const HfCallbackParms* e, const PendingFunctions& p)
{
    uint8_t remote[7];
    remote7(e, remote);
    QJSCOMGR_ServiceAudioConnected(&channel->scoHandler, e->scoHandle, remote, e->status);
    const uint32_t audio = p.audio;
    if (e->status != 0) {
        CALL_LOG(QJLOG_LEVEL_INFO, "Audio Connection Failed, status: %d", e->status);
        if (audio == QJCALL_FID_AUDIO_CONNECT || audio == QJCALL_FID_AUDIO_AUTHORIZE) {
            endPendingAudio(channel, audio, QJSTATUS_ERROR, true);
        }
        // With negotiation supported but no codec agreed on yet, the failure ends the pending
        // command without a disconnection event.
        if (!channel->codecNegotiationSupported || channel->codecNegotiated) {
            sendDevice(channel, QUENTA_EVENT_AUDIO_DISCONNECTED, audio, e->addr.addr, e->addrType);
        }
        return;
    }
    // Voice recognition was started before there was audio to carry it. It counts as active from
    // here on, and the update is sent now instead of when the phone accepted the command.
    if (channel->vrActivationPending) {
        channel->vrActivationPending = 0;
        channel->vrActive = 1;
        generateServiceUpdated(channel, 6, 255);
    }
    CALL_LOG(QJLOG_LEVEL_INFO, "Audio Connected");
    if (audio == QJCALL_FID_AUDIO_CONNECT || audio == QJCALL_FID_AUDIO_AUTHORIZE) {
        endPendingAudio(channel, audio, QJSTATUS_OK, true);
    }
    if (connected(channel)) {
        sendDevice(channel, QUENTA_EVENT_AUDIO_CONNECTED, audio, channel->connInfo.address,
                   channel->connInfo.addressType);
    }
}

// Sorts out whether the application asked for this disconnection. If so, its command completes
// with success; if a connect or authorisation was pending instead, that one fails, as the link it
// waited for is gone.
void audioDisconnected(Channel* channel, const HfCallbackParms* e, const PendingFunctions& p)
{
    uint8_t remote[7];
    remote7(e, remote);
    LockedV lockedV;
    const Command* pending = channel->pPendingAudioCmd;
    const bool ownDisconnect = pending != nullptr && pending->functionId == QJCALL_FID_AUDIO_DISCONNECT;
    // The recorded type is copied under the lock because endPendingAudio frees the command further
    // down, and another path could free it sooner.
    const uint32_t recorded = ownDisconnect ? pending->inData.recordedType : 0;
    lockedV.unlock();
    if (ownDisconnect) {
        QJSCOMGR_StartScoRequest(&channel->scoHandler, QJCALL_FID_AUDIO_DISCONNECT, recorded, nullptr);
    }
    QJSCOMGR_ServiceAudioDisconnected(&channel->scoHandler, remote, e->status);
    // Voice recognition does not outlive its audio link here: losing the link ends it, with the
    // same update as an end reported by the phone.
    if (channel->vrActive) {
        channel->vrActive = 0;
        generateServiceUpdated(channel, 7, 255);
    }
    if (ownDisconnect) {
        endPendingAudio(channel, QJCALL_FID_AUDIO_DISCONNECT, QJSTATUS_OK, true);
    } else if (p.audio == QJCALL_FID_AUDIO_CONNECT || p.audio == QJCALL_FID_AUDIO_AUTHORIZE) {
        endPendingAudio(channel, p.audio, QJSTATUS_ERROR, true);
    }
    CALL_LOG(QJLOG_LEVEL_INFO, "Audio Connection Disconnected");
    sendDevice(channel, QUENTA_EVENT_AUDIO_DISCONNECTED, ownDisconnect ? QJCALL_FID_AUDIO_DISCONNECT : p.audio,
               channel->connInfo.address, channel->connInfo.addressType);
}

// Whether the `length` bytes at `text` hold `word` at `at`.
bool matchAt(const char* text, uint16_t length, uint16_t at, const char* word)
{
    // The length is checked before the bytes are compared, so a word that would run past the end
    // does not match and nothing beyond the text is read. The text needs no terminator.
    const size_t n = std::strlen(word);
    return at + n <= length && std::memcmp(text + at, word, n) == 0;
}

// The first place of `word` within the `length` bytes, or -1.
int find(const char* text, uint16_t length, const char* word)
{
    // Adding to `i` rather than subtracting from `length` keeps the loop right for a word longer
    // than the text: the condition fails at once and the result is -1, where a subtraction would
    // wrap around.
    const size_t n = std::strlen(word);
    for (size_t i = 0; i + n <= length; ++i) {
        if (std::memcmp(text + i, word, n) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Collects the character sets a phone lists between quotes and then queues the choice of one. In a
// list such as ("GSM","UTF8") a name is looked for after each quote, and the closing quote is part
// of the match, so a longer name that merely starts alike is not taken. Names found twice do no
// harm, as they set the same bit.
void parseCharsets(Channel* channel, const char* text, uint16_t length)
{
    uint32_t sets = 0;
    uint16_t utf8 = 0;
    // The loop starts at 1 because it looks back one character for the quote. A carriage return
    // ends the list, but not within the first four characters, where the line break that opens an
    // answer may stand.
    for (uint16_t i = 1; i < length; ++i) {
        if (text[i] == '\r' && i > 3) {
            break;
        }
        if (text[i - 1] != '"') {
            continue;
        }
        if (matchAt(text, length, i, "GSM\"")) sets |= kCharsetGsm;
        if (matchAt(text, length, i, "UCS2\"")) sets |= kCharsetUcs2;
        if (matchAt(text, length, i, "UTF-8\"")) sets |= kCharsetUtf8;
        // Phones spell this set in two ways. Both set the same bit, and the flag keeps which
        // spelling was used, so that the set can be asked for by the name the phone knows.
        if (matchAt(text, length, i, "UTF8\"")) {
            sets |= kCharsetUtf8;
            utf8 = 1;
        }
        if (matchAt(text, length, i, "8859-1\"")) sets |= kCharsetLatin1;
        if (matchAt(text, length, i, "ASCII\"")) sets |= kCharsetAscii;
    }
    CALL_LOG(QJLOG_LEVEL_DEBUG, "callCharset %d", sets);
    channel->supportedCharsets = sets;
    channel->utf8WrittenUtf8 = utf8;
    // GSM is taken as the set in use until the phone accepts the choice; commandComplete then
    // moves currentCharset on to the requested one.
    channel->currentCharset = kCharsetGsm;
    QJ_CHECK(kModule, postCommand(channel, kIntPending, kIntCharsetSelect, 0, nullptr) == QJSTATUS_OK, "post CSCS");
}

// Gives raw answer text to whoever waits for it: first the internal character set query, then a
// pending call request, then the data path. The order matters, as the text of an internal query
// would otherwise reach the application when forwarding is on.
void atResult(Channel* channel, const HfCallbackParms* e, const PendingFunctions& p)
{
    const HfAtResultParms* r = e->p.atResult;
    if (r == nullptr || r->text == nullptr) {
        return;
    }
    CALL_LOG(QJLOG_LEVEL_VERBOSE, "HF_EVENT_AT_RESULT_DATA, %d", e->status);
    if (p.internal == kIntCharsetQuery) {
        parseCharsets(channel, r->text, r->length);
        return;
    }
    if (p.external == QJCALL_FID_CALL_REQUEST) {
        LockedV lockedV;
        // The command may have ended since the snapshot was taken, so the slot is read again under
        // the lock and an empty one counts as type 0.
        const uint32_t type = channel->pendingCommand != nullptr ? channel->pendingCommand->inData.request.type : 0;
        lockedV.unlock();
        CALL_LOG(QJLOG_LEVEL_DEBUG, "Received HF_EVENT_AT_RESULT_DATA for outstanding CallRequest, request type %d",
                 type);
        static const char* const prefixes[] = {"", "", "CGMR:", "CGMM:", "CGMI:", "CGSN:", "CREG:", "CEER:"};
        const char* prefix = type < 8 ? prefixes[type] : "";
        // The first two types and those above 7 have no prefix of their own, so the text after the
        // first colon is taken. The check also covers the table, which has eight entries.
        if (type < 2 || type > 7) {
            CALL_LOG(QJLOG_LEVEL_DEBUG, "Unknown event");
            prefix = ":";
        }
        const int at = find(r->text, r->length, prefix);
        // The data begins right behind the prefix. For type 6 and the text "+CREG: 0,1" the prefix
        // is found at 1 and has 5 characters, so the data starts at 6 and the remaining 4 bytes
        // are sent.
        if (at >= 0) {
            const uint16_t from = static_cast<uint16_t>(at + std::strlen(prefix));
            // Without the prefix, types 6 and 7 are dropped as some other text, while the
            // remaining types send the whole text, as a phone may answer those with the bare
            // value.
            sendCallRequestServiceData(channel, type, r->text + from, static_cast<uint16_t>(r->length - from));
        } else if (type == 6 || type == 7) {
            CALL_LOG(QJLOG_LEVEL_DEBUG, "Failed to validate AT command response");
        } else {
            sendCallRequestServiceData(channel, type, r->text, r->length);
        }
        return;
    }
    // Text belongs to the application when it sent the data itself. Unasked text is passed on just
    // with forwarding switched on, and not in service states 2 and 4.
    if (p.external == QJCALL_FID_DATA_SEND ||
        (channel->serviceState != 2 && channel->serviceState != 4 && channel->forwardAtData)) {
        handleServiceDataSendResult(channel, r->text, r->length);
    }
}

// Ends the pending command and then reports it, so a command posted in response finds the slot
// free. Status 0 is success, 16 a timeout and anything else a remote failure. Nothing is reported
// once the service is no longer connected.
void finish(Channel* channel, uint32_t fid, BtStatus status)
{
    resetAndFreePendingCmd(channel);
    if (connected(channel)) {
        generateFunctionComplete(channel, fid,
                                 status == 0 ? QJSTATUS_OK : status == 16 ? QJSTATUS_REMOTE_TIMEOUT
                                                                          : QJSTATUS_REMOTE_FAILURE);
    }
}

// Matches an answer from the kit to the pending command and either ends that command or starts its
// next step. It competes with the answer timer for the command: whichever gets the lock first
// decides, and the loser sees it from lateAnswer or answerWatched.
void commandComplete(Channel* channel, const HfCallbackParms* e, const PendingFunctions& p)
{
    const HfCommandDoneParms* done = e->p.done;
    if (done == nullptr) {
        return;
    }
    // Codec registration sits in the audio slot and not in the pending one, so it is settled
    // before the answer bookkeeping below, which belongs to the pending command.
    if (done->type == HF_COMMAND_REGISTER_CODECS) {
        LockedV lockedV;
        const bool registering = channel->pPendingAudioCmd != nullptr &&
                                 channel->pPendingAudioCmd->functionId == QJSCOMGR_FID_CallRegisterCodecs;
        lockedV.unlock();
        if (registering) {
            resetAndFreeAudioPendingCmd(channel);
        }
        return;
    }
    if (done->command != channel->pHfCommand) {
        CALL_LOG(QJLOG_LEVEL_WARNING, "Unexpected Channel");
        return;
    }
    LockedV lockedV;
    // Set before anything else: if the timer ends the command from here on, it sees that the kit
    // no longer holds the request and leaves the service link up.
    channel->answerArrived = 1;
    lockedV.unlock();
    atAnswerStage(QJCALL_ANSWER_ARRIVED);
    lockedV.lock();
    // The lock was released for the hook, so the timer may have ended the command in between. It
    // then set lateAnswer, and this answer is used up without touching whatever is pending now.
    if (channel->lateAnswer) {
        // The answer of a request whose bound already ended its command: the command behind it,
        // pending now, has not been answered yet.
        channel->lateAnswer = 0;
        lockedV.unlock();
        CALL_LOG(QJLOG_LEVEL_WARNING, "Answer after the bound ended its command, dropped");
        return;
    }
    // Held from the answer timer while it is handled here: the answer has come, and the handler
    // ends the command, or watches it again for the step that follows.
    bool watched = false;
    Command* pending = holdPending(channel, watched);
    lockedV.unlock();
    atAnswerStage(QJCALL_ANSWER_TAKEN);
    if (pending == nullptr) {
        CALL_LOG(QJLOG_LEVEL_WARNING, "Unexpected Command Completed, command->type: %d", done->type);
        return;
    }
    const bool failed = e->status == BT_STATUS_FAILED;
    if (failed) {
        CALL_LOG(QJLOG_LEVEL_DEBUG, "Command Complete with status: Failed, Extended error: %d", done->extErr);
        if (pending->functionType == kExtPending) {
            generateServiceUpdated(channel, 21, done->extErr);
        }
    }
    // Internal commands end here with no report to the application. The new character set takes
    // effect only if the phone did not refuse it; after a refusal the previous one stays in use.
    if (pending->functionType == kIntPending) {
        CALL_LOG(QJLOG_LEVEL_DEBUG, "Command Complete, Internal PD: 0x%02X", pending->functionId);
        if (pending->functionId == kIntCharsetSelect) {
            if (failed) {
                CALL_LOG(QJLOG_LEVEL_DEBUG, "Phone doesn't accept Charset that it has reported as supported, %d",
                         channel->requestedCharset);
            } else {
                CALL_LOG(QJLOG_LEVEL_DEBUG, "Charset success %d", channel->requestedCharset);
                channel->currentCharset = channel->requestedCharset;
            }
        }
        resetAndFreePendingCmd(channel);
        return;
    }
    if (pending->functionType != kExtPending) {
        CALL_LOG(QJLOG_LEVEL_ERROR, "Command complete incorrect functionType: %d", pending->functionType);
        // Nothing was done with the command, so it goes back under its former time bound.
        releasePending(channel, pending, watched);
        return;
    }
    CALL_LOG(QJLOG_LEVEL_DEBUG, "Command Complete, External PD: 0x%02X", p.external);
    switch (pending->functionId) {
    case QJCALL_FID_SWITCH:
        if (!failed) {
            // The call list is asked for one second after a successful switch, so that it is read
            // once the phone has changed its calls over.
            QJ_CHECK(kModule, postCommand(channel, kIntPending, kIntClcc, 1000, nullptr) == QJSTATUS_OK, "post CLCC");
        }
        break;
    case QJCALL_FID_HANGUP_ALL:
        // Hanging up everything takes several requests under one pending command. While steps
        // remain, the command stays in its slot and no completion is sent; a failed step resets
        // the sequence and ends the command.
        if (channel->hangupAllStep != kHangupAllIdle && !failed) {
            // The next step is bounded from now: its instant command starts it at once.
            watchAnswer(channel);
            QJ_CHECK(kModule, postCommand(channel, kInstant, kIeHangupAllStep, 0, nullptr) == QJSTATUS_OK, "post step");
            return;
        }
        channel->hangupAllStep = kHangupAllIdle;
        break;
    case QJCALL_FID_CALL_REQUEST:
        if (pending->inData.request.type == 0) {
            CALL_LOG(QJLOG_LEVEL_DEBUG, "HF Command Complete received for CallRequest for Operator.");
            // The operator query has two steps. After the first succeeds, the second is queued and
            // the same command goes on waiting under a fresh bound; otherwise the step is reset
            // and the command ends.
            if (channel->operatorQueryStep != 0 && !failed) {
                watchAnswer(channel);
                QJ_CHECK(kModule, postCommand(channel, kInstant, kIeQueryOperator, 0, nullptr) == QJSTATUS_OK,
                         "post COPS?");
                return;
            }
            channel->operatorQueryStep = 0;
        }
        break;
    case QJCALL_FID_DTMF:
        // Digits go out one command at a time. The finished command is freed before the next is
        // posted, as postCommand would refuse a tone command while one is pending. The delay
        // callDtmfDelayMs keeps the tones apart.
        if (!failed) {
            resetAndFreePendingCmd(channel);
            QJ_CHECK(kModule,
                     postCommand(channel, kExtPending, QJCALL_FID_DTMF, channel->callDtmfDelayMs, nullptr) ==
                         QJSTATUS_OK,
                     "post DTMF");
            return;
        }
        {
            LockedV lockedV;
            channel->dtmfDigits[0] = '\0';
            // The sequence was being cancelled when the digit failed. Changing the id makes the
            // completion below name the cancel, which is what the application is waiting for.
            if (channel->dtmfCancel) {
                channel->dtmfCancel = 0;
                pending->functionId = QJCALL_FID_CANCEL_DTMF;
            }
        }
        break;
    case QJCALL_FID_VOICE_DIAL:
        // Recognition becomes active here only when audio is already up. Without audio,
        // vrActivationPending stays as it is, and audioConnected finishes the activation.
        if (!failed && QJSCOMGR_IsScoActive(&channel->scoHandler) && !channel->vrActive) {
            channel->vrActive = 1;
            channel->vrActivationPending = 0;
            generateServiceUpdated(channel, 6, 255);
        } else if (failed) {
            channel->vrActivationPending = 0;
        }
        break;
    case QJCALL_FID_CANCEL_VOICE_DIAL:
        if (!failed && channel->vrActive) {
            channel->vrActive = 0;
            generateServiceUpdated(channel, 7, 255);
        }
        break;
    default:
        break;
    }
    // The id is passed by value and read before the call, which matters because finish frees the
    // command before it reports.
    finish(channel, pending->functionId, e->status);
}

// Passes on text that comes with an event of its own: to a pending call request as the given type,
// otherwise to the data path if that is wanted. The search for the end stops at `limit`, so
// `length` is at most 31 for the operator name and 42 for the number.
void textEvent(Channel* channel, const HfCallbackParms* e, const PendingFunctions& p, uint32_t type, size_t limit)
{
    if (e->p.text == nullptr) {
        return;
    }
    const uint16_t length = static_cast<uint16_t>(strnlen(e->p.text, limit));
    if (p.external == QJCALL_FID_CALL_REQUEST) {
        sendCallRequestServiceData(channel, type, e->p.text, static_cast<uint16_t>(length + 1));
    } else if (p.external == QJCALL_FID_DATA_SEND || channel->forwardAtData) {
        handleServiceDataSendResult(channel, e->p.text, length);
    }
}

uint32_t atMost(uint32_t value, uint32_t limit)
{
    return value > limit ? limit : value;
}

} // namespace

// Entry point for the kit's events. It finds the channel whose kit channel this is, takes one
// snapshot of the pending functions and hands both to the handler, so the handler judges the event
// by what was pending when it arrived.
void hfCallback(HfChannel* hfChannel, const HfCallbackParms* e)
{
    if (!QJ_CHECK(kModule, hfChannel != nullptr && e != nullptr, "hfChannel && event")) {
        return;
    }
    Channel* channel = nullptr;
    for (Channel& c : channels) {
        if (&c.hfChannel == hfChannel) {
            channel = &c;
        }
    }
    if (channel == nullptr) {
        CALL_LOG(QJLOG_LEVEL_WARNING, "Could not find channel!");
        return;
    }
    CALL_LOG(QJLOG_LEVEL_DEBUG, "%d, channel %d", e->event, channel->idService.id);
    const PendingFunctions p = pendingFunctions(channel);
    if (e->event > 54) {
        return;
    }
    switch (e->event) {
    case HF_EVENT_SERVICE_CONNECT_REQ:
        CALL_LOG(QJLOG_LEVEL_INFO, "Service Connect Requested, channel %d", channel->idService.id);
        // The audio handler hears of the connection before it is accepted, so it is prepared when
        // the connected event follows.
        QJSCOMGR_ServiceConnectionRequested(&channel->scoHandler);
        HF_ConnectionRsp(hfChannel, TRUE, &e->addr);
        break;
    case HF_EVENT_SERVICE_CONNECTED:
        serviceConnected(channel, e, p);
        break;
    case HF_EVENT_SERVICE_DISCONNECTED:
        serviceDisconnected(channel, e, p);
        break;
    case HF_EVENT_AUDIO_CONNECT_REQ:
        audioConnectionRequest(channel, p);
        break;
    case HF_EVENT_AUDIO_CONNECTED:
        audioConnected(channel, e, p);
        break;
    case HF_EVENT_AUDIO_DISCONNECTED:
        audioDisconnected(channel, e, p);
        break;
    case HF_EVENT_GATEWAY_FEATURES:
        // Just the first report of a connection is taken; serviceDisconnected clears the flag so
        // that the next connection reports again.
        if (!channel->agFeaturesReceived) {
            channel->agFeaturesReceived = 1;
            channel->agFeatures = e->p.value;
            generateServiceUpdated(channel, 16, e->p.value);
        }
        break;
    case HF_EVENT_GW_HOLD_FEATURES:
        channel->agHoldFeatures = e->p.value & 0xFF;
        generateServiceUpdated(channel, 17, channel->agHoldFeatures);
        break;
    case HF_EVENT_CALL_STATE:
        if (e->p.callState != nullptr) {
            parseCallState(channel, *e->p.callState);
        }
        // The call state the timer was waiting for has come, so the extra listing after a hang-up
        // is no longer needed.
        deactivateExtraCallStatusReq(channel);
        break;
    case HF_EVENT_CALLER_ID:
        if (e->p.callerId != nullptr) {
            parseCallerId(channel, *e->p.callerId);
        }
        break;
    case HF_EVENT_CALL_LISTING_ENABLED:
        channel->agFeatures |= 0x040u;
        break;
    case HF_EVENT_SERVICE_IND:
        generateServiceUpdated(channel, 0, e->p.value != 0 ? 1 : 0);
        break;
    case HF_EVENT_BATTERY_IND:
        generateServiceUpdated(channel, 3, atMost(e->p.value, 5));
        break;
    case HF_EVENT_SIGNAL_IND:
        generateServiceUpdated(channel, 1, atMost(e->p.value, 5));
        break;
    case HF_EVENT_ROAM_IND:
        generateServiceUpdated(channel, 2, e->p.value != 0 ? 1 : 0);
        break;
    case HF_EVENT_VOICE_REC_STATE:
        // Any report from the phone settles a waiting activation, even one without data. After
        // that, a change of state gives update 6 or 7, a report while already active passes on the
        // sub-state, and an end while inactive changes nothing.
        channel->vrActivationPending = 0;
        if (e->p.voiceRec == nullptr) {
            break;
        }
        if (e->p.voiceRec->state == 0) {
            if (channel->vrActive) {
                channel->vrActive = 0;
                generateServiceUpdated(channel, 7, 255);
            }
        } else if (channel->vrActive) {
            generateServiceUpdated(channel, 23, e->p.voiceRec->subState);
        } else {
            channel->vrActive = 1;
            generateServiceUpdated(channel, 6, 255);
        }
        break;
    case HF_EVENT_SPEAKER_VOLUME:
        // The applied and the reported volume are limited alike, so they cannot differ: a value of
        // 20 becomes 15 in both.
        setOutputVolume(channel, atMost(e->p.value, 15));
        generateServiceUpdated(channel, 11, atMost(e->p.value, 15));
        break;
    case HF_EVENT_MIC_VOLUME:
        generateServiceUpdated(channel, 12, atMost(e->p.value, 15));
        break;
    case HF_EVENT_IN_BAND_RING:
        generateServiceUpdated(channel, e->p.value != 0 ? 8 : 9, 255);
        break;
    case HF_EVENT_NETWORK_OPERATOR:
        textEvent(channel, e, p, 0, 31);
        break;
    case HF_EVENT_SUBSCRIBER_NUMBER:
        textEvent(channel, e, p, 1, 42);
        break;
    case HF_EVENT_NO_CARRIER:
    case HF_EVENT_BUSY:
    case HF_EVENT_NO_ANSWER:
    case HF_EVENT_DELAYED:
    case HF_EVENT_BLACKLISTED:
        // The reported value is the distance from the first of these events, 0 for
        // HF_EVENT_NO_CARRIER itself. It depends on the numbering of the event constants, so they
        // cannot be reordered freely.
        generateServiceUpdated(channel, 22, e->event - HF_EVENT_NO_CARRIER);
        break;
    case HF_EVENT_AT_RESULT_DATA:
        atResult(channel, e, p);
        break;
    case HF_EVENT_COMMAND_COMPLETE:
        commandComplete(channel, e, p);
        break;
    case HF_EVENT_SELECTED_CODEC_IND: {
        CALL_LOG(QJLOG_LEVEL_INFO, "Negotiated codec: %d", e->p.codec);
        // Two codecs are supported, and a choice of either is passed to the audio handler with the
        // link's handle. Any other choice is logged and not posted, so no negotiation starts for
        // it.
        if (e->p.codec == QJSCOMGR_CODEC_CVSD || e->p.codec == QJSCOMGR_CODEC_MSBC) {
            QJSCOMGR_RequestParams params{};
            params.codecNegotiate.codecId = e->p.codec;
            params.codecNegotiate.connectionHandle = channel->hfChannel.hciHandle;
            QJSCOMGR_PostScoRequest(&channel->scoHandler, QJSCOMGR_FID_CallCodecNegotiate, 1, &params);
        } else {
            // The phone's choice is its data: an error line, not a broken invariant.
            CALL_LOG(QJLOG_LEVEL_ERROR, "Unsupported codec %d", e->p.codec);
        }
        break;
    }
    case HF_EVENT_GW_HF_INDICATORS:
        if (e->p.indicators != nullptr) {
            // The count comes from the phone, so the loop is also bounded by 8, whatever count is
            // given.
            for (uint8_t i = 0; i < e->p.indicators->count && i < 8; ++i) {
                generateServiceUpdated(channel, 19, e->p.indicators->ids[i]);
            }
        }
        break;
    case HF_EVENT_GW_HF_INDICATOR_STATE:
        if (e->p.indicatorState != nullptr) {
            if (e->p.indicatorState->indicator == 1) {
                generateServiceUpdated(channel, 20, e->p.indicatorState->state);
            } else {
                CALL_LOG(QJLOG_LEVEL_WARNING, "Unsupported HF AG Indicator: %d", e->p.indicatorState->indicator);
            }
        }
        break;
    case HF_EVENT_CALLER_ID_COMPLETE:
        {
            LockedV lockedV;
            // Set under the lock and before the trigger, so that the call state is worked out from
            // a listing marked complete.
            channel->listingComplete = 1;
        }
        triggerEventCallState(channel);
        break;
    case HF_EVENT_GW_VALUE_53:
    case HF_EVENT_GW_VALUE_54:
        generateServiceUpdated(channel, e->event == HF_EVENT_GW_VALUE_53 ? 4 : 5, e->p.value & 0xFF);
        break;
    default:
        break;
    }
    // These events can free a pending slot, and commands may be waiting behind it. The worker is
    // asked for after the handler has returned, when the slot is already empty; this also covers
    // the handlers' early returns.
    if (e->event == HF_EVENT_AUDIO_CONNECTED || e->event == HF_EVENT_AUDIO_DISCONNECTED ||
        e->event == HF_EVENT_COMMAND_COMPLETE) {
        runCmdList(channel, 0);
    }
}

extern "C" {

QJ_API void QJCALL_SetAnswerHook(QJCALL_AnswerHook_t hook, void* context)
{
    answerHookContext.store(context);
    answerHook.store(hook);
}

} // extern "C"

} // namespace quenta::call
