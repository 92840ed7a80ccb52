// What the call service does with the SCO manager's callbacks: an audio request the manager
// scheduled becomes an audio command of the channel and a codec fallback a command that registers
// the codecs again; the manager's completions go on with the audio link (accepted or refused,
// created, the codec negotiation completed).

#include <quenta/qjtime.h>
#include <quenta/qjutils.h>

#include "quenta/call/qjcallmgr_internal.h"
#include "quenta/base/qjcheck.h"

namespace quenta::call {

void scoAudioHandlerCallback(QJSCOMGR_Handler* handler, uint32_t event, const QJSCOMGR_CbStatus* status)
{
    if (handler == nullptr || status == nullptr) {
        CALL_LOG(QJLOG_LEVEL_ERROR, "Undefined SCO handler");
        return;
    }
    const uint8_t id = handler->serviceId.id;
    CALL_LOG(QJLOG_LEVEL_VERBOSE, "Sco audio event handled: %d. Status: %d, ServiceId: %d, FunctionId: %d", event,
             status->status, id, status->functionId);
    if (!QJ_CHECK(kModule, id < QJCALL_NUMBER_OF_CHANNELS, "channel < QJCALL_NUMBER_OF_CHANNELS")) {
        return;
    }
    Channel* channel = &channels[id];
    const uint32_t fid = status->functionId;
    const bool external = status->functionSrc == 0;
    if (event == QJSCOMGR_EVENT_REQUEST_SCHEDULED) {
        const uint32_t type = external ? kExtAudio : kIntAudio;
        CommandParams params{};
        QJSTATUS_t posted = QJSTATUS_OK;
        if (fid == QJCALL_FID_AUDIO_CONNECT) {
            params.codecId = status->reqCbData.connect.codecId;
            posted = postCommand(channel, type, fid, 0, &params);
        } else if (fid == QJCALL_FID_AUDIO_DISCONNECT) {
            posted = postCommand(channel, type, fid, 0, nullptr);
        } else if (fid == QJCALL_FID_AUDIO_AUTHORIZE) {
            if (status->functionSrc == 1) {
                QJSCOMGR_RequestParams start{};
                start.authorize.rejectFlag = status->reqCbData.authorize.rejectReason;
                start.authorize.codecId = status->reqCbData.authorize.codecId;
                start.authorize.scoHandle = channel->hfChannel.hciHandle;
                QJSCOMGR_StartScoRequest(handler, fid, 1, &start);
                return;
            }
            params.authorize.accept = status->reqCbData.authorize.rejectReason == 0 ? 1 : 0;
            params.authorize.codecId = status->reqCbData.authorize.codecId;
            posted = postCommand(channel, type, fid, 0, &params);
        } else {
            QJ_CHECK(kModule, false, "functionId 128 to 130");
            return;
        }
        if (posted != QJSTATUS_OK) {
            QJSCOMGR_StartScoRequestFailed(handler, fid, posted);
        }
        return;
    }
    if (event == QJSCOMGR_EVENT_REGISTER_CODECS) {
        CALL_LOG(QJLOG_LEVEL_VERBOSE, "Codec fallback event, Last codec set by HW is: %d", handler->negotiatedCodecId);
        CALL_LOG(QJLOG_LEVEL_VERBOSE, "Codec fallback event, Number of registered codecs: %d",
                 status->reqCbData.registerCodecs.number);
        CommandParams params{};
        params.codecs.number = status->reqCbData.registerCodecs.number;
        params.codecs.codecIds[0] = status->reqCbData.registerCodecs.codecIds[0];
        params.codecs.codecIds[1] = status->reqCbData.registerCodecs.codecIds[1];
        const QJSTATUS_t posted = postCommand(channel, kIntAudio, QJSCOMGR_FID_CallRegisterCodecs, 0, &params);
        if (posted != QJSTATUS_OK) {
            CALL_LOG(QJLOG_LEVEL_VERBOSE, "Codec fallback event, Unable to post register codecs command: %d", posted);
        }
        return;
    }
    switch (fid) {
    case QJCALL_FID_AUDIO_AUTHORIZE:
        if (status->status == 6) {
            break;
        }
        if (status->reqCbData.authorize.rejectReason == 0) {
            QJSCOMGR_AudioIsBringUp(handler);
            const BtStatus kit = HF_AcceptAudioLink(&channel->hfChannel, 0);
            CALL_LOG(QJLOG_LEVEL_VERBOSE, "Codec authorize complete");
            generateServiceUpdated(channel, 18, handler->selectedCodecId);
            CALL_LOG(QJLOG_LEVEL_DEBUG, "%s audio link (status %d)", "Accepted", kit);
        } else {
            const BtStatus kit = HF_AcceptAudioLink(&channel->hfChannel, QJSCOMGR_REJECT_LIMITED_RESOURCES);
            CALL_LOG(QJLOG_LEVEL_DEBUG, "%s audio link (status %d)", "Denied", kit);
        }
        break;
    case QJCALL_FID_AUDIO_CONNECT:
        if (status->status == 0) {
            if (QJSCOMGR_IsScoActive(handler)) {
                resetAndFreeAudioPendingCmd(channel);
                break;
            }
            if (QJSCOMGR_IsScoAuthorizePending(handler)) {
                break;
            }
            const BtStatus kit = HF_CreateAudioLink(&channel->hfChannel);
            if (kit == BT_STATUS_PENDING) {
                if (channel->codecNegotiationSupported) {
                    // The phone answers the codec connection with its codec choice, and sets the
                    // link up: bounded as every request the phone answers.
                    QJTIME_TimerStart(channel->pendingAudioTimer, id, vars.atAnswerMs, FALSE);
                }
            } else {
                if (kit != BT_STATUS_NO_CONNECTION && !channel->codecNegotiationSupported) {
                    QJSCOMGR_AudioIsBringUp(handler);
                }
                endPendingAudio(channel, fid, QJUTILS_ConvertBlueSdkStatus(kit), external);
            }
            CALL_LOG(QJLOG_LEVEL_VERBOSE, "Codec connect complete");
            break;
        }
        // The codec change failed: the request ends here, so that later audio requests run.
        if (status->status != 6) {
            CALL_LOG(QJLOG_LEVEL_WARNING, "Failed to change HWAL codec for CONNECTAUDIOLINK");
        }
        endPendingAudio(channel, fid, status->status == 6 ? QJSTATUS_ERROR : status->status, external);
        runCmdList(channel, 0);
        break;
    case QJCALL_FID_AUDIO_DISCONNECT:
        break;
    case QJSCOMGR_FID_CallCodecNegotiate:
        if (status->status != 0 && status->status != QJSTATUS_NOT_ALLOWED) {
            // The controller refused the switch to the phone's codec: it is not confirmed, so the
            // phone sets up no link of it, and the audio request that waits for that link fails
            // now, so that the next audio command runs.
            CALL_LOG(QJLOG_LEVEL_WARNING, "Codec negotiation not confirmed: the codec change failed, status %d",
                     status->status);
            const PendingFunctions p = pendingFunctions(channel);
            if (p.audio == QJCALL_FID_AUDIO_CONNECT || p.audio == QJCALL_FID_AUDIO_AUTHORIZE) {
                endPendingAudio(channel, p.audio, status->status, true);
            }
            runCmdList(channel, 0);
            break;
        }
        // Marked first: the phone asks for audio as soon as the negotiation completes, and its
        // request, on the kit's thread, must find the codec negotiated.
        channel->codecNegotiated = 1;
        HF_CompleteCodecNegotiation(&channel->hfChannel);
        if (status->status != QJSTATUS_NOT_ALLOWED) {
            CALL_LOG(QJLOG_LEVEL_VERBOSE, "Codec negotiate complete");
        }
        break;
    default:
        QJ_CHECK(kModule, false, "known function id");
        break;
    }
}

} // namespace quenta::call
