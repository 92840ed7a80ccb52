// The A2DP sink side of the media service: the kit's stream events for the registered endpoints,
// handled in the kit's callback context. It answers the phone's open, reconfiguration, start and
// content-protection requests, lets the audio path choose the configuration of a local open,
// feeds the received media packets to the audio path, keeps the list of devices with AVDTP
// signalling, and reports the stream to the application and to the hardware layer.

#include "quenta/media/qjmedia_internal.h"

#include <quenta/qjhwal.h>
#include <quenta/qjutils.h>

#include "quenta/base/qjcheck.h"

#include <algorithm>
#include <cstring>

namespace quenta::media {
namespace {

// Turns stream events into changes of the shared Channel, answers to the phone and reports to the
// layers above and below. a2dpCallback filters an event by endpoint, active stream and state, then
// dispatch picks its handler. A remote open arrives as an open indication; a local one passes
// through codec info and the config indication. Both end in handleStreamOpen, which sets the
// connectedEndPoint that start, data, suspend and idle work on until handleClosed lets it go.
// Since a2dpState, remoteAddr, haltState and the connect flags are read by one handler and reset
// by another, the order of steps inside a handler matters.
constexpr uint8_t kErrInvalidCodecType = 0xE2;
constexpr uint8_t kErrInvalidSamplingFreq = 0xC3;
constexpr uint8_t kErrInvalidChannelMode = 0xC5;
constexpr uint8_t kErrInvalidBlockLength = 0xDD;
constexpr uint8_t kErrInvalidSubbands = 0xC7;
constexpr uint8_t kErrInvalidAllocation = 0xC9;
// A Play call of at least kStallMs counts as a stall; one of at least kLongStallMs is logged
// whatever the count says.
constexpr uint16_t kStallMs = 3;
constexpr uint16_t kLongStallMs = 31;

// The table is indexed by the event value itself, so its order must follow the kit's numbering: 12
// yields the suspended event. It covers 0 to 17; the two AVDTP signalling events lie outside it
// and are compared one by one.
const char* eventName(uint8_t event)
{
    static const char* const names[] = {
        "Not specified", "A2VDP_EVENT_STREAM_OPEN_IND", "A2VDP_EVENT_STREAM_OPEN", "A2VDP_EVENT_CODEC_INFO",
        "A2VDP_EVENT_CP_INFO", "A2VDP_EVENT_DELAY_REPORTING_INFO", "A2VDP_EVENT_GET_CONFIG_IND",
        "A2VDP_EVENT_GET_CAP_CNF", "A2VDP_EVENT_STREAM_CLOSED", "A2VDP_EVENT_STREAM_IDLE",
        "A2VDP_EVENT_STREAM_START_IND", "A2VDP_EVENT_STREAM_STARTED", "A2VDP_EVENT_STREAM_SUSPENDED",
        "A2VDP_EVENT_STREAM_RECONFIG_IND", "A2VDP_EVENT_STREAM_RECONFIG_CNF", "A2VDP_EVENT_STREAM_SECURITY_IND",
        "A2VDP_EVENT_STREAM_SECURITY_CNF", "A2VDP_EVENT_STREAM_ABORTED"};
    if (event < sizeof names / sizeof names[0]) {
        return names[event];
    }
    if (event == A2VDP_EVENT_AVDTP_CONNECT) {
        return "A2VDP_EVENT_AVDTP_CONNECT";
    }
    return event == A2VDP_EVENT_AVDTP_DISCONNECT ? "A2VDP_EVENT_AVDTP_DISCONNECT" : "Not specified";
}

// Finds the endpoint by comparing the address of its embedded stream, so no back pointer from
// stream to endpoint is needed. An endpoint that is no longer registered counts as unknown, and a
// null stream matches nothing. Callers must handle nullptr.
Endpoint* endpointOf(const A2dpStream* stream)
{
    Channel& ch = channel();
    for (uint8_t i = 0; i < ch.numEndPoints; ++i) {
        if (ch.endPoints[i] != nullptr && &ch.endPoints[i]->stream == stream && ch.endPoints[i]->registered != 0) {
            return ch.endPoints[i];
        }
    }
    return nullptr;
}

// The id is the codec type of the local endpoint, not of the negotiated configuration; 0 stands in
// when there is no endpoint, so updates can be sent without a check first.
uint32_t codecIdOf(const Endpoint* ep)
{
    return ep != nullptr ? ep->localCodec.codecType : 0;
}

// The caller masks one field out of the byte, and the list holds that field's single-bit values.
// Comparing for equality refuses both an empty field and one with several bits: 0x30 is neither
// 0x20 nor 0x10.
bool exactlyOneOf(uint8_t bits, std::initializer_list<uint8_t> allowed)
{
    return std::find(allowed.begin(), allowed.end(), bits) != allowed.end();
}

void logConnections()
{
    Channel& ch = channel();
    if (ch.avdtpConns.empty()) {
        MEDIA_LOG(QJLOG_LEVEL_DEBUG, "- No active AVDTP connections");
        return;
    }
    int n = 1;
    for (const auto& a : ch.avdtpConns) {
        MEDIA_LOG(QJLOG_LEVEL_DEBUG, "- Active AVDTP connection #%d: [%02x:%02x:%02x:%02x:%02x:%02x]", n++, a[5], a[4],
                  a[3], a[2], a[1], a[0]);
    }
}

// Compares all seven bytes, so a caller must give the last byte a defined value even when only six
// come from the device. A duplicate leaves the list unchanged and answers false, which lets both
// the signalling connect and the stream open add the same phone.
bool addConnection(const uint8_t* address)
{
    Channel& ch = channel();
    std::array<uint8_t, 7> a{};
    std::memcpy(a.data(), address, 7);
    if (std::find(ch.avdtpConns.begin(), ch.avdtpConns.end(), a) != ch.avdtpConns.end()) {
        MEDIA_LOG(QJLOG_LEVEL_INFO, "There is already an entry with this bdadress in the active avdtp conn list");
        return false;
    }
    ch.avdtpConns.push_back(a);
    return true;
}

// The false answer matters: handleAvdtpDisconnect takes it as a sign that this connection was
// never listed. The seven bytes must be built the same way as for addConnection, or the entry is
// not found.
bool removeConnection(const uint8_t* address)
{
    Channel& ch = channel();
    std::array<uint8_t, 7> a{};
    std::memcpy(a.data(), address, 7);
    auto it = std::find(ch.avdtpConns.begin(), ch.avdtpConns.end(), a);
    if (it == ch.avdtpConns.end()) {
        MEDIA_LOG(QJLOG_LEVEL_INFO, "Could not find AVDTP connection in list");
        return false;
    }
    ch.avdtpConns.erase(it);
    return true;
}

void clearIncomingAllowed()
{
    Channel& ch = channel();
    MEDIA_LOG(QJLOG_LEVEL_DEBUG, " incomingAllowedA2dpConnect was %s, it is now set to FALSE ",
              ch.incomingAllowedA2dpConnect != 0 ? "TRUE" : "FALSE");
    ch.incomingAllowedA2dpConnect = 0;
}

// Takes the address from ch.remoteAddr, so a caller that learned it from the event must store it
// there first. Afterwards the stored address is null and the connect and disconnect flags are
// cleared, so anything derived from them, such as the fid, has to be worked out before the call.
void generateServiceDisconnected(uint32_t fid, const A2dpCallbackParms& parms)
{
    Channel& ch = channel();
    QJMEDIA_DisconnectInfo info{};
    info.id = ch.update.id;
    const uint16_t reason = parms.status;
    info.status = QJUTILS_ConvertL2CapStatus(reason);
    info.hciError = parms.discReason;
    info.reason = reason;
    // These cases override the converted status. For example, reason 0x26 becomes "not supported"
    // only together with the sink-busy error; with another error it keeps the converted status and
    // discReason. The raw reason is passed on unchanged in either case.
    if (reason == 0x44 || (reason == 0x26 && parms.error == A2DP_ERR_SINK_BUSY)) {
        info.status = QJSTATUS_NOT_SUPPORTED;
        info.hciError = 0;
    } else if (reason == 3 || reason == 0x19) {
        info.status = QJSTATUS_NO_CONNECTION;
        info.hciError = parms.errCode;
    }
    std::memcpy(info.address, ch.remoteAddr, 7);
    setNullAddress(ch.remoteAddr);
    ch.localConnect = 0;
    ch.disconnectRequested = 0;
    ch.connInfo.initiator = 0;
    ch.connInfo.serviceClass = 0;
    ch.connInfo.remoteControlClass = 0;
    ch.connInfo.last = 0;
    sendEvent(QUENTA_EVENT_SERVICE_DISCONNECTED, fid, &info, sizeof info);
}

// Needs connectedEndPoint and its remote device still in place, so handleClosed calls it before it
// clears the endpoint. Without them the hardware layer gets no close event.
void reportAudioClose()
{
    Channel& ch = channel();
    if (ch.connectedEndPoint != nullptr && ch.connectedEndPoint->stream.remDev != nullptr) {
        QJHWAL_A2dpClosed();
    } else {
        MEDIA_LOG(QJLOG_LEVEL_INFO, "Not sending a2dp close event to radio layer because remote device is missing");
    }
}

// Decodes the four SBC element bytes of the configured codec into the plain numbers the hardware
// layer expects. Nothing is reported for another codec, another length or a missing endpoint.
void reportAudioOpen()
{
    Channel& ch = channel();
    if (ch.connectedEndPoint == nullptr) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "No connected endpoint");
        return;
    }
    A2dpStream* stream = &ch.connectedEndPoint->stream;
    const AvdtpCodec* codec = A2VDP_GetConfiguredCodec(stream);
    if (codec == nullptr || codec->codecType != AVDTP_CODEC_TYPE_SBC || codec->elemLen != 4) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Invalid codec information");
        return;
    }
    const uint8_t* e = codec->elements;
    // Gives the position of the bit in the list, highest bit first, and 0 when the bits match no
    // entry.
    auto index = [](uint8_t bits, std::initializer_list<uint8_t> order) {
        uint32_t i = 0;
        for (uint8_t b : order) {
            if (bits == b) {
                return i;
            }
            ++i;
        }
        return 0u;
    };
    sbcConfig cfg{};
    cfg.cid = A2DP_GetLocalL2capChannelId(stream);
    // Worked example with e[0] = 0x21 and e[1] = 0x15: 0x20 is at position 2 and 0x1 at position
    // 3, so samplingFrequency is 2 and channelMode 3. Block bit 0x10 is at position 3, giving 4 *
    // (3 + 1) = 16; subband bit 0x04 gives 8, and allocation bit 0x01 gives 0.
    cfg.samplingFrequency = index(e[0] & 0xF0, {0x80, 0x40, 0x20, 0x10});
    cfg.channelMode = index(e[0] & 0x0F, {0x8, 0x4, 0x2, 0x1});
    cfg.blockLength = 4 * (index(e[1] & 0xF0, {0x80, 0x40, 0x20, 0x10}) + 1);
    cfg.subbands = (e[1] & 0x0C) == 0x08 ? 4 : 8;
    cfg.allocationMethod = (e[1] & 0x03) == 0x01 ? 0 : 1;
    cfg.minBitpool = e[2];
    cfg.maxBitpool = e[3];
    cfg.hint = 0;
    QJHWAL_A2dpOpened(&cfg);
}

// Stops the audio path of a stream that stops streaming, unless a mute stopped it already.
void stopAudio(bool report)
{
    Channel& ch = channel();
    // Both mute flags must be clear. If either is set, the STOPPED update is skipped here too,
    // even with report set, so callers that need it in every case pass false and send it
    // themselves.
    if (ch.muted == 0 && ch.internalMuted == 0) {
        if (ch.connectedEndPoint != nullptr) {
            QJAVAAL_Stop(ch.connectedEndPoint->aal);
        }
        MEDIA_LOG(QJLOG_LEVEL_INFO, "A2DP Audio Stopped");
        if (report) {
            sendUpdate(QJMEDIA_UPDATE_A2DP_STREAM, QJMEDIA_A2DP_STREAM_STOPPED, codecIdOf(ch.connectedEndPoint),
                       QJMEDIA_FID_NONE);
        }
    } else {
        MEDIA_LOG(QJLOG_LEVEL_INFO, "A2DP Audio not stopped, since it already is muted");
    }
}

void handleAvdtpConnect(const A2dpCallbackParms& parms)
{
    Channel& ch = channel();
    // The signalling channel's device is preferred; the event's own remDev is used only when the
    // event has no channel.
    const BtRemoteDevice* dev = parms.channel != nullptr ? parms.channel->remDev : parms.remDev;
    if (dev == nullptr) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, " A2DP_EVENT_AVDTP_CONNECT remote device handle is NULL ");
        return;
    }
    uint8_t address[7];
    // The kit's address has six bytes while the list compares seven, so the buffer is filled
    // before the copy to give the last byte a fixed value.
    setNullAddress(address);
    std::memcpy(address, dev->bdAddr.addr, 6);
    if (isNullAddress(address)) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, " A2DP_EVENT_AVDTP_CONNECT missing remote bdaddress ");
        return;
    }
    addConnection(address);
    // Marks a signalling link that was not set up for a local connect. If it goes down before a
    // stream opens, handleAvdtpDisconnect uses the mark to report the disconnect, which no stream
    // close would do.
    if (ch.localConnect == 0) {
        ch.remoteAvdtpConnect = 1;
    }
    logConnections();
}

void handleAvdtpDisconnect(A2dpStream* stream, const A2dpCallbackParms& parms)
{
    Channel& ch = channel();
    // With signalling gone, a halt or restore in progress has no stream left to finish on, so it
    // is dropped before anything else.
    ch.haltState = kHaltNone;
    clearIncomingAllowed();
    uint8_t address[7];
    setNullAddress(address);
    const BtRemoteDevice* dev = parms.channel != nullptr ? parms.channel->remDev : parms.remDev;
    if (dev == nullptr) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "A2DP_EVENT_AVDTP_DISCONNECT remDev is NULL");
    } else {
        std::memcpy(address, dev->bdAddr.addr, 6);
    }
    // The mark is cleared before the report, so a repeated disconnect event does not report again
    // through this branch. handleStreamOpen clears it as well for a remote open, because from then
    // on handleClosed does the reporting.
    if (ch.remoteAvdtpConnect != 0) {
        ch.remoteAvdtpConnect = 0;
        if (ch.ctrlState != 2 && ch.ctrlState != 3 && ch.a2dpState == QJMEDIA_A2DP_NONE) {
            // The address must be stored first, since generateServiceDisconnected reads it from
            // the channel and then nulls it.
            std::memcpy(ch.remoteAddr, address, 7);
            MEDIA_LOG(QJLOG_LEVEL_INFO, "Generate service disconnected");
            generateServiceDisconnected(QJMEDIA_FID_NONE, parms);
        }
    }
    if (isNullAddress(address)) {
        // Reached with a report only when the address was not listed and the list is empty.
        // removeConnection stands first so that a listed entry is erased whatever the other
        // conditions say. Requiring the stream of the first endpoint keeps the same event on
        // another endpoint from adding a report.
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "A2DP_EVENT_AVDTP_DISCONNECT missing remoteBdAddr");
    } else if (!removeConnection(address) && ch.numEndPoints > 0 && ch.avdtpConns.empty() &&
               ch.endPoints[0]->registered != 0 && &ch.endPoints[0]->stream == stream && ch.localConnect == 0) {
        if (ch.a2dpState == QJMEDIA_A2DP_NONE && ch.ctrlState != 2 && ch.ctrlState != 3) {
            std::memcpy(ch.remoteAddr, address, 7);
            MEDIA_LOG(QJLOG_LEVEL_INFO, "Generate service disconnected");
            generateServiceDisconnected(QJMEDIA_FID_NONE, parms);
        } else {
            MEDIA_LOG(QJLOG_LEVEL_INFO, "Still connected %u %u", static_cast<unsigned>(ch.a2dpState),
                      static_cast<unsigned>(ch.ctrlState));
        }
    }
    logConnections();
}

// Decides on an open request from the phone. It refuses a second phone while the sink is in use,
// then checks the offered configuration, then lets the audio path try it, and answers with the
// resulting error code, 0 meaning accepted. Channel state changes only after an accepted answer,
// so a refusal leaves a running connection untouched.
void handleOpenInd(A2dpStream* stream, const A2dpCallbackParms& parms)
{
    Channel& ch = channel();
    MEDIA_LOG(QJLOG_LEVEL_INFO, "Open request received");
    Endpoint* ep = endpointOf(stream);
    const AvdtpCodec* offered = parms.p.codec;
    if (!QJ_CHECK(kModule, ep != nullptr && parms.remDev != nullptr, "endpoint and remote device") ||
        offered == nullptr || offered->elements == nullptr) {
        return;
    }
    uint8_t address[7];
    remoteAddressOf(parms.remDev, address);
    // A request from the stored phone goes on even while the channel is in use, because only a
    // different address is refused. Six bytes are compared, which leaves out the last byte of the
    // stored form.
    const bool busy = ch.a2dpState != QJMEDIA_A2DP_NONE || ch.ctrlState == 3 || ch.localConnect != 0;
    if (busy && std::memcmp(address, ch.remoteAddr, 6) != 0) {
        MEDIA_LOG(QJLOG_LEVEL_INFO, "Rejecting A2DP connection attmept");
        const BtStatus status = A2VdpOpenStreamRsp(stream, A2DP_ERR_SINK_BUSY, AVDTP_SRV_CAT_MEDIA_CODEC, nullptr);
        MEDIA_LOG(QJLOG_LEVEL_INFO, "A2DP_OpenStreamRsp returned %d", status);
        return;
    }
    uint8_t error = 0;
    if (offered->elemLen > kElementBuffer) {
        // Longer than any element buffer of the endpoint: no codec the sink knows.
        error = kErrInvalidCodecType;
    } else if (offered->codecType == AVDTP_CODEC_TYPE_SBC) {
        error = checkSbcConfiguration(offered);
    }
    if (error != 0) {
        MEDIA_LOG(QJLOG_LEVEL_INFO, "Rejecting A2DP connection attmept, error: %d", error);
        A2VdpOpenStreamRsp(stream, error, AVDTP_SRV_CAT_MEDIA_CODEC, nullptr);
        return;
    }
    // The audio path gets a zero-filled copy, so the kit's buffer is not handed out and bytes
    // beyond elemLen are defined. The length test above guarantees that the copy fits. The null
    // output argument fits a configuration the phone has already chosen, unlike in
    // handleGetConfigInd.
    uint8_t elements[kElementBuffer] = {};
    std::memcpy(elements, offered->elements, offered->elemLen);
    error = QJAVAAL_Configure(ep->aal, elements, ep->localCodec.codecType, nullptr);
    const BtStatus status = A2VdpOpenStreamRspWithDelay(stream, error, AVDTP_SRV_CAT_MEDIA_CODEC, ch.settings.sinkDelay);
    MEDIA_LOG(QJLOG_LEVEL_INFO, "A2DP_OpenStreamRsp returned %d", status);
    // The kit finishes the answer later, so a pending status is the success case. Only then is the
    // phone remembered and the state moved to OPENING; a repeat with error 0xC3, for instance,
    // stores nothing.
    if (status == BT_STATUS_PENDING && error == 0) {
        std::memcpy(ch.remoteAddr, address, 7);
        ch.incomingAllowedA2dpConnect = 1;
        ch.a2dpState = QJMEDIA_A2DP_OPENING;
    }
    MEDIA_LOG(QJLOG_LEVEL_INFO, " incomingAllowedA2dpConnect is now %s ",
              ch.incomingAllowedA2dpConnect != 0 ? "TRUE" : "FALSE");
}

// First half of a local open: keeps the phone's capabilities until handleGetConfigInd chooses from
// them.
void handleCodecInfo(A2dpStream* stream, const A2dpCallbackParms& parms)
{
    Endpoint* ep = endpointOf(stream);
    const AvdtpCodec* offered = parms.p.codec;
    if (!QJ_CHECK(kModule, ep != nullptr, "endpoint != NULL") || offered == nullptr || offered->elements == nullptr) {
        return;
    }
    MEDIA_LOG(QJLOG_LEVEL_INFO, "Remote codec information, codec type %d", offered->codecType);
    // An offer longer than the buffer keeps what fits; its configuration is then refused.
    const uint8_t length = std::min<uint8_t>(offered->elemLen, kElementBuffer);
    std::memcpy(ep->remoteElements, offered->elements, length);
    // The full offered length is kept although fewer bytes may have been copied;
    // handleGetConfigInd recognises a truncated offer by it. The element pointer refers to the
    // endpoint's own copy, so it does not depend on the event's buffer.
    ep->remoteCodec = {offered->codecType, offered->elemLen, ep->remoteElements};
}

// Second half of a local open: the audio path picks a configuration from the stored capabilities
// and writes it to cfgElements. It relies on handleCodecInfo having filled remoteElements and
// remoteCodec before.
void handleGetConfigInd(A2dpStream* stream)
{
    Channel& ch = channel();
    Endpoint* ep = endpointOf(stream);
    if (!QJ_CHECK(kModule, ep != nullptr, "endpoint != NULL")) {
        return;
    }
    MEDIA_LOG(QJLOG_LEVEL_INFO, "Get Config Ind");
    // Starts out refused, so an offer that was too long for the buffer takes the same closing path
    // as one the audio path turns down.
    uint8_t result = kErrInvalidCodecType;
    if (ep->remoteCodec.elemLen <= kElementBuffer) {
        result = QJAVAAL_Configure(ep->aal, ep->remoteElements, ep->localCodec.codecType, ep->cfgElements);
    }
    if (result == 0) {
        // cfgCodec and its bytes live in the endpoint rather than on the stack, so the pointer
        // given to the kit stays valid after this handler returns.
        ep->cfgCodec = {ep->remoteCodec.codecType, ep->remoteCodec.elemLen, ep->cfgElements};
        const BtStatus status = A2VdpSetStreamConfigWithDelay(stream, &ep->cfgCodec, nullptr, ch.settings.sinkDelay);
        MEDIA_LOG(QJLOG_LEVEL_INFO, "A2DP_SetStreamConfig %d", status);
    } else {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "No matching stream config");
        const BtStatus status = A2VdpCloseStream(stream, TRUE);
        MEDIA_LOG(QJLOG_LEVEL_INFO, "Close stream %d", status);
    }
}

// Common end of local and remote opens, also used when an idle stream is opened again. The
// connection events go out only from the NONE and OPENING states; a reopen from IDLE just updates
// the state and tells the hardware layer.
void handleStreamOpen(A2dpStream* stream, const A2dpCallbackParms& parms)
{
    Channel& ch = channel();
    MEDIA_LOG(QJLOG_LEVEL_INFO, "Stream Open");
    if (!QJ_CHECK(kModule, parms.remDev != nullptr, "remote device != NULL")) {
        return;
    }
    remoteAddressOf(parms.remDev, ch.remoteAddr);
    addConnection(ch.remoteAddr);
    // Read before localConnect is cleared below. The fid, the connection info and the AVRCP delay
    // all depend on who started the connection.
    const bool local = ch.localConnect != 0;
    const uint32_t fid = local ? QJMEDIA_FID_CONNECT : QJMEDIA_FID_NONE;
    if (!local) {
        ch.remoteAvdtpConnect = 0;
    }
    ch.localConnect = 0;
    fillConnInfo(ch.remoteAddr, local);
    clearIncomingAllowed();
    if (ch.connectedEndPoint != nullptr) {
        MEDIA_LOG(QJLOG_LEVEL_INFO, "Active end point already set, OK if reopen idle stream");
    }
    // A stream that maps to no registered endpoint falls back on the endpoint already set; only
    // when there is none either does the open stop here.
    if (Endpoint* ep = endpointOf(stream)) {
        ch.connectedEndPoint = ep;
    } else if (!QJ_CHECK(kModule, ch.connectedEndPoint != nullptr, "connectedEndPoint != NULL")) {
        return;
    }
    if (ch.a2dpState == QJMEDIA_A2DP_NONE || ch.a2dpState == QJMEDIA_A2DP_OPENING) {
        // With ctrlState at 3 the service-connected event and the mute reset are skipped, while
        // the A2DP connection update below is still sent.
        if (ch.ctrlState != 3) {
            ch.muted = 0;
            ch.internalMuted = 0;
            QJMEDIA_ServiceConnected connected{};
            connected.id = ch.update.id;
            std::memcpy(connected.address, ch.remoteAddr, 7);
            sendEvent(QUENTA_EVENT_SERVICE_CONNECTED, fid, &connected, sizeof connected);
        }
        // Remembered so that handleClosed sends the matching DISCONNECTED update once, and only
        // for an open that was reported.
        ch.a2dpOpenReported = 1;
        sendUpdate(QJMEDIA_UPDATE_A2DP_CONNECTION, QJMEDIA_A2DP_CONNECTED, codecIdOf(ch.connectedEndPoint),
                   QJMEDIA_FID_NONE);
        // The phone that opened the stream gets time to connect AVRCP itself.
        if (ch.settings.avrcpEnabled != 0 && ch.avrcpConnectJob == nullptr && ch.avrcpConnectState == 0) {
            ch.avrcpConnectState = 1;
            MEDIA_LOG(QJLOG_LEVEL_INFO, "Adding timer to check avrcpConnectState %d",
                      static_cast<int>(ch.avrcpConnectState));
            ch.avrcpConnectJob =
                queueModuleJob(fid == QJMEDIA_FID_CONNECT ? kAvrcpConnectLocalMs : kAvrcpConnectRemoteMs,
                                      avrcpTimerCallback, reinterpret_cast<void*>(static_cast<uintptr_t>(ch.update.id.id)));
        }
    }
    ch.a2dpState = QJMEDIA_A2DP_OPEN;
    reportAudioOpen();
}

// The application is told that the stream stopped before the phone gets its answer, since the
// audio path may be configured anew in between.
void handleReconfigInd(A2dpStream* stream, const A2dpCallbackParms& parms)
{
    Channel& ch = channel();
    Endpoint* ep = endpointOf(stream);
    const AvdtpCodec* offered = parms.p.codec;
    if (!QJ_CHECK(kModule, ep != nullptr, "endpoint != NULL") || offered == nullptr || offered->elements == nullptr) {
        return;
    }
    MEDIA_LOG(QJLOG_LEVEL_INFO, "Stream Reconfig Ind");
    ch.a2dpState = QJMEDIA_A2DP_RECONFIGURING;
    sendUpdate(QJMEDIA_UPDATE_A2DP_STREAM, QJMEDIA_A2DP_STREAM_STOPPED, codecIdOf(ep), QJMEDIA_FID_NONE);
    uint8_t error = 0;
    if (offered->elemLen > kElementBuffer) {
        error = kErrInvalidCodecType;
    } else if (offered->codecType == AVDTP_CODEC_TYPE_SBC) {
        error = checkSbcConfiguration(offered);
        if (error == 0) {
            // Same zero-filled private copy as in handleOpenInd; checkSbcConfiguration has already
            // made sure that exactly four bytes are copied.
            uint8_t elements[kElementBuffer] = {};
            std::memcpy(elements, offered->elements, offered->elemLen);
            error = QJAVAAL_Configure(ep->aal, elements, AVDTP_CODEC_TYPE_SBC, nullptr);
        }
    }
    const BtStatus status = A2DP_ReconfigStreamRsp(stream, error, AVDTP_SRV_CAT_MEDIA_CODEC);
    MEDIA_LOG(QJLOG_LEVEL_INFO, "A2DP_ReconfigStreamRsp %d", status);
}

void handleStartInd(const A2dpCallbackParms& parms)
{
    Channel& ch = channel();
    MEDIA_LOG(QJLOG_LEVEL_INFO, "Stream Start Indication");
    MEDIA_LOG(QJLOG_LEVEL_INFO, "Accepting stream");
    if (ch.connectedEndPoint != nullptr) {
        const BtStatus status = A2VDP_StartStreamRsp(&ch.connectedEndPoint->stream, 0);
        MEDIA_LOG(QJLOG_LEVEL_INFO, "A2DP_StartStreamRsp returned %d", status);
    }
    if (parms.error != 0) {
        queueTimerJob(kTimerIdle, 50);
    }
}

// Only a start without error reaches STREAMING, the one state in which handleDataInd plays
// packets. After a failed start the state stays as it was and a kTimerIdle job is queued.
void handleStarted(const A2dpCallbackParms& parms)
{
    Channel& ch = channel();
    if (parms.error != 0) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Stream Start Failed AVError %d BTStatus %d", parms.error, parms.status);
        queueTimerJob(kTimerIdle, 50);
        return;
    }
    MEDIA_LOG(QJLOG_LEVEL_INFO, "Stream Started");
    ch.a2dpState = QJMEDIA_A2DP_STREAMING;
    sendUpdate(QJMEDIA_UPDATE_A2DP_STREAM, QJMEDIA_A2DP_STREAM_STARTED, codecIdOf(ch.connectedEndPoint),
               QJMEDIA_FID_NONE);
    reportAudioStreaming(true);
    MEDIA_LOG(QJLOG_LEVEL_INFO, "Start routing A2DP audio");
    // A muted stream still counts as streaming for the application and the hardware layer; only
    // the audio path stays off. The test has to be here because startAudio does not look at the
    // mute flags.
    if (ch.muted != 0 || ch.internalMuted != 0) {
        MEDIA_LOG(QJLOG_LEVEL_INFO, "A2DP Stream started, but is muted");
    } else {
        startAudio();
        MEDIA_LOG(QJLOG_LEVEL_INFO, "A2DP Stream Playing");
    }
    if (postSignal(kThrowVolumeFromRemote, QJMEDIA_FID_NONE, nullptr) != QJSTATUS_OK) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "qjmedia_PostIESignalOnQ failed");
    }
}

void handleDataInd(const A2dpCallbackParms& parms)
{
    Channel& ch = channel();
    if (parms.error != 0) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Stream Data Receive Failed AVError %d BTStatus %d", parms.error, parms.status);
        return;
    }
    if (parms.p.data == nullptr) {
        return;
    }
    // Parsed ahead of the mute test, so ch.mediaHeader keeps following the stream while nothing is
    // played.
    const uint16_t header = AVDTP_ParseMediaHeader(&ch.mediaHeader, parms.p.data, parms.len);
    if (ch.muted != 0 || ch.internalMuted != 0 || ch.connectedEndPoint == nullptr) {
        return;
    }
    // A packet without a payload behind its header carries nothing to play.
    if (header == 0 || header >= parms.len) {
        return;
    }
    // Media packets belong to a started stream: before the start (or after a suspend) the audio
    // path is not running, and a phone that sends them anyway is not heard.
    if (ch.a2dpState != QJMEDIA_A2DP_STREAMING) {
        // The counter goes up with each dropped packet, but the log takes only the first of every
        // hundred: the 1st, showing 1, then the 101st, showing 101.
        if (ch.droppedPackets++ % 100 == 0) {
            MEDIA_LOG(QJLOG_LEVEL_WARNING, "Media packet while the stream is not started, dropped (%u so far)",
                      ch.droppedPackets);
        }
        return;
    }
    // Play runs in the kit's callback, so its duration holds up the Bluetooth stack. Unsigned
    // subtraction gives the right duration even if the clock wraps in between: from 0xFFFFFFFE to
    // 3 is 5.
    const uint32_t before = QJOSAL_Time();
    QJAVAAL_Play(ch.connectedEndPoint->aal, parms.p.data + header, static_cast<uint16_t>(parms.len - header));
    const uint32_t took = QJOSAL_Time() - before;
    if (took >= kStallMs) {
        const uint32_t count = ch.playStalls++;
        // A 5 ms stall is logged when it is the 1st, 101st and so on, while a 40 ms stall is
        // logged every time. The counter is raised in both cases.
        if (count % 100 == 0 || took >= kLongStallMs) {
            MEDIA_LOG(QJLOG_LEVEL_WARNING, "A2dp play callback function stalling Bluetooth stack %u ms", took);
        }
    }
}

void handleSuspended(const A2dpCallbackParms& parms)
{
    Channel& ch = channel();
    if (parms.error != 0) {
        // Being refused because the stream is suspended already is the wanted result, so neither
        // the state nor the halt is touched.
        if (parms.error == AVDTP_ERR_BAD_STATE && ch.a2dpState == QJMEDIA_A2DP_SUSPENDED) {
            MEDIA_LOG(QJLOG_LEVEL_INFO, "Stream Suspend when already suspended, AVError %d BTStatus %d", parms.error,
                      parms.status);
            return;
        }
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Stream Suspend Failed AVError %d BTStatus %d", parms.error, parms.status);
        // A halt that could not suspend tries to idle the stream instead: kHaltSuspending becomes
        // kHaltIdling, and handleIdle completes it. Any other halt state is given up.
        ch.haltState = ch.haltState == kHaltSuspending ? kHaltIdling : kHaltNone;
        if (ch.connectedEndPoint == nullptr) {
            return;
        }
        BtStatus status = A2VdpCloseStream(&ch.connectedEndPoint->stream, FALSE);
        MEDIA_LOG(QJLOG_LEVEL_INFO, " A2DP_IdleStream status %d", status);
        // If idling cannot even be started, no idle event will complete the halt, so the halt is
        // dropped and the stream is closed for good.
        if (status != BT_STATUS_SUCCESS && status != BT_STATUS_PENDING) {
            ch.haltState = kHaltNone;
            status = A2VdpCloseStream(&ch.connectedEndPoint->stream, TRUE);
            MEDIA_LOG(QJLOG_LEVEL_INFO, " A2DP_CloseStream status %d", status);
        }
        return;
    }
    MEDIA_LOG(QJLOG_LEVEL_INFO, "Stream Suspended");
    ch.a2dpState = QJMEDIA_A2DP_SUSPENDED;
    sendUpdate(QJMEDIA_UPDATE_A2DP_STREAM, QJMEDIA_A2DP_STREAM_STOPPED, codecIdOf(ch.connectedEndPoint),
               QJMEDIA_FID_NONE);
    reportAudioStreaming(false);
    // Called with false because the STOPPED update was sent above, where it does not depend on the
    // mute flags.
    stopAudio(false);
    // A restore requested while the suspend was under way runs now. haltState moves to
    // kHaltSuspended first, so the restore finds the halt finished, not pending.
    if (ch.haltState == kHaltRestorePending) {
        ch.haltState = kHaltSuspended;
        QJMEDIA_RestoreStream(ch.update.id);
    } else if (ch.haltState != kHaltNone) {
        ch.haltState = kHaltSuspended;
    }
}

// Answers 1 when a restore waits for the stream's idle state.
int handleIdle(const A2dpCallbackParms& parms)
{
    Channel& ch = channel();
    if (parms.error != 0) {
        ch.haltState = kHaltNone;
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Stream idle failed");
        return 0;
    }
    MEDIA_LOG(QJLOG_LEVEL_INFO, "Stream idle");
    int result = 0;
    // Audio and halt handling apply only to a stream that was still playing; after a suspend,
    // handleSuspended has done this work already.
    if (ch.a2dpState == QJMEDIA_A2DP_STREAMING) {
        stopAudio(false);
        reportAudioStreaming(false);
        sendUpdate(QJMEDIA_UPDATE_A2DP_STREAM, QJMEDIA_A2DP_STREAM_STOPPED, codecIdOf(ch.connectedEndPoint),
                   QJMEDIA_FID_NONE);
        if (ch.haltState == kHaltRestorePending) {
            ch.haltState = kHaltIdle;
            result = 1;
        } else if (ch.haltState != kHaltNone) {
            ch.haltState = kHaltIdle;
        }
    }
    // Runs for every successful idle. The IDLE state set afterwards tells handleClosed that the
    // hardware layer already knows, so a later close does not report it twice.
    reportAudioClose();
    ch.a2dpState = QJMEDIA_A2DP_IDLE;
    return result;
}

// Undoes what handleStreamOpen set up and decides who announces the end of the service. The audio
// path and hardware layer come first because they need connectedEndPoint, then the endpoint is
// released, then the application is told.
void handleClosed(A2dpStream* stream, const A2dpCallbackParms& parms)
{
    Channel& ch = channel();
    Endpoint* ep = endpointOf(stream);
    if (!QJ_CHECK(kModule, ep != nullptr, "endpoint != NULL")) {
        return;
    }
    if (parms.remDev != nullptr && (ch.a2dpState != QJMEDIA_A2DP_NONE || ch.ctrlState == 3) &&
        std::memcmp(parms.remDev->bdAddr.addr, ch.remoteAddr, 6) != 0) {
        const uint8_t* s = ch.remoteAddr;
        const uint8_t* r = parms.remDev->bdAddr.addr;
        MEDIA_LOG(QJLOG_LEVEL_INFO, "stored remoteDevice %02x%02x%02x%02x%02x%02x", s[5], s[4], s[3], s[2], s[1], s[0]);
        MEDIA_LOG(QJLOG_LEVEL_INFO, "remoteDevice %02x%02x%02x%02x%02x%02x", r[5], r[4], r[3], r[2], r[1], r[0]);
        // A close from a phone other than the stored one must not tear down the active connection,
        // for example that of a second phone just refused as busy. A null stored address
        // identifies nobody, so the close is handled.
        if (!isNullAddress(ch.remoteAddr)) {
            MEDIA_LOG(QJLOG_LEVEL_INFO, "Stream close event from other device");
            return;
        }
        MEDIA_LOG(QJLOG_LEVEL_INFO, "Stored address is null -> no reject");
    }
    MEDIA_LOG(QJLOG_LEVEL_INFO, "Stream close event");
    // Nothing was reported for such a stream, so there is nothing to take back; the state just
    // returns to NONE. With localConnect set the handler goes on, so that a failed local connect
    // gets its answer.
    if ((ch.a2dpState == QJMEDIA_A2DP_NONE || ch.a2dpState == QJMEDIA_A2DP_OPENING) && ch.ctrlState != 3 &&
        ch.localConnect == 0) {
        ch.a2dpState = QJMEDIA_A2DP_NONE;
        MEDIA_LOG(QJLOG_LEVEL_INFO, "Duplicate/not opened stream close event, ignored");
        return;
    }
    if (ch.a2dpState == QJMEDIA_A2DP_STREAMING) {
        stopAudio(true);
        reportAudioStreaming(false);
    }
    // IDLE itself is excluded because handleIdle has reported that close.
    if (ch.a2dpState > QJMEDIA_A2DP_IDLE) {
        reportAudioClose();
    }
    // A requested disconnect takes precedence over a local connect still in progress. It has to be
    // computed here because generateServiceDisconnected clears both flags.
    const uint32_t fid = ch.disconnectRequested != 0 ? QJMEDIA_FID_DISCONNECT
                         : ch.localConnect != 0      ? QJMEDIA_FID_CONNECT
                                                     : QJMEDIA_FID_NONE;
    clearIncomingAllowed();
    ch.a2dpState = QJMEDIA_A2DP_NONE;
    if (ch.a2dpOpenReported != 0) {
        ch.a2dpOpenReported = 0;
        if (ch.connectedEndPoint == nullptr) {
            MEDIA_LOG(QJLOG_LEVEL_INFO, "Active end point already reset");
        }
        ch.connectedEndPoint = nullptr;
        // Uses ep for the codec id, as connectedEndPoint is null by now and would give 0.
        sendUpdate(QJMEDIA_UPDATE_A2DP_CONNECTION, QJMEDIA_A2DP_DISCONNECTED, codecIdOf(ep),
                   ch.disconnectRequested != 0 ? QJMEDIA_FID_DISCONNECT : QJMEDIA_FID_NONE);
    }
    // With ctrlState at 2 or 3 the service is not reported as gone yet. The close reason is saved
    // and a control disconnect is posted to the queue instead.
    if (ch.ctrlState != 2 && ch.ctrlState != 3) {
        generateServiceDisconnected(fid, parms);
    } else {
        ch.lastCloseReason = parms.status;
        if (postSignal(kCtrlDisconnect, QJMEDIA_FID_NONE, nullptr) != QJSTATUS_OK) {
            MEDIA_LOG(QJLOG_LEVEL_WARNING, "qjmedia_PostIESignalOnQ failed");
        }
    }
}

void handleSecurityInd(A2dpStream* stream)
{
    MEDIA_LOG(QJLOG_LEVEL_INFO, "Stream Security Indication");
    // Listed character by character so that no terminating zero is included: sizeof gives exactly
    // the 12 bytes to send. The same bytes answer every request.
    static const uint8_t kAnswer[] = {'S', 'E', 'C', 'U', 'R', 'I', 'T', 'Y', ' ', 'R', 'S', 'P'};
    const BtStatus status = A2DP_SecurityControlRsp(stream, kAnswer, sizeof kAnswer, 0);
    MEDIA_LOG(QJLOG_LEVEL_INFO, "A2DP_SecurityControlRsp() returned %d", status);
}

// Relies on the checks in a2dpCallback: the stream belongs to a registered endpoint and, except
// for the two open events, is the connected one if there is one.
void dispatch(A2dpStream* stream, const A2dpCallbackParms& parms)
{
    Channel& ch = channel();
    switch (parms.event) {
    case A2VDP_EVENT_STREAM_OPEN_IND:
        handleOpenInd(stream, parms);
        break;
    case A2VDP_EVENT_STREAM_OPEN:
        handleStreamOpen(stream, parms);
        break;
    case A2VDP_EVENT_CODEC_INFO:
        handleCodecInfo(stream, parms);
        break;
    case A2VDP_EVENT_CP_INFO:
        MEDIA_LOG(QJLOG_LEVEL_INFO, "Stream is using content protection, type: %d",
                  parms.p.cp != nullptr ? parms.p.cp->cpType : 0);
        break;
    case A2VDP_EVENT_GET_CONFIG_IND:
        handleGetConfigInd(stream);
        break;
    case A2VDP_EVENT_STREAM_CLOSED:
        handleClosed(stream, parms);
        break;
    case A2VDP_EVENT_STREAM_IDLE:
        // The restore waits until handleIdle has returned, because only at its end is the close
        // reported and the state IDLE. Restoring from inside would have its effect on the state
        // overwritten.
        if (handleIdle(parms) == 1) {
            QJMEDIA_RestoreStream(ch.update.id);
        }
        break;
    case A2VDP_EVENT_STREAM_START_IND:
        handleStartInd(parms);
        break;
    case A2VDP_EVENT_STREAM_STARTED:
        handleStarted(parms);
        // connectedEndPoint can still be null here, since a2dpCallback lets events through while
        // no endpoint is connected.
        if (ch.connectedEndPoint != nullptr) {
            A2VDP_SetSinkDelay(&ch.connectedEndPoint->stream, ch.settings.sinkDelay);
        }
        break;
    case A2VDP_EVENT_STREAM_SUSPENDED:
        handleSuspended(parms);
        break;
    case A2VDP_EVENT_STREAM_RECONFIG_IND:
        handleReconfigInd(stream, parms);
        break;
    case A2VDP_EVENT_STREAM_RECONFIG_CNF:
        if (parms.error != 0) {
            MEDIA_LOG(QJLOG_LEVEL_WARNING, "Stream Reconfig Failed AVError %d %s capability%d", parms.error, "",
                      parms.p.capability);
        } else {
            MEDIA_LOG(QJLOG_LEVEL_INFO, "Stream Reconfig Complete");
        }
        break;
    case A2VDP_EVENT_STREAM_SECURITY_IND:
        handleSecurityInd(stream);
        break;
    case A2VDP_EVENT_STREAM_SECURITY_CNF:
        if (parms.error != 0) {
            MEDIA_LOG(QJLOG_LEVEL_WARNING, "Stream Security Failed, error: %d, status: %d", parms.error, parms.status);
        } else {
            MEDIA_LOG(QJLOG_LEVEL_INFO, "Stream Security Complete");
        }
        break;
    case A2VDP_EVENT_STREAM_ABORTED:
        MEDIA_LOG(QJLOG_LEVEL_INFO, "Stream aborted");
        break;
    case A2VDP_EVENT_STREAM_DATA_IND:
        handleDataInd(parms);
        break;
    case A2VDP_EVENT_AVDTP_CONNECT:
        handleAvdtpConnect(parms);
        break;
    case A2VDP_EVENT_AVDTP_DISCONNECT:
        handleAvdtpDisconnect(stream, parms);
        break;
    default:
        MEDIA_LOG(QJLOG_LEVEL_INFO, "A2DP event unhandled: %d", parms.event);
        break;
    }
}

} // namespace

// Accepts a configuration, not a capability set: each field must have exactly one bit. The first
// failing field decides the error code. With e[0] = 0x21 and e[1] = 0x15 the answer is 0; with
// e[0] = 0x31 two frequency bits are set and the answer is 0xC3.
uint8_t checkSbcConfiguration(const AvdtpCodec* codec)
{
    if (codec == nullptr || codec->elements == nullptr || codec->elemLen != 4) {
        return kErrInvalidCodecType;
    }
    const uint8_t* e = codec->elements;
    if (!exactlyOneOf(e[0] & 0xF0, {0x80, 0x40, 0x20, 0x10})) {
        return kErrInvalidSamplingFreq;
    }
    if (!exactlyOneOf(e[0] & 0x0F, {0x8, 0x4, 0x2, 0x1})) {
        return kErrInvalidChannelMode;
    }
    if (!exactlyOneOf(e[1] & 0xF0, {0x80, 0x40, 0x20, 0x10})) {
        return kErrInvalidBlockLength;
    }
    if (!exactlyOneOf(e[1] & 0x0C, {0x08, 0x04})) {
        return kErrInvalidSubbands;
    }
    if (!exactlyOneOf(e[1] & 0x03, {0x01, 0x02})) {
        return kErrInvalidAllocation;
    }
    return 0;
}

// Starts the audio path with the configuration the kit holds for the stream. It returns silently
// without an endpoint, without a configured codec or with too many elements. It does not test the
// mute flags, so the caller must.
void startAudio()
{
    Channel& ch = channel();
    if (ch.connectedEndPoint == nullptr) {
        return;
    }
    const AvdtpCodec* codec = A2VDP_GetConfiguredCodec(&ch.connectedEndPoint->stream);
    if (codec == nullptr || codec->elemLen > QJAVCODECS_ELEMENTS_SIZE) {
        return;
    }
    QJAVAAL_Start(ch.connectedEndPoint->aal, codec->codecType, codec->elemLen, codec->elements);
}

// Switching on stores the link's handle in the channel, and switching off uses that stored copy.
// The off report therefore works even when the endpoint's remote device is already gone. Call it
// with true only once connectedEndPoint is set.
void reportAudioStreaming(bool on)
{
    Channel& ch = channel();
    if (on) {
        if (!QJ_CHECK(kModule, ch.connectedEndPoint != nullptr && ch.connectedEndPoint->stream.remDev != nullptr,
                      "connected endpoint with its remote device")) {
            return;
        }
        ch.hciHandle = ch.connectedEndPoint->stream.remDev->hciHandle;
        QJHWAL_A2dpAudioConnected(ch.hciHandle);
        return;
    }
    if (ch.hciHandle == 0) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "A2DP audio off without a handle");
    }
    QJHWAL_A2dpAudioDisconnected(ch.hciHandle);
    ch.hciHandle = 0;
}

void handleGetAbsVolume()
{
    Channel& ch = channel();
    // Without a connected endpoint the answer is still sent, with volume 0. The cast drops the
    // fraction, so 63.9 is reported as 63.
    const float volume = ch.connectedEndPoint != nullptr ? QJAVAAL_GetAbsVolume(ch.connectedEndPoint->aal) : 0.0f;
    sendUpdate(QJMEDIA_UPDATE_ABS_VOLUME, ch.update.value, static_cast<uint32_t>(volume), QJMEDIA_FID_NONE);
}

// Entry point for the kit's events. The order of the filters matters: unknown streams are dropped
// first, open events then bypass the active-stream test, and the rest must concern the connected
// stream.
void a2dpCallback(A2dpStream* stream, const A2dpCallbackParms* parms)
{
    if (!QJ_CHECK(kModule, parms != nullptr, "parms != NULL")) {
        return;
    }
    Channel& ch = channel();
    // Media packets arrive continuously during playback, so they are kept out of the debug output
    // here and below.
    if (parms->event != A2VDP_EVENT_STREAM_DATA_IND) {
        MEDIA_LOG(QJLOG_LEVEL_DEBUG, "A2DP-Event %d, %s", parms->event, eventName(parms->event));
    }
    if (endpointOf(stream) == nullptr) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Could not find media channel!");
        return;
    }
    if (parms->event != A2VDP_EVENT_STREAM_DATA_IND) {
        if (parms->remDev != nullptr) {
            const uint8_t* a = parms->remDev->bdAddr.addr;
            MEDIA_LOG(QJLOG_LEVEL_DEBUG, "RemoteDevice %02X:%02X:%02X:%02X:%02X:%02X", a[5], a[4], a[3], a[2], a[1],
                      a[0]);
        } else {
            MEDIA_LOG(QJLOG_LEVEL_DEBUG, "No remoteDevice!");
        }
        const uint8_t* s = ch.remoteAddr;
        MEDIA_LOG(QJLOG_LEVEL_DEBUG, "Stored remoteDevice %02X:%02X:%02X:%02X:%02X:%02X", s[5], s[4], s[3], s[2], s[1],
                  s[0]);
    }
    // Opens are dispatched before the active-stream test: the stream being opened need not be the
    // connected one, and another phone's request has to reach handleOpenInd to be refused with an
    // answer instead of being ignored.
    if (parms->event == A2VDP_EVENT_STREAM_OPEN_IND || parms->event == A2VDP_EVENT_STREAM_OPEN) {
        const uint8_t* a = parms->remDev != nullptr ? parms->remDev->bdAddr.addr : ch.remoteAddr;
        MEDIA_LOG(QJLOG_LEVEL_INFO,
                  "OPEN/OPEN_IND to channel %d with codec %d and address %02X:%02X:%02X:%02X:%02X:%02X-%02X",
                  ch.update.id.id, static_cast<int>(codecIdOf(endpointOf(stream))), a[5], a[4], a[3], a[2], a[1], a[0],
                  0);
        dispatch(stream, *parms);
        return;
    }
    // While no endpoint is connected, events of any registered stream pass, which the events
    // leading up to a local open need.
    if (ch.connectedEndPoint != nullptr && &ch.connectedEndPoint->stream != stream) {
        MEDIA_LOG(QJLOG_LEVEL_INFO, "Event %hhu is not about active stream", parms->event);
        return;
    }
    // Coarse filter on the order of the state values: data in states below SUSPENDED ends here. A
    // packet in SUSPENDED still passes, and handleDataInd then counts and drops it.
    if (parms->event == A2VDP_EVENT_STREAM_DATA_IND && ch.a2dpState < QJMEDIA_A2DP_SUSPENDED) {
        MEDIA_LOG(QJLOG_LEVEL_INFO, "Stream is in incorrect state. Discard stream data!");
        return;
    }
    dispatch(stream, *parms);
}

} // namespace quenta::media
