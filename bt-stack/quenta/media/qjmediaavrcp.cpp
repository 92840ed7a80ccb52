// The media service's remote control towards the phone's player: the AVRCP control connection
// (ours with one retry, or the phone's, accepted only from the phone in use), the pass-through
// keys with their confirmations, rejects and time-outs, and the target role in which the phone
// sends its volume keys, sets the absolute volume and registers for volume changes.
//
// The kit's events arrive in its callback context with the stack lock held; the connect,
// disconnect and play/pause signals run on the worker and take the lock themselves.

#include "quenta/media/qjmedia_internal.h"

#include <stackkit/obex.h>

#include <quenta/qjosal_heap.h>
#include <quenta/qjutils.h>

#include "quenta/base/qjcheck.h"

#include <cstring>

namespace quenta::media {
namespace {

// Delay of the check job that handleConnect queues each time the control connection comes up. Its
// handle stays in checkConnectStatesJob, so that stopCheckConnectStatesTimer can cancel it when
// the connection ends sooner.
constexpr uint32_t kCheckConnectMs = 5000;
// Filler that the reject and time-out path hands to completeKey. The response is read there only
// for AVRCP_EVENT_PANEL_CNF, so this value never influences the reported status.
constexpr uint8_t kResponseNoneYet = 0;

// The values matter beyond this enum: the metadata code compares ctrlState with a plain 3 to see
// whether the control connection is up, so kCtrlConnected must keep that number.
enum CtrlState : uint32_t { kCtrlIdle = 0, kCtrlIncoming = 1, kCtrlConnecting = 2, kCtrlConnected = 3 };
// Counts our own connection attempts. handleCtrlConnect turns kConnectFirst into kConnectRetry and
// any other state into kConnectFirst; handleDisconnect reads the result to choose between one more
// attempt and the report that the retry failed.
enum ConnectState : uint32_t { kConnectNone = 0, kConnectJob = 1, kConnectFirst = 2, kConnectRetry = 3 };


struct Key {
    uint32_t fid;
    uint16_t operation;
    // Handed to AVRCP_SetPanelKey as it stands. It is TRUE only for 37 and 39, which start a held
    // rewind or fast forward; their partners 38 and 40 send the same operation with FALSE to let
    // the key go.
    BOOL press;
};

// The application's pass-through functions and the kit's operations they send.
constexpr Key kKeys[] = {
    {32, AVRCP_POP_PLAY, FALSE},         {33, AVRCP_POP_STOP, FALSE},
    {34, AVRCP_POP_PAUSE, FALSE},        {35, AVRCP_POP_BACKWARD, FALSE},
    {36, AVRCP_POP_FORWARD, FALSE},      {37, AVRCP_POP_REWIND, TRUE},
    {38, AVRCP_POP_REWIND, FALSE},       {39, AVRCP_POP_FAST_FORWARD, TRUE},
    {40, AVRCP_POP_FAST_FORWARD, FALSE}, {41, AVRCP_POP_VOLUME_UP, FALSE},
    {42, AVRCP_POP_VOLUME_DOWN, FALSE},  {48, AVRCP_POP_PREV_GROUP, FALSE},
    {49, AVRCP_POP_NEXT_GROUP, FALSE},
};

const Key* keyOf(uint32_t fid)
{
    for (const Key& k : kKeys) {
        if (k.fid == fid) {
            return &k;
        }
    }
    return nullptr;
}

// The function a confirmation reports: rewind and fast forward have one id for the press and one
// for the release, the other keys one for both.
uint32_t panelOpToFid(uint16_t operation, bool press)
{
    switch (operation) {
    case AVRCP_POP_REWIND:
        return press ? 37 : 38;
    case AVRCP_POP_FAST_FORWARD:
        return press ? 39 : 40;
    default:
        // The two operations that appear twice in the table were dealt with above, so the first
        // match is the only one here; AVRCP_POP_PLAY, for example, gives 32 for the press and for
        // the release.
        for (const Key& k : kKeys) {
            if (k.operation == operation) {
                return k.fid;
            }
        }
        return QJMEDIA_FID_NONE;
    }
}

uint32_t versionValue(uint16_t version)
{
    switch (version) {
    case 0x0100:
        return QJMEDIA_AVRCP_VERSION_1_0;
    case 0x0103:
        return QJMEDIA_AVRCP_VERSION_1_3;
    case 0x0104:
        return QJMEDIA_AVRCP_VERSION_1_4;
    case 0x0105:
        return QJMEDIA_AVRCP_VERSION_1_5;
    case 0x0106:
        return QJMEDIA_AVRCP_VERSION_1_6;
    default:
        if (version > 0x0106) {
            MEDIA_LOG(QJLOG_LEVEL_INFO, "AVRCP Connected version > 1.4 (0x%04x)", static_cast<unsigned>(version));
            return QJMEDIA_AVRCP_VERSION_1_4;
        }
        // Values up to 0x0106 that have no case of their own end here: 0x0102, for example, is
        // reported as 1.0.
        return QJMEDIA_AVRCP_VERSION_1_0;
    }
}

// A full or failing queue is only logged. Callers get no result and must not rely on the signal
// having been queued.
void post(uint32_t code, uint32_t fid, const void* data)
{
    if (postSignal(code, fid, data) != QJSTATUS_OK) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "qjmedia_PostIESignalOnQ failed");
    }
}

// True as soon as one of the two further connections still exists. handleDisconnect then holds
// back the end of the service connection, because the phone is not completely gone.
bool browsingOrArtUp()
{
    return !isBrowsingConnectionDown() || !artConnectionDown();
}

} // namespace

// Reports the end of the whole service connection and resets what belonged to it. The caller has
// to make sure that nothing else to the phone is still up. The address goes into the event before
// remoteAddr is cleared; the other way round the application would receive a null address.
void generateServiceDisconnected(const DisconnectData& data)
{
    Channel& ch = channel();
    // A connect attempt still waiting for its timer would otherwise start after the service is
    // reported as gone. The handle is dropped even if the cancel fails; avrcpTimerCallback then
    // still checks the A2DP and control states before it posts anything.
    if (ch.avrcpConnectJob != nullptr) {
        MEDIA_LOG(QJLOG_LEVEL_INFO, "Stop avrcp connect timer");
        if (QJJOBQ_CancelJob(ch.avrcpConnectJob, FALSE) != 0) {
            MEDIA_LOG(QJLOG_LEVEL_WARNING, "Could not stop avrcp connect timer!");
        }
        ch.avrcpConnectJob = nullptr;
    }
    uint16_t reason = data.reason;
    // A remembered close reason replaces the one of this event and is used up by it. The HCI error
    // below still depends on the event's own reason: with lastCloseReason 5 and data.reason 3, the
    // application sees reason 5 together with data.hciError.
    if (ch.lastCloseReason != 0) {
        reason = ch.lastCloseReason;
        ch.lastCloseReason = 0;
    }
    QJMEDIA_DisconnectInfo info{};
    info.id = ch.update.id;
    info.status = QJUTILS_ConvertL2CapStatus(reason);
    info.hciError = data.reason == 3 ? data.hciError : 0;
    info.reason = reason;
    uint32_t fid = QJMEDIA_FID_NONE;
    // The event doubles as the answer to the request that is waiting for it: a requested
    // disconnect goes first, then our own connect that did not succeed. With neither flag set it
    // carries QJMEDIA_FID_NONE.
    if (ch.disconnectRequested != 0) {
        fid = QJMEDIA_FID_DISCONNECT;
        ch.disconnectRequested = 0;
    } else if (ch.localConnect != 0) {
        fid = QJMEDIA_FID_CONNECT;
        ch.localConnect = 0;
    }
    std::memcpy(info.address, ch.remoteAddr, 7);
    setNullAddress(ch.remoteAddr);
    ch.connInfo.initiator = 0;
    ch.connInfo.serviceClass = 0;
    ch.connInfo.remoteControlClass = 0;
    sendEvent(QUENTA_EVENT_SERVICE_DISCONNECTED, fid, &info, sizeof info);
}

namespace {

// Maps the phone's answer to a key onto the library's status. A skipped response normally does not
// get this far, because completeKey replaces it by the press's response; it counts as a time-out
// only if the press was skipped too.
QJSTATUS_t statusOfResponse(uint8_t response)
{
    switch (response) {
    case AVRCP_RESPONSE_ACCEPTED:
        return QJSTATUS_OK;
    case AVRCP_RESPONSE_NOT_IMPLEMENTED:
        return QJSTATUS_NOT_SUPPORTED;
    case AVRCP_RESPONSE_SKIPPED:
    case AVRCP_RESPONSE_TIMEOUT:
        return QJSTATUS_REMOTE_TIMEOUT;
    default:
        return QJSTATUS_REMOTE_FAILURE;
    }
}

// Completes a pass-through function for the application and runs the mute-while-fast rule.
void completeKey(uint8_t event, uint8_t response, uint32_t fid, bool report)
{
    Channel& ch = channel();
    // Pass-through ids lie between 32 and 49. Anything outside is neither completed nor allowed to
    // change the mute state.
    if (fid < 32 || fid > 49) {
        return;
    }
    // Failure is the starting value, so a reject or a time-out, which skips the block below,
    // reaches the application as QJSTATUS_REMOTE_FAILURE.
    QJSTATUS_t status = QJSTATUS_REMOTE_FAILURE;
    if (event == AVRCP_EVENT_PANEL_CNF) {
        // A release that was never really answered takes over the answer to its press: press
        // accepted and release skipped gives QJSTATUS_OK. This relies on handlePanelCnf storing
        // lastPressRsp before it calls here.
        if (response == AVRCP_RESPONSE_SKIPPED) {
            MEDIA_LOG(QJLOG_LEVEL_INFO, "Prev pressed was not accepted, use this AvrcpRsp %d", ch.lastPressRsp);
            response = ch.lastPressRsp;
        }
        status = statusOfResponse(response);
    }
    uint16_t internal = 0;
    // The pending request is the key's, not its press's: the confirmation that completes the key
    // takes it, so an internal play stays internal through its press and its release.
    if (report && (fid == QJMEDIA_FID_PLAY || fid == QJMEDIA_FID_PAUSE)) {
        uint32_t pending = QJMEDIA_FID_NONE;
        // If no entry is found, or one for the other key, the request is treated as the
        // application's: internal goes back to 0 and functionComplete runs below, so an
        // application that waits still gets its answer.
        if (!getPending(pending, internal) || pending != fid) {
            MEDIA_LOG(QJLOG_LEVEL_WARNING, "Mismatch Int/Ext response Q: function rsp: %d intern: %d",
                      static_cast<int>(fid), static_cast<int>(pending));
            internal = 0;
        }
    }
    // The library's own play and pause stay silent; the application never asked for them and would
    // not know what to do with the completion.
    if (internal == 0 && report) {
        functionComplete(fid, status);
    }
    // Does not depend on report, so confirmations that complete nothing count as well: an accepted
    // press of play already lifts the mute, before the release arrives. Only an accepted key
    // changes the mute state.
    if (ch.settings.fastKeyMute != 0 && status == QJSTATUS_OK) {
        if (fid == 37 || fid == 39) {
            internalMute(1);
        } else if (fid == 32 || fid == 38 || fid == 40) {
            internalMute(0);
        }
    }
}

// Decides which confirmation finishes the application's request. An ordinary key is confirmed for
// its press and its release and completes with the release; rewind and fast forward complete with
// whichever half was asked for. completeKey is called in every case, for the sake of its mute
// rule.
void handlePanelCnf(const AvrcpCallbackParms& parms)
{
    Channel& ch = channel();
    const AvrcpPanelCnf& cnf = parms.p.panelCnf;
    const bool press = cnf.press != FALSE;
    const uint32_t fid = panelOpToFid(cnf.operation, press);
    MEDIA_LOG(QJLOG_LEVEL_INFO, "Panel CNF FID: %d Press: %d AvrcpRsp: 0x%02X", static_cast<int>(fid), press ? 1 : 0,
              cnf.response);
    // Kept for a release that comes back as skipped. It has to be stored before completeKey runs.
    if (press) {
        ch.lastPressRsp = cnf.response;
    }
    bool report = false;
    if (fid == 37 || fid == 39) {
        // The flag is set when the application starts the hold and is used up by the first press
        // confirmation. While the key is held further ones arrive; without the flag each would
        // complete the same request again.
        if (ch.fastPressRequested != 0) {
            report = true;
            ch.fastPressRequested = 0;
        } else {
            MEDIA_LOG(QJLOG_LEVEL_INFO, "Ignored - hold down repeat by blueSDK");
        }
    } else if (fid == 38 || fid == 40) {
        // A skipped release leaves fastReleaseRequested untouched, so the real answer to a
        // requested release can still complete it later.
        if (cnf.response == AVRCP_RESPONSE_SKIPPED) {
            MEDIA_LOG(QJLOG_LEVEL_INFO, "Ignored - stack generated");
        } else if (ch.fastReleaseRequested != 0) {
            report = true;
            ch.fastReleaseRequested = 0;
        } else {
            MEDIA_LOG(QJLOG_LEVEL_INFO, "Ignored - fast done not requested explicitly");
        }
    } else if (press) {
        MEDIA_LOG(QJLOG_LEVEL_INFO, "Ignored - wait for release");
    } else {
        report = true;
    }
    completeKey(parms.event, cnf.response, fid, report);
}

void handleCmdTimeoutAndReject(const AvrcpCallbackParms& parms)
{
    // Press is fixed to true, so a refused or unanswered rewind is completed as 37 and fast
    // forward as 39. The other keys have a single id, for which it makes no difference.
    const uint32_t fid = panelOpToFid(parms.p.operation, true);
    MEDIA_LOG(QJLOG_LEVEL_INFO, "Reject/Timeout FID: %d", static_cast<int>(fid));
    completeKey(parms.event, kResponseNoneYet, fid, true);
}

void handleConnectInd(AvrcpChannel* kitChannel, const AvrcpCallbackParms& parms)
{
    Channel& ch = channel();
    MEDIA_LOG(QJLOG_LEVEL_INFO, "AVRCP Incoming Connection");
    uint8_t caller[7];
    remoteAddressOf(parms.remDev, caller);
    // Busy means that a phone already owns the channel or that a connection with one is being set
    // up. Only then is the caller compared with remoteAddr; on an idle channel any caller is
    // accepted.
    const bool busy = ch.a2dpState != QJMEDIA_A2DP_NONE || ch.ctrlState == kCtrlIncoming ||
                      ch.ctrlState == kCtrlConnected || ch.incomingAllowedA2dpConnect != 0 || ch.localConnect != 0;
    // Addresses are copied with 7 bytes but compared over the first 6, so the seventh never
    // decides whether two addresses belong to the same phone.
    if (busy && std::memcmp(caller, ch.remoteAddr, 6) != 0) {
        MEDIA_LOG(QJLOG_LEVEL_INFO, "Rejecting AVRCP connection");
        AVRCP_ConnectRsp(kitChannel, FALSE);
        AVRCP_Disconnect(kitChannel);
        return;
    }
    MEDIA_LOG(QJLOG_LEVEL_INFO, "Accepting AVRCP connection");
    // The caller becomes the phone in use only when the kit takes the acceptance. handleDisconnect
    // needs this address to recognise an incoming connection that breaks off before it is
    // complete.
    if (AVRCP_ConnectRsp(kitChannel, TRUE) == BT_STATUS_PENDING) {
        std::memcpy(ch.remoteAddr, caller, 7);
        ch.ctrlState = kCtrlIncoming;
    }
    MEDIA_LOG(QJLOG_LEVEL_INFO, "ctrlState is now %d ", static_cast<int>(ch.ctrlState));
}

void handleConnect(AvrcpChannel* kitChannel, const AvrcpCallbackParms& parms)
{
    Channel& ch = channel();
    MEDIA_LOG(QJLOG_LEVEL_INFO, "AVRCP Connected");
    // Our attempt, if there was one, has succeeded. A later disconnect must not be mistaken for a
    // failed first try and start a retry.
    ch.avrcpConnectState = kConnectNone;
    uint8_t address[7];
    remoteAddressOf(parms.remDev, address);
    // Only the connection that brings the service up is announced and clears the mute flags. If
    // A2DP is already past opening, the control connection joins an existing service and just the
    // AVRCP update below is sent.
    if ((ch.a2dpState == QJMEDIA_A2DP_NONE || ch.a2dpState == QJMEDIA_A2DP_OPENING) && ch.ctrlState != kCtrlConnected) {
        ch.muted = 0;
        ch.internalMuted = 0;
        // Read before the flag is cleared two lines further down: it decides whether the event
        // answers the application's connect and who counts as the initiator.
        const bool local = ch.localConnect != 0;
        const uint32_t fid = local ? QJMEDIA_FID_CONNECT : QJMEDIA_FID_NONE;
        ch.localConnect = 0;
        fillConnInfo(address, local);
        ch.meta.playerSettingsWanted = 0;
        ch.meta.utf8Accepted = 0;
        ch.ctrlState = kCtrlConnected;
        QJMEDIA_ServiceConnected connected{};
        connected.id = ch.update.id;
        std::memcpy(connected.address, address, 7);
        sendEvent(QUENTA_EVENT_SERVICE_CONNECTED, fid, &connected, sizeof connected);
    }
    ch.checkConnectStatesJob = queueTimerJob(kTimerCheckConnect, kCheckConnectMs);
    ch.ctrlState = kCtrlConnected;
    MEDIA_LOG(QJLOG_LEVEL_INFO, "ctrlState is now %d", static_cast<int>(ch.ctrlState));
    // Resets the stored last reports before kGetCapabilities is posted below. The phone's first
    // notifications must be compared with fresh values, not with those of the previous connection.
    metaConnected();
    std::memcpy(ch.remoteAddr, address, 7);
    // Allows the phone to register for volume changes at our side. That registration then arrives
    // in handleAdvInfo, which tells the application about it.
    if (ch.settings.absoluteVolume != 0) {
        const BtStatus status = AVRCP_TgSetEventMask(kitChannel, AVRCP_ENABLE_VOLUME_CHANGED);
        if (status != BT_STATUS_SUCCESS) {
            MEDIA_LOG(QJLOG_LEVEL_WARNING, "AVRCP_TgSetEventMask returned %u", static_cast<unsigned>(status));
        }
    }
    sendUpdate(QJMEDIA_UPDATE_AVRCP_CONNECTION, versionValue(kitChannel->remoteVersion), 0, QJMEDIA_FID_NONE);
    // The enables of the notifications 1 to 8 start the metadata; 9 to 13 alone do not.
    const QJMEDIA_ServiceSettings& s = ch.settings;
    if (s.notifyPlaybackStatus != 0 || s.notifyTrackChanged != 0 || s.notifyTrackReachedEnd != 0 ||
        s.notifyTrackReachedStart != 0 || s.notifyPlaybackPos != 0 || s.notifyBattStatus != 0 ||
        s.notifySystemStatus != 0 || s.notifyPlayerAppSetting != 0) {
        post(kGetCapabilities, QJMEDIA_FID_NONE, nullptr);
    }
}

// Works in three steps: report the end and settle the state for the phone in use, clean up what
// hung on the control connection, then decide about another attempt. The last step reads
// avrcpConnectState, so the first one may clear it only when no retry is wanted.
void handleDisconnect(const AvrcpCallbackParms& parms)
{
    Channel& ch = channel();
    MEDIA_LOG(QJLOG_LEVEL_INFO, "AVRCP Disconnected (ctrlState %d)", static_cast<int>(ch.ctrlState));
    // The service has already been deleted, so no events are sent and no retry is made; only the
    // timer, the pending requests and the metadata are released.
    if (ch.inUse == 0) {
        MEDIA_LOG(QJLOG_LEVEL_INFO, "Free AVRCP structures, service deleted active connect attempt %d",
                  ch.localConnect);
        ch.ctrlState = kCtrlIdle;
        stopCheckConnectStatesTimer();
        freePending();
        metaDisconnected();
        return;
    }
    uint8_t address[7];
    remoteAddressOf(parms.remDev, address);
    // Keeps the end of another device's connection, such as one refused by handleConnectInd, from
    // raising events here for the phone in use.
    if (std::memcmp(address, ch.remoteAddr, 6) == 0) {
        const DisconnectData data{parms.discReason, ME_GetLatestHciErrCode()};
        // Without A2DP our own failed connect is treated like a lost connection, since no other
        // profile could report the outcome to the application.
        if (ch.ctrlState == kCtrlConnected || (ch.localConnect != 0 && ch.settings.a2dpEnabled == 0)) {
            sendUpdate(QJMEDIA_UPDATE_AVRCP_CONNECTION, QJMEDIA_AVRCP_DISCONNECTED, 0,
                       ch.disconnectRequested != 0 ? QJMEDIA_FID_DISCONNECT : QJMEDIA_FID_NONE);
            ch.avrcpConnectState = kConnectNone;
            if (ch.a2dpState == QJMEDIA_A2DP_NONE && !browsingOrArtUp()) {
                generateServiceDisconnected(data);
            } else if (ch.a2dpState != QJMEDIA_A2DP_NONE && ch.disconnectRequested != 0) {
                // The application wants the whole service down, not just the remote control. A2DP
                // is still up, so its disconnect is posted with the retry count starting from
                // zero.
                MEDIA_LOG(QJLOG_LEVEL_INFO, "Disconnect related A2DP connection");
                ch.a2dpDiscRetries = 0;
                post(kDisconnect, QJMEDIA_FID_DISCONNECT, nullptr);
            }
            ch.localConnect = 0;
            ch.ctrlState = kCtrlIdle;
        } else if (ch.ctrlState == kCtrlConnecting) {
            // With A2DP up, nothing is settled here. avrcpConnectState still tells which attempt
            // this was, and the branches at the end retry or report the failure.
            if (ch.a2dpState == QJMEDIA_A2DP_NONE && !browsingOrArtUp()) {
                MEDIA_LOG(QJLOG_LEVEL_INFO, "AVRCP pending connect aborted");
                ch.ctrlState = kCtrlIdle;
                generateServiceDisconnected(data);
            }
        } else if (ch.ctrlState == kCtrlIncoming && ch.a2dpState == QJMEDIA_A2DP_NONE && !browsingOrArtUp()) {
            MEDIA_LOG(QJLOG_LEVEL_INFO, "AVRCP incoming connection aborted");
            ch.ctrlState = kCtrlIdle;
            generateServiceDisconnected(data);
        }
    }
    // The phone has to register anew on the next connection, and that registration must be
    // reported again.
    ch.remoteVolumeRegistered = 0;
    browseControlDown();
    stopCheckConnectStatesTimer();
    MEDIA_LOG(QJLOG_LEVEL_INFO, "ctrlState is now %d", static_cast<int>(ch.ctrlState));
    freePending();
    metaDisconnected();
    if (ch.tweakState == 1) {
        MEDIA_LOG(QJLOG_LEVEL_INFO, "AVRCP tweak state connect attempt");
        post(kCtrlConnect, QJMEDIA_FID_NONE, nullptr);
    } else if (ch.avrcpConnectState == kConnectRetry) {
        MEDIA_LOG(QJLOG_LEVEL_INFO, "AVRCP retry connect attempt failed");
        sendUpdate(QJMEDIA_UPDATE_AVRCP_CONNECTION, QJMEDIA_AVRCP_RETRY_FAILED, 0, QJMEDIA_FID_NONE);
        ch.ctrlState = kCtrlIdle;
        ch.avrcpConnectState = kConnectNone;
    } else if (ch.avrcpConnectState == kConnectFirst) {
        // avrcpConnectState deliberately stays at kConnectFirst. The posted handleCtrlConnect
        // makes it kConnectRetry, and if that attempt fails too, the branch above reports
        // QJMEDIA_AVRCP_RETRY_FAILED and ends the sequence. There are thus two attempts at most.
        if (ch.a2dpState != QJMEDIA_A2DP_NONE) {
            MEDIA_LOG(QJLOG_LEVEL_INFO, "AVRCP connect attempt failed, retry");
            ch.ctrlState = kCtrlIdle;
            post(kCtrlConnect, QJMEDIA_FID_NONE, nullptr);
        } else {
            MEDIA_LOG(QJLOG_LEVEL_INFO, "AVRCP connect attempt failed, skip retrying");
        }
    }
}

// The phone acts as the remote control here. Only its two volume keys are served; any other key is
// answered as not implemented through the channel's tgResponse.
void popVolume(AvrcpChannel* kitChannel, uint16_t operation)
{
    Channel& ch = channel();
    if (operation != AVRCP_POP_VOLUME_UP && operation != AVRCP_POP_VOLUME_DOWN) {
        kitChannel->tgResponse = AVRCP_RESPONSE_NOT_IMPLEMENTED;
        return;
    }
    const bool up = operation == AVRCP_POP_VOLUME_UP;
    // Volume keys count only while audio is streaming and while throwVolumeFromRemote does not
    // suppress them. Otherwise they are dropped without touching tgResponse.
    if (ch.a2dpState != QJMEDIA_A2DP_STREAMING || vars().throwVolumeFromRemote != 0) {
        MEDIA_LOG(QJLOG_LEVEL_INFO, up ? "Ignore Volume Up" : "Ignore Volume Down");
        return;
    }
    MEDIA_LOG(QJLOG_LEVEL_INFO, up ? "Volume Up" : "Volume Down");
    if (ch.connectedEndPoint != nullptr) {
        QJAVAAL_VolumeChange(ch.connectedEndPoint->aal, up ? 0 : 1);
    }
    post(kGetAbsVolume, QJMEDIA_FID_NONE, nullptr);
}

void handleAdvInfo(const AvrcpCallbackParms& parms)
{
    Channel& ch = channel();
    const AvrcpAdvInfo& adv = parms.p.adv;
    if (adv.pduId == AVRCP_PDU_SET_ABSOLUTE_VOLUME && ch.settings.a2dpEnabled != 0) {
        // Only the low seven bits carry the volume. 0x40 becomes 64 and a level of about 0.504;
        // 127 gives exactly 1.0.
        const uint8_t volume = adv.param & 0x7F;
        MEDIA_LOG(QJLOG_LEVEL_INFO, "New absolute volume %d", volume);
        const float level = static_cast<float>(volume) / 127.0f;
        if (ch.connectedEndPoint != nullptr) {
            QJAVAAL_SetAbsVolume(ch.connectedEndPoint->aal, level);
        } else {
            // With no end point connected yet, each end point of the channel gets the level, so
            // the one that is used later already has it.
            for (uint8_t i = 0; i < ch.numEndPoints; ++i) {
                QJAVAAL_SetAbsVolume(ch.endPoints[i]->aal, level);
            }
        }
        QJMEDIA_ServiceUpdate& u = ch.update;
        u.kind = QJMEDIA_UPDATE_ABS_VOLUME;
        // The application is given a range of 0 to 100, while the end points get 0.0 to 1.0. The
        // shared ch.update is sent whole, so fields not set here keep their earlier contents.
        u.data = QJUTILS_RangeConversion(0, 127, 0, 100, volume);
        sendEvent(QUENTA_EVENT_SERVICE_UPDATED, QJMEDIA_FID_NONE, &u, sizeof u);
    } else if (adv.pduId == AVRCP_PDU_REGISTER_NOTIFY && adv.param == AVRCP_EID_VOLUME_CHANGED &&
               ch.remoteVolumeRegistered == 0) {
        // Set until the next disconnect. The application hears of the first registration only,
        // although a phone registers again after each change.
        ch.remoteVolumeRegistered = 1;
        QJMEDIA_ServiceUpdate& u = ch.update;
        u.kind = QJMEDIA_UPDATE_VOLUME_REGISTERED;
        u.value = 1;
        sendEvent(QUENTA_EVENT_SERVICE_UPDATED, QJMEDIA_FID_NONE, &u, sizeof u);
    }
}

} // namespace

void functionComplete(uint32_t fid, QJSTATUS_t status)
{
    QJMEDIA_RequestResult result{channel().update.id, static_cast<uint32_t>(status)};
    sendEvent(QUENTA_EVENT_FUNCTION_COMPLETE, fid, &result, sizeof result);
}

void avrcpCallback(AvrcpChannel* kitChannel, const AvrcpCallbackParms* parms)
{
    if (!QJ_CHECK(kModule, parms != nullptr, "parms != NULL")) {
        return;
    }
    Channel& ch = channel();
    MEDIA_LOG(QJLOG_LEVEL_DEBUG, "AVRCP event %d", parms->event);
    // The kit hands over the channel that the event belongs to; events for any other than our
    // single one are dropped before a handler can change its state.
    if (kitChannel != &ch.avrcpChannel) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Could not find media channel!");
        return;
    }
    switch (parms->event) {
    case AVRCP_EVENT_CONNECT:
        handleConnect(kitChannel, *parms);
        break;
    case AVRCP_EVENT_CONNECT_IND:
        handleConnectInd(kitChannel, *parms);
        break;
    case AVRCP_EVENT_DISCONNECT:
        handleDisconnect(*parms);
        break;
    case AVRCP_EVENT_CMD_TIMEOUT:
    case AVRCP_EVENT_REJECT:
        handleCmdTimeoutAndReject(*parms);
        break;
    case AVRCP_EVENT_PANEL_IND:
        popVolume(kitChannel, parms->p.panelInd.operation);
        break;
    case AVRCP_EVENT_PANEL_CNF:
        handlePanelCnf(*parms);
        break;
    case AVRCP_EVENT_ADV_INFO:
        handleAdvInfo(*parms);
        break;
    case AVRCP_EVENT_ADV_NOTIFY:
    case AVRCP_EVENT_ADV_RESPONSE:
    case AVRCP_EVENT_ADV_CMD_TIMEOUT:
    case AVRCP_EVENT_ADV_TX_DONE:
        handleMetaEvent(*parms);
        break;
    case AVRCP_EVENT_COVER_ART_CONNECT:
    case AVRCP_EVENT_COVER_ART_DISCONNECT:
    case AVRCP_EVENT_COVER_ART_TP_DISCONNECT:
    case AVRCP_EVENT_COVER_ART_PROPERTIES_DATA:
    case AVRCP_EVENT_COVER_ART_IMAGE_DATA:
    case AVRCP_EVENT_COVER_ART_PULL_IMAGE_DONE:
    case AVRCP_EVENT_COVER_ART_PULL_THUMBNAIL_DONE:
    case AVRCP_EVENT_COVER_ART_GET_PROPERTIES_DONE:
    case AVRCP_EVENT_COVER_ART_ABORT_DONE:
    case AVRCP_EVENT_COVER_ART_AUTH_REQ:
        artCallback(kitChannel, *parms);
        break;
    default:
        // Events without a case above are passed on to the browsing code, so a new control event
        // needs its own case here or it ends up there.
        browseCallback(kitChannel, *parms);
        break;
    }
}

// The pass-through groups of the media control: 0 basic keys and the AVRCP connect, 1 rewind and
// fast forward held and released, 2 volume, 3 group navigation; the player's settings, media
// information and play status from group 4 on.
BtStatus mediaControlAvrcp(const QJMEDIA_MediaControl_t& control, uint16_t internal)
{
    Channel& ch = channel();
    if (control.function >= QJMEDIA_CONTROL_EQUALIZER && control.function <= QJMEDIA_CONTROL_PLAY_STATUS) {
        return mediaControlMeta(control, internal);
    }
    static const uint32_t kGroups[][6] = {
        {32, 33, 34, 35, 36, 43}, {37, 38, 39, 40}, {41, 42}, {48, 49},
    };
    if (control.function >= sizeof kGroups / sizeof kGroups[0]) {
        return BT_STATUS_NOT_SUPPORTED;
    }
    bool inGroup = false;
    // Rows with fewer than six ids are filled up with zeros. The test for a non-zero id keeps a
    // control value of 0 from matching that filling.
    for (uint32_t id : kGroups[control.function]) {
        inGroup = inGroup || (id != 0 && id == control.value);
    }
    if (!inGroup) {
        return BT_STATUS_NOT_SUPPORTED;
    }
    switch (control.value) {
    case QJMEDIA_FID_PLAY:
    case QJMEDIA_FID_PAUSE:
        // Play and pause go through the worker, because handlePlayPause has to store with each
        // request whether it was internal. The real outcome follows later as a function
        // completion.
        post(control.value == QJMEDIA_FID_PLAY ? kPlay : kPause, control.value, &internal);
        return BT_STATUS_PENDING;
    case QJMEDIA_FID_AVRCP_CONNECT:
        post(kCtrlConnect, QJMEDIA_FID_NONE, nullptr);
        return BT_STATUS_PENDING;
    default:
        break;
    }
    // Cannot be null here: the group check admits only listed ids, and 43, the one without an
    // entry in kKeys, has returned above. An id added to kGroups needs an entry in kKeys or a case
    // in the switch.
    const Key* key = keyOf(control.value);
    StackGuard guard;
    const BtStatus status = AVRCP_SetPanelKey(&ch.avrcpChannel, key->operation, key->press);
    // Set while the stack lock is still held. The confirmation arrives in the kit's context under
    // the same lock, so it cannot overtake the flag and be ignored as a repeat.
    if (status == BT_STATUS_PENDING && control.function == 1) {
        if (key->press != FALSE) {
            ch.fastPressRequested = 1;
        } else {
            ch.fastReleaseRequested = 1;
        }
    }
    return status;
}

void handleCtrlConnect()
{
    StackGuard guard;
    Channel& ch = channel();
    // The conditions are checked again on the worker, since they may have changed after the signal
    // was posted. A service with A2DP opens the control connection only alongside an A2DP
    // connection; one without it may do so alone.
    if (ch.settings.avrcpEnabled != 0 && ch.ctrlState != kCtrlIncoming && ch.ctrlState != kCtrlConnected &&
        ch.disconnectRequested == 0 && (ch.settings.a2dpEnabled == 0 || ch.a2dpState != QJMEDIA_A2DP_NONE)) {
        ch.avrcpConnectState = ch.avrcpConnectState == kConnectFirst ? kConnectRetry : kConnectFirst;
        const BtStatus status = AVRCP_ConnectEx(&ch.avrcpChannel, ch.remoteAddr, 1);
        if (status == BT_STATUS_PENDING) {
            ch.ctrlState = kCtrlConnecting;
            MEDIA_LOG(QJLOG_LEVEL_INFO, "AVRCP Connecting %u", static_cast<unsigned>(status));
        } else {
            // An attempt that the kit refuses outright brings no disconnect event, so the sequence
            // ends here without a retry.
            ch.avrcpConnectState = kConnectNone;
            MEDIA_LOG(QJLOG_LEVEL_WARNING, "AVRCP_Connect returned %u", static_cast<unsigned>(status));
        }
        return;
    }
    MEDIA_LOG(QJLOG_LEVEL_INFO, "AVRCP connect not needed in worker");
    ch.avrcpConnectState = kConnectNone;
}

void handleCtrlDisconnect()
{
    StackGuard guard;
    Channel& ch = channel();
    if (ch.ctrlState != kCtrlConnecting && ch.ctrlState != kCtrlConnected) {
        return;
    }
    const BtStatus status = AVRCP_Disconnect(&ch.avrcpChannel);
    if (status == BT_STATUS_PENDING) {
        return;
    }
    if (status != BT_STATUS_NO_CONNECTION) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "AVRCP_Disconnect CT returned %u", static_cast<unsigned>(status));
    }
    // The channel's id travels as the pointer's value, so nothing has to be allocated or freed.
    // The callback compares it with the current id and tries again only if the control connection
    // is still up.
    queueModuleJob(kDiscRetryMs, avrcpDiscTimerCallback,
                          reinterpret_cast<void*>(static_cast<uintptr_t>(ch.update.id.id)));
}

void handlePlayPause(const Signal& s)
{
    uint16_t internal = 0;
    std::memcpy(&internal, s.eventData, sizeof internal);
    BtStatus status = BT_STATUS_SUCCESS;
    {
        StackGuard guard;
        status = AVRCP_SetPanelKey(&channel().avrcpChannel, s.code == kPlay ? AVRCP_POP_PLAY : AVRCP_POP_PAUSE, FALSE);
        // The entry is added under the same lock as the key was sent. Otherwise the confirmation
        // could look for it before it exists, and an internal key would be reported to the
        // application.
        if (status == BT_STATUS_PENDING) {
            addPending(s.fid, internal);
            return;
        }
    }
    if (internal == 0) {
        functionComplete(s.fid, QJUTILS_ConvertBlueSdkStatus(status));
    }
}

void stopCheckConnectStatesTimer()
{
    Channel& ch = channel();
    if (ch.checkConnectStatesJob == nullptr) {
        MEDIA_LOG(QJLOG_LEVEL_DEBUG, "Check-avrcp-only timer id was not set");
        return;
    }
    // If the cancel fails, the handle is kept, so that a later call can try again.
    if (QJJOBQ_CancelJob(ch.checkConnectStatesJob, FALSE) != 0) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Could not cancel check-avrcp-only timer!");
        return;
    }
    ch.checkConnectStatesJob = nullptr;
}

Boolean avrcpDiscTimerCallback(void* param)
{
    StackGuard guard;
    Channel& ch = channel();
    // A job left over from another channel id, or one that runs after the connection has ended,
    // does nothing.
    if (static_cast<uint8_t>(reinterpret_cast<uintptr_t>(param)) == ch.update.id.id && ch.ctrlState == kCtrlConnected) {
        ++ch.avrcpDiscRetries;
        post(kCtrlDisconnect, QJMEDIA_FID_NONE, nullptr);
    }
    return FALSE;
}

Boolean avrcpTimerCallback(void* param)
{
    StackGuard guard;
    Channel& ch = channel();
    if (static_cast<uint8_t>(reinterpret_cast<uintptr_t>(param)) != ch.update.id.id) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Could not find media channel");
        return FALSE;
    }
    // The job is running now, so its handle is no longer of use; generateServiceDisconnected must
    // not try to cancel it.
    ch.avrcpConnectJob = nullptr;
    if (ch.a2dpState == QJMEDIA_A2DP_NONE) {
        return FALSE;
    }
    if (ch.ctrlState == kCtrlConnected) {
        MEDIA_LOG(QJLOG_LEVEL_INFO, "AVRCP connect not needed from timer");
        return FALSE;
    }
    MEDIA_LOG(QJLOG_LEVEL_INFO, "AVRCP connect done from timer");
    post(kCtrlConnect, QJMEDIA_FID_NONE, nullptr);
    return FALSE;
}

} // namespace quenta::media
