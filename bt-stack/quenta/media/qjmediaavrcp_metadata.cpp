// What the phone's player tells the head unit over the AVRCP control connection: once it is up,
// the events the phone supports, UTF-8 as the displayable character set, the notifications
// registered one at a time (lowest event first) and registered again after each change, each
// INTERIM and CHANGED notification turned into an update (repeats of what was reported dropped),
// the playing track's attributes, and the play status, polled while playing from phones that do
// not notify the position.
//
// The kit's answers arrive in its callback context with the stack lock held; what needs more
// work is posted to the worker, whose handlers take the lock themselves.

#include "quenta/media/qjmedia_internal.h"
#include "quenta/runtime/qjfree.h"

#include <quenta/qjosal_heap.h>
#include <quenta/qjutf.h>
#include <quenta/qjutils.h>

#include "quenta/base/qjcheck.h"

#include <cstdio>
#include <cstring>

namespace quenta::media {
namespace {

// Marks pending registrations, whose stored value is the event id and not the internal flag. It
// lies above the range that handleResponse completes, so the application never sees it.
constexpr uint32_t kFidRegistration = 65534;
// The position that a phone sends when it has none to give. It also serves as the start value of
// lastPosition.
constexpr uint32_t kNoPosition = 0xFFFFFFFF;
// Event n occupies bit n-1 in the event masks: the player settings, event 8, are 0x80, and the
// position, event 5, is 0x10.
constexpr uint16_t kEventPlayerSetting = 1u << (AVRCP_EID_APP_SETTING_CHANGED - 1);
constexpr uint16_t kEventPosition = 1u << (AVRCP_EID_PLAY_POS_CHANGED - 1);
constexpr uint32_t kFeatureBrowsing = 1u << 6;
// The media-information block's slack after its header.
constexpr uint32_t kMediaInfoSlack = 8;

// Indexes AvrcpMeta's firstInterim, one byte for each event of which only the first INTERIM
// counts.
enum FirstInterim : uint8_t { kFirstTrackStart = 0, kFirstTrackEnd = 1, kFirstNowPlaying = 2, kFirstPlayers = 3 };

// The answer of a media-information request as the worker takes it.
struct MediaInfoRsp {
    uint32_t status;
    uint32_t length;
    // The signal carries the bare pointer, and with it the duty to free the block. It is null when
    // the request failed or timed out.
    QJMEDIA_MediaInfo* block;
};

struct PlayStatusRsp {
    uint32_t status;
    uint32_t position;
    // Set to 0xFF when the phone gave no answer, which matches none of the states that keep the
    // polling going.
    uint8_t playStatus;
};

void post(uint32_t code, uint32_t fid, const void* data)
{
    if (postSignal(code, fid, data) != QJSTATUS_OK) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "qjmedia_PostIESignalOnQ failed");
    }
}

// Results are delivered to the application only while A2DP or the control connection exists;
// afterwards nobody is waiting for them.
bool connectedForResults()
{
    const Channel& ch = channel();
    return ch.a2dpState != QJMEDIA_A2DP_NONE || ch.ctrlState == 3;
}

bool enabled(uint8_t event)
{
    const QJMEDIA_ServiceSettings& s = channel().settings;
    // The order must follow the event ids 1 to 13, because the id is used as the index: event 5
    // reads flags[4], notifyPlaybackPos. The range test in the return keeps other ids from reading
    // past the array.
    const uint16_t flags[] = {s.notifyPlaybackStatus,    s.notifyTrackChanged,     s.notifyTrackReachedEnd,
                              s.notifyTrackReachedStart, s.notifyPlaybackPos,      s.notifyBattStatus,
                              s.notifySystemStatus,      s.notifyPlayerAppSetting, s.notifyNowPlayingContent,
                              s.notifyAvailablePlayers,  s.notifyAddressedPlayer,  s.notifyUidsChanged,
                              s.notifyVolumeChanged};
    return event >= 1 && event <= 13 && flags[event - 1] != 0;
}

// Expects an id of at least 1, since the bit is found by shifting by event - 1.
bool supports(uint8_t event)
{
    return (channel().meta.remoteEvents & (1u << (event - 1))) != 0;
}

const char* interimWord(bool isInterim)
{
    return isInterim ? "INTERIM" : "";
}

// The media-information request of the library itself, or of the application.
BtStatus requestMediaInfo(uint16_t requestedByApp)
{
    // The signal stores the opposite of the argument: a request by the application travels as
    // internal 0, the library's own as 1.
    const uint16_t internal = requestedByApp != 0 ? 0 : 1;
    if (postSignal(kGetMediaInfo, QJMEDIA_FID_GET_MEDIA_INFO, &internal) != QJSTATUS_OK) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "qjmedia_PostIESignalOnQ failed");
        return BT_STATUS_FAILED;
    }
    return BT_STATUS_PENDING;
}

void cancelPlayStatusJob()
{
    AvrcpMeta& m = channel().meta;
    if (m.playStatusJob != nullptr) {
        QJJOBQ_CancelJob(m.playStatusJob, FALSE);
        m.playStatusJob = nullptr;
    }
}

// Runs once per queued job. The next poll is queued only after the phone has answered, in
// handleGetPlayStatusRsp, so requests do not pile up on a slow phone.
Boolean playStatusJobCallback(void*)
{
    QUENTA_ServiceId id{};
    {
        StackGuard guard;
        Channel& ch = channel();
        ch.meta.playStatusJob = nullptr;
        // A phone that notifies its position needs no polling; the chain ends here.
        if ((ch.meta.remoteEvents & kEventPosition) != 0) {
            return FALSE;
        }
        id = ch.update.id;
    }
    // Called after the guard's block has ended, so the stack lock is not held over the public
    // function. That is why the id was copied before. The 1 marks the request as the library's
    // own.
    QJMEDIA_MediaControl(id, {QJMEDIA_CONTROL_PLAY_STATUS, 0}, 1);
    return FALSE;
}

void queuePlayStatusJob(uint32_t delayMs)
{
    channel().meta.playStatusJob = queueModuleJob(delayMs, playStatusJobCallback, nullptr);
}

void handleMediaStatus(uint8_t status, bool isInterim)
{
    Channel& ch = channel();
    AvrcpMeta& m = ch.meta;
    // AVRCP defines the play states 0 to 4: stopped, playing, paused, seeking forward and seeking
    // back. Anything above is dropped, as it would give a value outside the application's range.
    if (status > 4) {
        return;
    }
    const uint32_t value = QJMEDIA_STATUS_STOPPED + status;
    // The polling and the mute are handled before the duplicate check below. A repeated status
    // that is not reported may still have to start or stop them.
    if (value == QJMEDIA_STATUS_STOPPED || value == QJMEDIA_STATUS_PAUSED) {
        if (ch.settings.pollPlaybackPos != 0 && m.playStatusJob != nullptr) {
            MEDIA_LOG(QJLOG_LEVEL_INFO, "Stop polling playback position");
            cancelPlayStatusJob();
        }
    } else if (value == QJMEDIA_STATUS_PLAYING) {
        // Started by an INTERIM only. After a CHANGED the event is registered again, and the
        // INTERIM of that registration repeats the status and gets the polling going. The null
        // check keeps it to one job.
        if (ch.settings.pollPlaybackPos != 0 && m.playStatusJob == nullptr && isInterim) {
            MEDIA_LOG(QJLOG_LEVEL_INFO, "Start polling playback position");
            queuePlayStatusJob(0);
        }
        if (ch.settings.fastKeyMute != 0) {
            internalMute(0);
        }
    }
    // An INTERIM equal to the last report is dropped; an equal CHANGED passes once. After a
    // reported playing, a first CHANGED to playing is sent and sets mediaStatusRepeated, a second
    // one is dropped, and a paused clears the flag.
    if (value == m.lastMediaStatus) {
        if (isInterim) {
            MEDIA_LOG(QJLOG_LEVEL_INFO, "INTERIM media status is same as previous notification, ignore");
            return;
        }
        if (m.mediaStatusRepeated != 0) {
            MEDIA_LOG(QJLOG_LEVEL_INFO, "CHANGED media status is same as previous notification, ignore");
            return;
        }
        m.mediaStatusRepeated = 1;
    } else {
        m.mediaStatusRepeated = 0;
    }
    sendUpdate(QJMEDIA_UPDATE_MEDIA_STATUS, value, ch.update.data, QJMEDIA_FID_NONE);
    m.lastMediaStatus = value;
    // The track's attributes normally follow from the track-changed event. If that is switched
    // off, or the setting asks for it, the change to playing is the occasion to fetch them.
    if (value == QJMEDIA_STATUS_PLAYING && (ch.settings.notifyTrackChanged == 0 || ch.settings.mediaInfoOnPlay != 0)) {
        MEDIA_LOG(QJLOG_LEVEL_INFO, "Get media info when status is changed to playing");
        requestMediaInfo(0);
    }
}

void handleTrackChanged(uint32_t high, uint32_t low, bool isInterim)
{
    Channel& ch = channel();
    AvrcpMeta& m = ch.meta;
    // Only an INTERIM can be dropped as a repeat. A CHANGED with the same identifier is reported,
    // since some tracks may share one.
    if (isInterim && m.lastTrackId[0] == low && m.lastTrackId[1] == high) {
        MEDIA_LOG(QJLOG_LEVEL_INFO, "INTERIM track change same as before, ignore");
        return;
    }
    MEDIA_LOG(QJLOG_LEVEL_INFO, "Track changed: ID 0x%08X %08X", high, low);
    // sendUpdate has no argument for the upper half of the 64-bit identifier, so it is placed in
    // the shared update beforehand.
    ch.update.data2 = high;
    sendUpdate(QJMEDIA_UPDATE_TRACK_CHANGED, 0, low, QJMEDIA_FID_NONE);
    m.lastTrackId[0] = low;
    m.lastTrackId[1] = high;
    requestMediaInfo(0);
}

// Track end and start, now playing and players: an INTERIM counts only the first time.
bool firstOrChanged(FirstInterim which, bool isInterim, const char* ignored)
{
    // Starts at 255, set by metaConnected, and becomes 0 with the first report of either type. The
    // INTERIM that answers each new registration after a CHANGED is thereby ignored; a CHANGED
    // always counts.
    uint8_t& first = channel().meta.firstInterim[which];
    if (isInterim && first != 255) {
        MEDIA_LOG(QJLOG_LEVEL_INFO, "%s", ignored);
        return false;
    }
    first = 0;
    return true;
}

// Battery and system: an INTERIM equal to the last report is dropped.
void reportDeduplicated(uint32_t kind, uint32_t value, uint32_t& last, bool isInterim, const char* ignored)
{
    // The stored value starts at 0xFFFFFFFF, which no real state equals, so the first INTERIM of a
    // connection is always reported.
    if (isInterim && value == last) {
        MEDIA_LOG(QJLOG_LEVEL_INFO, "%s", ignored);
        return;
    }
    sendUpdate(kind, value, 0, QJMEDIA_FID_NONE);
    last = value;
}

void handleAddressedPlayer(uint16_t playerId, uint16_t uidCounter, bool isInterim)
{
    Channel& ch = channel();
    AvrcpMeta& m = ch.meta;
    if (isInterim && m.addressedPlayer[0] == playerId && m.addressedPlayer[1] == uidCounter) {
        MEDIA_LOG(QJLOG_LEVEL_INFO, "INTERIM addressed player change and same av previous, ignore");
        return;
    }
    // Both numbers share one 32-bit value, the counter in the upper half: player 1 with counter 2
    // is sent as 0x00020001.
    sendUpdate(QJMEDIA_UPDATE_ADDRESSED_PLAYER, 0, static_cast<uint32_t>(uidCounter) << 16 | playerId,
               QJMEDIA_FID_NONE);
    m.addressedPlayer[0] = playerId;
    m.addressedPlayer[1] = uidCounter;
    // Another player has other settings. They are read again only if they were requested before on
    // registration, so this does not overtake the first reading.
    if (m.playerSettingsRequested != 0 && supports(AVRCP_EID_APP_SETTING_CHANGED) &&
        ch.settings.notifyPlayerAppSetting != 0 && startPlayerSettings()) {
        MEDIA_LOG(QJLOG_LEVEL_INFO, "Trigger get player settings on player changed");
        post(kGetSettings, QJMEDIA_FID_NONE, nullptr);
    }
}

// Called with isInterim true for the answer to a registration and false for a real change. Most
// events drop an INTERIM that repeats what was reported, because registering again after each
// change would otherwise report the same state twice.
void handleNotification(const AvrcpAdvNotifyParms& n, bool isInterim)
{
    Channel& ch = channel();
    AvrcpMeta& m = ch.meta;
    MEDIA_LOG(QJLOG_LEVEL_INFO, "Handle %s notification: 0x%02X", interimWord(isInterim), n.event);
    switch (n.event) {
    case AVRCP_EID_MEDIA_STATUS_CHANGED:
        handleMediaStatus(n.p.mediaStatus, isInterim);
        break;
    case AVRCP_EID_TRACK_CHANGED:
        handleTrackChanged(n.p.track.msU32, n.p.track.lsU32, isInterim);
        break;
    case AVRCP_EID_TRACK_END:
        if (firstOrChanged(kFirstTrackEnd, isInterim, "INTERIM track end and not first one, ignore")) {
            sendUpdate(QJMEDIA_UPDATE_TRACK_BOUNDARY, QJMEDIA_TRACK_REACHED_END, 0, QJMEDIA_FID_NONE);
        }
        break;
    case AVRCP_EID_TRACK_START:
        if (firstOrChanged(kFirstTrackStart, isInterim, "INTERIM track start and not first one, ignore")) {
            sendUpdate(QJMEDIA_UPDATE_TRACK_BOUNDARY, QJMEDIA_TRACK_REACHED_START, 0, QJMEDIA_FID_NONE);
        }
        break;
    case AVRCP_EID_PLAY_POS_CHANGED: {
        const uint32_t position = n.p.position;
        // Calculated with sign in 64 bits, because the unsigned difference would wrap when the
        // position goes back. From 60000, an INTERIM of 60500 moved by 500 and is dropped;
        // lastPosition stays at 60000, so small steps add up until they pass 1000.
        const int64_t moved = static_cast<int64_t>(position) - static_cast<int64_t>(m.lastPosition);
        if (isInterim && (position == kNoPosition || (moved >= -1000 && moved <= 1000))) {
            break;
        }
        sendUpdate(QJMEDIA_UPDATE_PLAY_POSITION, 0, position, QJMEDIA_FID_NONE);
        m.lastPosition = position;
        break;
    }
    case AVRCP_EID_BATT_STATUS_CHANGED:
        // A battery state above 4 is reported as normal, so the application only gets values from
        // its own range. The system status below is limited in the same way.
        reportDeduplicated(QJMEDIA_UPDATE_BATTERY, n.p.battery <= 4 ? QJMEDIA_BATTERY_NORMAL + n.p.battery : QJMEDIA_BATTERY_NORMAL,
                           m.lastBattery, isInterim, "INTERIM battery value same, ignored");
        break;
    case AVRCP_EID_SYS_STATUS_CHANGED:
        reportDeduplicated(QJMEDIA_UPDATE_SYSTEM, n.p.system <= 2 ? QJMEDIA_SYSTEM_POWER_ON + n.p.system : QJMEDIA_SYSTEM_POWER_ON,
                           m.lastSystem, isInterim, "INTERIM system value same, ignored");
        break;
    case AVRCP_EID_APP_SETTING_CHANGED:
        updatePlayerSettings(n.p.setting, isInterim, QJMEDIA_FID_NONE);
        break;
    case AVRCP_EID_NOW_PLAYING_CONTENT_CHANGED:
        if (firstOrChanged(kFirstNowPlaying, isInterim, "INTERIM now playing change and not first one, ignore")) {
            sendUpdate(QJMEDIA_UPDATE_NOW_PLAYING, 0, 0, QJMEDIA_FID_NONE);
            requestMediaInfo(0);
        }
        break;
    case AVRCP_EID_AVAILABLE_PLAYERS_CHANGED:
        if (firstOrChanged(kFirstPlayers, isInterim, "INTERIM avail players change and not first one, ignore")) {
            // The list itself is fetched once per connection; later changes only send the update.
            if (m.playersListRequested == 0) {
                browsePlayersList();
                m.playersListRequested = 1;
            }
            sendUpdate(QJMEDIA_UPDATE_PLAYERS, 0, 0, QJMEDIA_FID_NONE);
        }
        break;
    case AVRCP_EID_ADDRESSED_PLAYER_CHANGED:
        handleAddressedPlayer(n.p.addrPlayer.playerId, n.p.addrPlayer.uidCounter, isInterim);
        break;
    case AVRCP_EID_UIDS_CHANGED:
        // The counter tells whether the UIDs known so far still hold. An INTERIM with the same
        // counter brings nothing new, while a CHANGED is passed on even then.
        if (isInterim && n.p.uidCounter == m.uidCounter) {
            MEDIA_LOG(QJLOG_LEVEL_INFO, "INTERIM UIDS change and not different, ignore");
            break;
        }
        sendUpdate(QJMEDIA_UPDATE_UIDS, 0, n.p.uidCounter, QJMEDIA_FID_NONE);
        m.uidCounter = n.p.uidCounter;
        // The phone's image handles are no longer valid: the imaging channel is opened anew.
        if (!isInterim && ch.avrcpChannel.remoteVersion > 0x0105 && artRequestReconnect() != QJSTATUS_OK) {
            MEDIA_LOG(QJLOG_LEVEL_WARNING, "qjmedia_art_requestReconnect failed");
        }
        break;
    case AVRCP_EID_VOLUME_CHANGED:
        // The update's current value is passed back in, so that it survives; only the volume,
        // converted to 0 to 100, is new.
        sendUpdate(QJMEDIA_UPDATE_ABS_VOLUME, ch.update.value, QJUTILS_RangeConversion(0, 127, 0, 100, n.p.volume),
                   QJMEDIA_FID_NONE);
        break;
    default:
        MEDIA_LOG(QJLOG_LEVEL_INFO, "event not handled");
        break;
    }
}

void sendNotifSupport()
{
    Channel& ch = channel();
    AvrcpMeta& m = ch.meta;
    // Turns the event's bit into exactly 0 or 1: with remoteEvents 0x0013, events 1, 2 and 5 give
    // 1 and the others 0.
    auto flag = [&m](uint8_t event) -> uint16_t { return (m.remoteEvents & (1u << (event - 1))) != 0 ? 1 : 0; };
    QJMEDIA_NotifSupport support{};
    support.playbackStatus = flag(1);
    support.trackChanged = flag(2);
    support.trackReachedEnd = flag(3);
    support.trackReachedStart = flag(4);
    support.playbackPos = flag(5);
    support.battStatus = flag(6);
    support.systemStatus = flag(7);
    support.playerAppSetting = flag(8);
    support.nowPlayingContent = flag(9);
    support.availablePlayers = flag(10);
    support.addressedPlayer = flag(11);
    support.uidsChanged = flag(12);
    support.volumeChanged = flag(13);
    // Browsing and cover art are not events. They come from the feature bits that the phone
    // announced, not from its capabilities answer.
    support.browsing = (ch.avrcpChannel.remoteFeatures & kFeatureBrowsing) != 0 ? 1 : 0;
    support.coverArt = (ch.avrcpChannel.remoteFeatures & kFeatureCoverArt) != 0 ? 1 : 0;
    auto* block = static_cast<QJMEDIA_NotifSupport*>(QJOSAL_Malloc(sizeof support));
    if (block == nullptr) {
        return;
    }
    *block = support;
    // The block now belongs to sendData, which frees it if the event cannot be sent. It must not
    // be used after this call.
    sendData(QJMEDIA_DATA_NOTIF_SUPPORT, block, sizeof support, QJMEDIA_FID_NONE);
}

// Keeps the command's PDU only while the kit has it.
template <typename Send>
BtStatus sendCommand(const char* name, Send send, bool& noPdu)
{
    // Lets the caller tell a command that never reached the kit for want of a PDU from one that
    // the kit refused.
    noPdu = false;
    AvrcpAdvancedPdu* pdu = allocCmdPdu();
    if (pdu == nullptr) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Could not allocate a PDU");
        noPdu = true;
        return BT_STATUS_NO_RESOURCES;
    }
    const BtStatus status = send(&channel().avrcpChannel, pdu);
    MEDIA_LOG(QJLOG_LEVEL_INFO, "%s: %u", name, static_cast<unsigned>(status));
    // Only a pending command leaves the PDU with the kit; handleMetaEvent frees it when the kit
    // reports it as sent. In any other case no such event follows, so it is freed here.
    if (status != BT_STATUS_PENDING) {
        freePdu(pdu);
    }
    return status;
}

void handleGetCapabilities()
{
    Channel& ch = channel();
    const uint16_t version = ch.avrcpChannel.remoteVersion;
    MEDIA_LOG(QJLOG_LEVEL_INFO, "Detected AVRCP Version %x.%x", version >> 8, version & 0xFF);
    // The metadata commands came with AVRCP 1.3. An older phone is not asked; the application gets
    // a block with all supports at 0 instead, so that it does not wait for one.
    if (version > 0x0102) {
        bool noPdu = false;
        sendCommand(
            "AVRCP_CtGetCapabilities status",
            [](AvrcpChannel* c, AvrcpAdvancedPdu* pdu) {
                return AVRCP_CtGetCapabilities(c, pdu, AVRCP_CAPABILITY_EVENTS_SUPPORTED);
            },
            noPdu);
        return;
    }
    if (ch.meta.notifSupportSent == 0) {
        QJMEDIA_NotifSupport* block = static_cast<QJMEDIA_NotifSupport*>(QJOSAL_Malloc(sizeof(QJMEDIA_NotifSupport)));
        if (block != nullptr) {
            *block = QJMEDIA_NotifSupport{};
            // Marked as sent only when the event went out. metaDisconnected clears the mark for
            // the next connection.
            if (sendData(QJMEDIA_DATA_NOTIF_SUPPORT, block, sizeof *block, QJMEDIA_FID_NONE)) {
                ch.meta.notifSupportSent = 1;
            }
        }
    }
}

void handleSetCharSet()
{
    MEDIA_LOG(QJLOG_LEVEL_INFO, "Informing that we want UTF-8 as char set");
    bool noPdu = false;
    sendCommand(
        "AVRCP_CtInformCharset",
        [](AvrcpChannel* c, AvrcpAdvancedPdu* pdu) {
            const U16 utf8 = AVRCP_CHARSET_UTF8;
            return AVRCP_CtInformCharset(c, pdu, 1, &utf8);
        },
        noPdu);
}

void handleRegisterNotification(const Signal& s)
{
    const uint8_t event = s.eventData[0];
    // Only the position event takes an interval, in seconds; for the others the command carries 0.
    const uint32_t interval = event == AVRCP_EID_PLAY_POS_CHANGED ? channel().settings.playbackPosInterval : 0;
    bool noPdu = false;
    const BtStatus status = sendCommand(
        "AVRCP_CtRegisterNotification",
        [event, interval](AvrcpChannel* c, AvrcpAdvancedPdu* pdu) {
            return AVRCP_CtRegisterNotification(c, pdu, event, interval);
        },
        noPdu);
    // The event id is kept because a time-out does not name the event. handleTimeout takes the id
    // from this entry to register the same one again.
    if (status == BT_STATUS_PENDING) {
        addPending(kFidRegistration, event);
    }
    MEDIA_LOG(QJLOG_LEVEL_INFO, "AVRCP_CtRegisterNotification: %u, avrcpEvent %d", static_cast<unsigned>(status),
              event);
}

void handleGetMediaInfo(const Signal& s)
{
    uint16_t internal = 0;
    std::memcpy(&internal, s.eventData, sizeof internal);
    // One bit per attribute, attribute n at bit n-1. 0x7F asks for the attributes 1 to 7; 0xFF
    // adds the eighth, the image handle, which only a phone with cover art can deliver.
    const U32 mask = (channel().avrcpChannel.remoteFeatures & kFeatureCoverArt) != 0 ? 0xFF : 0x7F;
    bool noPdu = false;
    const BtStatus status = sendCommand(
        "AVRCP_CtGetMediaInfo",
        [mask](AvrcpChannel* c, AvrcpAdvancedPdu* pdu) { return AVRCP_CtGetMediaInfo(c, pdu, mask); }, noPdu);
    // The stored flag tells handleGetMediaInfoRsp later whether the application or the library
    // asked. The stack lock is held by handleMetaSignal, so the answer cannot arrive before the
    // entry exists.
    if (status == BT_STATUS_PENDING) {
        addPending(QJMEDIA_FID_GET_MEDIA_INFO, internal);
    } else if (!noPdu) {
        functionComplete(QJMEDIA_FID_GET_MEDIA_INFO, QJUTILS_ConvertBlueSdkStatus(status));
    }
}

void handleGetPlayStatus(const Signal& s)
{
    uint16_t internal = 0;
    std::memcpy(&internal, s.eventData, sizeof internal);
    MEDIA_LOG(QJLOG_LEVEL_INFO, "PLAYPOS QJMEDIA_EVENT_GetPlayStatus");
    bool noPdu = false;
    const BtStatus status = sendCommand(
        "AVRCP_CtGetPlayStatus", [](AvrcpChannel* c, AvrcpAdvancedPdu* pdu) { return AVRCP_CtGetPlayStatus(c, pdu); },
        noPdu);
    if (status == BT_STATUS_PENDING) {
        addPending(QJMEDIA_FID_GET_PLAY_STATUS, internal);
    } else if (!noPdu) {
        functionComplete(QJMEDIA_FID_GET_PLAY_STATUS, QJUTILS_ConvertBlueSdkStatus(status));
    }
}

// These four are stored as strings behind the block's header and need room there. The remaining
// ones are numbers or the image handle, which have fixed fields.
bool isText(uint32_t attribute)
{
    return attribute == AVRCP_MEDIA_ATTR_TITLE || attribute == AVRCP_MEDIA_ATTR_ARTIST ||
           attribute == AVRCP_MEDIA_ATTR_ALBUM || attribute == AVRCP_MEDIA_ATTR_GENRE;
}

uint32_t decimal(const AvrcpMediaAttr& a)
{
    // The phone sends numbers as text without a terminating zero, so up to 15 characters are
    // copied into a zeroed buffer: "225000" becomes 225000. Text that does not start with a number
    // gives 0.
    char text[16] = {};
    std::memcpy(text, a.string, std::min<size_t>(a.length, sizeof text - 1));
    unsigned value = 0;
    return std::sscanf(text, "%u", &value) == 1 ? value : 0;
}

} // namespace

// One attribute into the block; the texts go one after the other into its text area.
void parseMediaAttribute(bool utf8Accepted, QJMEDIA_MediaInfo& info, uint32_t& textOffset, const AvrcpMediaAttr& a)
{
    switch (a.attrId) {
    case AVRCP_MEDIA_ATTR_TRACK_NUM:
        info.trackNumber = decimal(a);
        return;
    case AVRCP_MEDIA_ATTR_NUM_TRACKS:
        info.totalTracks = decimal(a);
        return;
    case AVRCP_MEDIA_ATTR_DURATION:
        info.playingTimeMs = decimal(a);
        return;
    case AVRCP_MEDIA_ATTR_IMAGE_HANDLE:
        // A handle that does not fit its field is ignored rather than cut, since a shortened
        // handle would name a different image or none.
        if (a.length > sizeof info.imageHandle) {
            MEDIA_LOG(QJLOG_LEVEL_WARNING, "Phone sent incorrect len (%d) for img-handle", a.length);
            return;
        }
        std::memcpy(info.imageHandle, a.string, a.length);
        info.imageHandle[sizeof info.imageHandle - 1] = '\0';
        return;
    default:
        break;
    }
    // Text in another character set is left out unless the phone has accepted UTF-8; from then on
    // its texts are taken as UTF-8 whatever label they carry.
    if (!isText(a.attrId) || (a.charSet != AVRCP_CHARSET_UTF8 && !utf8Accepted)) {
        return;
    }
    // The text area starts right behind the header. The caller must have reserved a.length + 1
    // bytes for each text, as mediaInfoAnswered does; nothing is checked here.
    char* text = reinterpret_cast<char*>(&info + 1) + textOffset;
    const uint16_t length = QJUTF_GetRealLength8(a.string, a.length);
    std::memcpy(text, a.string, length);
    text[length] = '\0';
    // Moves past the text and its zero. A title of four bytes takes 0 to 3 with the zero at 4, so
    // the next text starts at 5.
    textOffset += length + 1u;
    // The field points into the same allocation, so header and texts have to be passed on and
    // freed as one block.
    char** field = a.attrId == AVRCP_MEDIA_ATTR_TITLE    ? &info.title
                   : a.attrId == AVRCP_MEDIA_ATTR_ARTIST ? &info.artist
                   : a.attrId == AVRCP_MEDIA_ATTR_ALBUM  ? &info.album
                                                         : &info.genre;
    *field = text;
}

namespace {

void postMediaInfoRsp(uint32_t status, uint32_t length, QJMEDIA_MediaInfo* block)
{
    const MediaInfoRsp rsp{status, length, block};
    if (postSignal(kGetMediaInfoRsp, QJMEDIA_FID_GET_MEDIA_INFO, &rsp) != QJSTATUS_OK) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "qjmedia_PostIESignalOnQ failed");
        // Nobody else will receive the block when the signal cannot be queued, so it is released
        // here. After a successful post it belongs to the worker's handler.
        QJOSAL_Free(block);
    }
}

// Goes through the attributes twice: first to choose the texts and add up their size, then to copy
// them. Both passes must use the same choice, or the copies could run past the allocation.
void mediaInfoAnswered(const AvrcpCallbackParms& parms, const AvrcpAdvParms& adv)
{
    const auto& element = adv.p.element;
    const bool utf8 = channel().meta.utf8Accepted != 0;
    // The texts the block takes; its length is a 16-bit count, so a text that would pass it is
    // left out.
    bool taken[AVRCP_MAX_MEDIA_ATTRIBUTES] = {};
    uint32_t length = sizeof(QJMEDIA_MediaInfo) + kMediaInfoSlack;
    for (U8 i = 0; i < element.numIds && i < AVRCP_MAX_MEDIA_ATTRIBUTES; ++i) {
        const AvrcpMediaAttr& a = element.txt[i];
        if (!isText(a.attrId)) {
            taken[i] = true;
        } else if (a.length != 0 && (a.charSet == AVRCP_CHARSET_UTF8 || utf8) && length + a.length + 1u <= 0xFFFF) {
            taken[i] = true;
            // Room for the text and its terminating zero: a title of 4 bytes and an artist of 3
            // add 5 and 4, so 9 bytes beyond header and slack.
            length += a.length + 1u;
        }
    }
    auto* block = static_cast<QJMEDIA_MediaInfo*>(QJOSAL_Malloc(length));
    if (block == nullptr) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Failed to alloc pInfo");
        return;
    }
    // Attributes that the phone left out stay 0 or a null pointer, which is how a reader
    // recognises them.
    std::memset(block, 0, length);
    uint32_t textOffset = 0;
    for (U8 i = 0; i < element.numIds && i < AVRCP_MAX_MEDIA_ATTRIBUTES; ++i) {
        if (taken[i] && element.txt[i].length != 0 && element.txt[i].string != nullptr) {
            parseMediaAttribute(utf8, *block, textOffset, element.txt[i]);
        }
    }
    postMediaInfoRsp(QJUTILS_ConvertBlueSdkStatus(parms.status), length, block);
}

// Some phones give the playing track's image handle only with its entry in the now-playing list:
// when the setting asks for it, a track reported without one is asked for there as well.
void extraImageHandleCheck(bool hadHandle)
{
    const Channel& ch = channel();
    if (hadHandle || ch.settings.artExtraHandleCheck == 0 || (ch.avrcpChannel.remoteFeatures & kFeatureCoverArt) == 0) {
        return;
    }
    MEDIA_LOG(QJLOG_LEVEL_INFO, "Extra img handle check");
    // The identifier is put together from its two halves, the lower one at index 0. Index values 5
    // and 1 give 0x0000000100000005. The widening has to come before the shift, or the upper half
    // would be lost.
    const uint64_t uid = (static_cast<uint64_t>(ch.meta.lastTrackId[1]) << 32) | ch.meta.lastTrackId[0];
    if (QJUTILS_ConvertBlueSdkStatus(browseItemAttributes(uid, AVRCP_SCOPE_NOW_PLAYING, kItemAttrForHandleCheck)) !=
        QJSTATUS_OK) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "qjmedia_HandleQuentaMediaControlBrowseItemAttr failed");
    }
}

// Runs without the stack lock: the cover art's lock comes first.
void handleGetMediaInfoRsp(const Signal& s)
{
    MediaInfoRsp rsp{};
    std::memcpy(&rsp, s.eventData, sizeof rsp);
    uint32_t fid = QJMEDIA_FID_NONE;
    uint16_t internal = 0;
    {
        StackGuard guard;
        // The lock covers only the look-up and is released again before the cover art is called.
        // Without an entry the answer is treated as one for the application.
        if (!getPendingIn(QJMEDIA_FID_GET_MEDIA_INFO, QJMEDIA_FID_GET_MEDIA_INFO, fid, internal)) {
            MEDIA_LOG(QJLOG_LEVEL_WARNING, "qjmedia_GetPending failed");
            internal = 0;
        }
    }
    // The library's own request may have been for the cover art's image handle.
    if (internal != 0 && artTakeTrackAttributes(static_cast<QJSTATUS_t>(rsp.status), rsp.block)) {
        return;
    }
    StackGuard guard;
    const bool ok = rsp.status == QJSTATUS_OK && rsp.block != nullptr;
    // Read now because the block is given away by sendData below and must not be touched
    // afterwards.
    const bool hadHandle = ok && rsp.block->imageHandle[0] != 0;
    if (ok) {
        sendData(QJMEDIA_DATA_MEDIA_INFO, rsp.block, static_cast<uint16_t>(rsp.length),
                 internal != 0 ? QJMEDIA_FID_NONE : QJMEDIA_FID_GET_MEDIA_INFO);
    } else {
        // A failed answer usually carries no block; one that is there after all has no receiver
        // and is released.
        quenta::freeOptional(rsp.block);
    }
    if (internal != 0) {
        extraImageHandleCheck(hadHandle);
    } else if (connectedForResults()) {
        functionComplete(QJMEDIA_FID_GET_MEDIA_INFO, rsp.status);
    }
}

void postPlayStatusRsp(uint32_t status, uint32_t position, uint8_t playStatus)
{
    const PlayStatusRsp rsp{status, position, playStatus};
    post(kGetPlayStatusRsp, QJMEDIA_FID_GET_PLAY_STATUS, &rsp);
}

void handleGetPlayStatusRsp(const Signal& s)
{
    Channel& ch = channel();
    PlayStatusRsp rsp{};
    std::memcpy(&rsp, s.eventData, sizeof rsp);
    uint32_t fid = QJMEDIA_FID_NONE;
    uint16_t internal = 0;
    // An answer without a matching request is dropped, as it could be neither completed nor used
    // to continue the polling.
    if (!getPendingIn(QJMEDIA_FID_GET_PLAY_STATUS, QJMEDIA_FID_GET_PLAY_STATUS, fid, internal)) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "No pending playback position!");
        return;
    }
    if (rsp.status == QJSTATUS_OK) {
        if (rsp.position == kNoPosition) {
            MEDIA_LOG(QJLOG_LEVEL_INFO, "Playback position not supported (-1 received)");
        }
        sendUpdate(QJMEDIA_UPDATE_PLAY_POSITION, 0, rsp.position, QJMEDIA_FID_NONE);
        MEDIA_LOG(QJLOG_LEVEL_INFO, "Playback position update received");
    }
    if (internal == 0) {
        if (connectedForResults()) {
            MEDIA_LOG(QJLOG_LEVEL_INFO, "App is waiting for this, generate function complete");
            functionComplete(QJMEDIA_FID_GET_PLAY_STATUS, rsp.status);
        }
    } else if (ch.settings.pollPlaybackPos != 0 && rsp.position != kNoPosition &&
               (rsp.playStatus == 1 || rsp.playStatus == 3 || rsp.playStatus == 4)) {
        // Reached only for the library's own poll, while the track is playing or seeking (1, 3, 4)
        // and a position came. A pause, a failed request or a phone without positions ends the
        // chain. The setting is in seconds: 2 becomes 2000 ms.
        MEDIA_LOG(QJLOG_LEVEL_INFO, "Request next playback position update");
        queuePlayStatusJob(ch.settings.playbackPosInterval * 1000);
    }
}

// The function a metadata answer or time-out belongs to, and a registration's event id.
uint32_t fidOfOp(U8 op, uint16_t& value)
{
    uint32_t fid = QJMEDIA_FID_NONE;
    value = 0;
    // Looking up takes the entry out of the pending list, so this must run once per answer or
    // time-out. For a registration, value receives the event id; media information and play status
    // are looked up later by their worker handlers.
    if (op == AVRCP_PDU_SET_PLAYER_SETTING_VALUE) {
        getPendingIn(QJMEDIA_FID_EQUALIZER_OFF, QJMEDIA_FID_SCAN_GROUP, fid, value);
    } else if (op == AVRCP_PDU_REGISTER_NOTIFY) {
        getPendingIn(kFidRegistration, kFidRegistration, fid, value);
    } else {
        fid = browseFidOfPdu(op);
    }
    return fid;
}

void handleResponse(const AvrcpCallbackParms& parms, const AvrcpAdvParms& adv)
{
    AvrcpMeta& m = channel().meta;
    uint16_t value = 0;
    // Done before the switch, so that the entry of an answered registration is gone before
    // registerAllNotifications starts the next one.
    const uint32_t fid = fidOfOp(adv.op, value);
    const bool ok = parms.status == BT_STATUS_SUCCESS;
    MEDIA_LOG(QJLOG_LEVEL_INFO, "ADV RSP advOp: 0x%02X status: %d FID: %d", adv.op, parms.status,
              static_cast<int>(fid));
    if (!ok) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Handling failed status, advOp: 0x%02X status: %d FID: %d ErrorCode: %x", adv.op,
                  parms.status, static_cast<int>(fid), adv.errorCode);
    }
    switch (adv.op) {
    case AVRCP_PDU_GET_CAPABILITIES:
        if (!ok) {
            MEDIA_LOG(QJLOG_LEVEL_WARNING, "Capabilities failed");
        } else if (adv.p.capability.capabilityId == AVRCP_CAPABILITY_EVENTS_SUPPORTED) {
            m.remoteEvents = adv.p.capability.eventMask;
            // The player-setting event is kept out of this mask, so registerAllNotifications
            // passes over it at first; the settings themselves are requested after the last of the
            // other events.
            m.eventsToRegister = static_cast<uint16_t>(m.remoteEvents & ~kEventPlayerSetting);
            // Posted before the first registration, so that the character set is requested ahead
            // of it and the track's texts, fetched after the notifications, can arrive in UTF-8.
            post(kSetCharSet, QJMEDIA_FID_NONE, nullptr);
        } else {
            break;
        }
        // Also reached when the request failed: the first call per connection sends the support
        // block, and the application learns in any case what it can expect.
        registerAllNotifications();
        break;
    case AVRCP_PDU_INFORM_DISP_CHAR_SET:
        if (ok) {
            MEDIA_LOG(QJLOG_LEVEL_INFO, "Char set from remote UTF-8 = OK");
            m.utf8Accepted = 1;
        }
        break;
    case AVRCP_PDU_LIST_PLAYER_SETTING_ATTRS:
    case AVRCP_PDU_LIST_PLAYER_SETTING_VALUES:
    case AVRCP_PDU_GET_PLAYER_SETTING_VALUE:
    case AVRCP_PDU_GET_PLAYER_SETTING_VALUE_TEXT:
        playerSettingsAnswered(parms, adv, false);
        break;
    case AVRCP_PDU_SET_PLAYER_SETTING_VALUE:
        if (ok) {
            settingSet(fid);
        }
        break;
    case AVRCP_PDU_GET_ELEMENT_ATTRIBUTES:
        if (ok) {
            mediaInfoAnswered(parms, adv);
        } else {
            MEDIA_LOG(QJLOG_LEVEL_WARNING, "Failed to get media info of current playing track");
            // The failure takes the same way as a result, through the worker, because the handler
            // there removes the pending entry and completes the application's request.
            postMediaInfoRsp(QJSTATUS_REMOTE_FAILURE, 0, nullptr);
        }
        break;
    case AVRCP_PDU_GET_PLAY_STATUS:
        if (ok) {
            postPlayStatusRsp(QJUTILS_ConvertBlueSdkStatus(parms.status), adv.p.playStatus.position,
                              adv.p.playStatus.mediaStatus);
        } else {
            MEDIA_LOG(QJLOG_LEVEL_WARNING, "Failed to get play status");
            postPlayStatusRsp(QJSTATUS_REMOTE_FAILURE, kNoPosition, 0xFF);
        }
        break;
    case AVRCP_PDU_REGISTER_NOTIFY:
        if (ok) {
            // The INTERIM is evaluated first, then the next event is registered. That keeps a
            // single registration under way at any time during the start.
            handleNotification(adv.p.notify, true);
            registerAllNotifications();
        } else {
            // The next registration is started by this one's answer: a refused event must not
            // leave the phone's other events unregistered.
            MEDIA_LOG(QJLOG_LEVEL_WARNING, "Registration for notification failed (%d)", value);
            registerAllNotifications();
        }
        break;
    case AVRCP_PDU_SET_ADDRESSED_PLAYER:
        if (ok) {
            MEDIA_LOG(QJLOG_LEVEL_INFO, "Set addressed player done");
        }
        break;
    case AVRCP_PDU_PLAY_ITEM:
    case AVRCP_PDU_ADD_TO_NOW_PLAYING:
        break;
    default:
        if (ok) {
            MEDIA_LOG(QJLOG_LEVEL_WARNING, "Unhandled adv rsp OP 0x%02X", adv.op);
        }
        break;
    }
    // Completes the settings and browsing functions up to 78, and only for a connection that still
    // exists. Registrations lie far above this range and stay internal.
    if (fid >= QJMEDIA_FID_EQUALIZER_OFF && fid <= 78 && connectedForResults()) {
        functionComplete(fid, QJUTILS_ConvertBlueSdkStatus(parms.status));
    }
}

void handleTimeout(const AvrcpCallbackParms& parms, const AvrcpAdvParms& adv)
{
    Channel& ch = channel();
    uint16_t value = 0;
    const uint32_t fid = fidOfOp(adv.op, value);
    MEDIA_LOG(QJLOG_LEVEL_WARNING, "Advanced TO OP 0x%02X FID %d", adv.op, static_cast<int>(fid));
    switch (adv.op) {
    case AVRCP_PDU_GET_CAPABILITIES:
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Get cap timed out - let app know");
        // The chain must go on without the answer. The support block is still sent, and with no
        // supported events known nothing is registered.
        registerAllNotifications();
        return;
    case AVRCP_PDU_INFORM_DISP_CHAR_SET:
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Inform char set timed out");
        return;
    case AVRCP_PDU_LIST_PLAYER_SETTING_ATTRS:
    case AVRCP_PDU_LIST_PLAYER_SETTING_VALUES:
    case AVRCP_PDU_GET_PLAYER_SETTING_VALUE:
    case AVRCP_PDU_GET_PLAYER_SETTING_VALUE_TEXT:
        playerSettingsAnswered(parms, adv, true);
        return;
    case AVRCP_PDU_GET_ELEMENT_ATTRIBUTES:
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Failed to get media info of current track");
        postMediaInfoRsp(QJSTATUS_REMOTE_TIMEOUT, 0, nullptr);
        return;
    case AVRCP_PDU_GET_PLAY_STATUS:
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Failed to get play status");
        postPlayStatusRsp(QJSTATUS_REMOTE_TIMEOUT, kNoPosition, 0xFF);
        return;
    case AVRCP_PDU_REGISTER_NOTIFY:
        if (ch.ctrlState == 3) {
            MEDIA_LOG(QJLOG_LEVEL_WARNING,
                      "Registration for notification timed out (avrcp event %d), we will try again", value);
            const uint8_t event = static_cast<uint8_t>(value);
            // The same event is tried again, not the next: its bit in eventsToRegister was cleared
            // when it was first posted, so it would otherwise be lost. The remaining events wait
            // until this one is answered.
            post(kRegisterNotification, QJMEDIA_FID_NONE, &event);
        } else {
            MEDIA_LOG(QJLOG_LEVEL_WARNING, "Registration for notification timed out, but we are disconnected, ignore");
        }
        return;
    case AVRCP_PDU_SET_ADDRESSED_PLAYER:
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Set addressed player timeout - let app know");
        break;
    default:
        break;
    }
    // Only operations that left the switch with break come here; the others have returned after
    // passing their time-out on or handling it.
    if (fid == QJMEDIA_FID_NONE) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Unhandled timeout, OP 0x%02X", adv.op);
    } else if (connectedForResults()) {
        functionComplete(fid, QJSTATUS_REMOTE_TIMEOUT);
    }
}

void handleAdvNotify(const AvrcpCallbackParms& parms, const AvrcpAdvParms& adv)
{
    const uint8_t event = adv.p.notify.event;
    MEDIA_LOG(QJLOG_LEVEL_INFO, "ADV notification: 0x%02X status: %d", event, parms.status);
    // A failed notification is not evaluated, but the event is still registered again below, so
    // that one bad message does not silence it for the rest of the connection.
    if (parms.status == BT_STATUS_SUCCESS) {
        handleNotification(adv.p.notify, false);
    }
    // A CHANGED ends the registration: it is made again at once.
    post(kRegisterNotification, QJMEDIA_FID_NONE, &event);
}

} // namespace

// Takes over the block in every case. On success it goes with the event to the receiver; on
// failure it is freed here, and the caller learns of it only through the result.
bool sendData(uint32_t kind, void* block, uint16_t length, uint32_t fid)
{
    QJMEDIA_MediaData data{};
    data.id = channel().update.id;
    data.length = length;
    data.pData = block;
    data.kind = kind;
    if (QJWORKER_GenerateServiceEvent(QUENTA_EVENT_SERVICE_DATA, fid, &data, sizeof data, QUENTA_SERVICE_MEDIA_AUDIO) !=
        QJSTATUS_OK) {
        QJOSAL_Free(block);
        return false;
    }
    return true;
}

// Starts at most one registration per call. The worker sends it, and its answer leads back here
// through handleResponse, until no event is left. Calling it again without an answer would put two
// registrations under way.
void registerAllNotifications()
{
    Channel& ch = channel();
    AvrcpMeta& m = ch.meta;
    // Only the first call on a connection sends the support block; metaDisconnected clears the
    // mark. Whether the player settings are to be read is decided here but carried out after the
    // last registration.
    if (m.notifSupportSent == 0) {
        m.notifSupportSent = 1;
        if (supports(AVRCP_EID_APP_SETTING_CHANGED) && enabled(AVRCP_EID_APP_SETTING_CHANGED) &&
            startPlayerSettings()) {
            m.playerSettingsWanted = 1;
        }
        sendNotifSupport();
    }
    for (uint8_t event = 1; event <= 13; ++event) {
        const uint16_t bit = static_cast<uint16_t>(1u << (event - 1));
        if ((m.remoteEvents & bit) != 0 && (m.eventsToRegister & bit) != 0 && enabled(event)) {
            // Cleared before the post, so that the next call moves on. With 0x0013 in both masks
            // and all events enabled, the calls register 1, then 2, then 5, and a fourth finds
            // nothing left.
            m.eventsToRegister = static_cast<uint16_t>(m.eventsToRegister & ~bit);
            MEDIA_LOG(QJLOG_LEVEL_INFO, "Registering for new AVRCP ID event: %d", event);
            post(kRegisterNotification, QJMEDIA_FID_NONE, &event);
            return;
        }
    }
    if (m.playerSettingsWanted != 0) {
        // Cleared so that the settings are requested once. playerSettingsRequested remembers it,
        // and handleAddressedPlayer reads them again only after that.
        m.playerSettingsWanted = 0;
        m.playerSettingsRequested = 1;
        post(kGetSettings, QJMEDIA_FID_NONE, nullptr);
    }
}

// Fills the stored reports with values that no phone sends, so that the first INTERIM of each
// event differs and is reported. It has to run before the first notification of a connection.
void metaConnected()
{
    AvrcpMeta& m = channel().meta;
    m.playersListRequested = 0;
    m.lastPosition = kNoPosition;
    m.lastMediaStatus = 0xFFFFFFFF;
    std::memset(m.settingValues, 0xFF, sizeof m.settingValues);
    m.lastBattery = 0xFFFFFFFF;
    m.lastSystem = 0xFFFFFFFF;
    std::memset(m.lastTrackId, 0xFF, sizeof m.lastTrackId);
    std::memset(m.firstInterim, 0xFF, sizeof m.firstInterim);
    std::memset(m.addressedPlayer, 0xFF, sizeof m.addressedPlayer);
    std::memset(m.settingChangeCount, 0xFF, sizeof m.settingChangeCount);
    // The identifier with all 64 bits set is a real one (no track selected): the first report
    // must differ from what is stored.
    m.lastTrackId[1] = 0x0EFFFFFF;
}

void metaDisconnected()
{
    AvrcpMeta& m = channel().meta;
    // With both masks empty, a late call of registerAllNotifications finds no event to register on
    // the closed connection.
    m.remoteEvents = 0;
    m.eventsToRegister = 0;
    m.notifSupportSent = 0;
    m.playersListRequested = 0;
    m.mediaStatusRepeated = 0;
    // A poll still waiting would otherwise ask a phone that is gone for its play status.
    cancelPlayStatusJob();
    freePlayerSettings();
}

void handleMetaEvent(const AvrcpCallbackParms& parms)
{
    // All events handled here read the advanced parameters, so without them there is nothing to
    // evaluate.
    if (parms.advParms == nullptr) {
        return;
    }
    const AvrcpAdvParms& adv = *parms.advParms;
    switch (parms.event) {
    case AVRCP_EVENT_ADV_NOTIFY:
        handleAdvNotify(parms, adv);
        break;
    case AVRCP_EVENT_ADV_RESPONSE:
        handleResponse(parms, adv);
        break;
    case AVRCP_EVENT_ADV_CMD_TIMEOUT:
        handleTimeout(parms, adv);
        break;
    case AVRCP_EVENT_ADV_TX_DONE:
        MEDIA_LOG(QJLOG_LEVEL_DEBUG, "Advanced PDU sent");
        // Counterpart of sendCommand, which leaves a pending command's PDU with the kit. The kit
        // has sent it, so it can be returned.
        freePdu(adv.txPdu);
        break;
    default:
        break;
    }
}

void handleMetaSignal(const Signal& s)
{
    // Handled before the guard below: this handler takes the stack lock by itself, and not while
    // it calls the cover art.
    if (s.code == kGetMediaInfoRsp) {
        handleGetMediaInfoRsp(s);
        return;
    }
    // Held for the whole handler, so that sending a command and adding its pending entry cannot be
    // separated by the kit's answer.
    StackGuard guard;
    switch (s.code) {
    case kGetCapabilities:
        handleGetCapabilities();
        break;
    case kSetCharSet:
        handleSetCharSet();
        break;
    case kRegisterNotification:
        handleRegisterNotification(s);
        break;
    case kGetMediaInfo:
        handleGetMediaInfo(s);
        break;
    case kGetPlayStatus:
        handleGetPlayStatus(s);
        break;
    case kGetPlayStatusRsp:
        handleGetPlayStatusRsp(s);
        break;
    default:
        handleSettingsSignal(s);
        break;
    }
}

BtStatus mediaControlMeta(const QJMEDIA_MediaControl_t& control, uint16_t internal)
{
    switch (control.function) {
    case QJMEDIA_CONTROL_MEDIA_INFO:
        return requestMediaInfo(1);
    case QJMEDIA_CONTROL_PLAY_STATUS:
        // The flag is 1 for the poll of playStatusJobCallback and 0 for a request of the
        // application. It decides later between queuing the next poll and completing the function.
        post(kGetPlayStatus, QJMEDIA_FID_GET_PLAY_STATUS, &internal);
        return BT_STATUS_PENDING;
    default:
        return mediaControlSettings(control);
    }
}

} // namespace quenta::media
