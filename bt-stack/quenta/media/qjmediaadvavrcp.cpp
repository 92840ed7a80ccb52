// The media service's browsing of the phone's media: the application's advanced controls, which
// post signals, and the worker's handling of them, which sends the browsing channel's commands
// (and play item, add to now playing and set addressed player on the control channel). The answers
// arrive in qjmediaadvavrcp_events.cpp. Every request the application made ends with one
// function-complete event, sent at once when the command cannot go out.
//
// Cd to root climbs with change-path-up commands until the phone says there is no folder above,
// in a bounded loop, so that a phone that never says so cannot keep the head unit climbing.

#include "quenta/media/qjmediaadvavrcp.h"
#include "quenta/runtime/qjfree.h"

#include <quenta/qjosal_heap.h>
#include <quenta/qjutf.h>
#include <quenta/qjutils.h>

#include <cstring>

namespace quenta::media {
namespace {

// Versions compare as major in the high byte and minor in the low byte, so 0x0106 is 1.6. A lower
// remoteVersion drops the cover-art handle from attribute requests and rules out the
// number-of-items command.
constexpr uint16_t kAvrcp16 = 0x0106;
// Title, artist, album, track number, total tracks, genre, playing time, cover-art handle.
constexpr U32 kItemAttributes[8] = {1, 2, 3, 4, 5, 6, 7, 8};

// Event data of the signals that name an item, a player or a scope.
struct UidData {
    // In a set-player signal this holds the player id from uid1 alone, and scope and origin stay
    // 0.
    uint64_t uid;
    uint8_t scope;
    // Tells who asked for item attributes (a kItemAttr... value). Only item-attributes signals
    // give it a meaning; the other senders leave it 0.
    uint32_t origin;
};

// The data of a kBrowseFolder signal. It is copied as raw bytes into the signal and out again, so
// browseSignalLength and folderItems must both use this same type.
struct FolderData {
    uint32_t start;
    uint32_t end;
    uint8_t scope;
    // Either QJMEDIA_ADV_FOLDER_ITEMS or its BARE form; folderItems picks the attribute count from
    // it.
    uint32_t function;
    uint8_t own; // the library's own players list
};

void postBrowse(uint32_t code, uint32_t fid, const void* data)
{
    if (postSignal(code, fid, data) != QJSTATUS_OK) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "qjmedia_PostIESignalOnQ failed");
    }
}

// The AVRCP scope of an application's scope value; false for another value or one not allowed.
bool scopeOf(uint32_t value, bool playerListAllowed, uint8_t& scope)
{
    // The player-list case writes scope even when it then returns false, so callers must go by the
    // result and not by the value left in scope.
    switch (value) {
    case QJMEDIA_SCOPE_PLAYER_LIST:
        scope = AVRCP_SCOPE_MEDIA_PLAYER_LIST;
        return playerListAllowed;
    case QJMEDIA_SCOPE_FILE_SYSTEM:
        scope = AVRCP_SCOPE_VIRTUAL_FILESYSTEM;
        return true;
    case QJMEDIA_SCOPE_NOW_PLAYING:
        scope = AVRCP_SCOPE_NOW_PLAYING;
        return true;
    case QJMEDIA_SCOPE_SEARCH:
        scope = AVRCP_SCOPE_SEARCH;
        return true;
    default:
        return false;
    }
}

uint64_t uidOf(const QUENTA_MediaControlAdv_t& control)
{
    // uid2 is the high half and uid1 the low half: uid2 = 1 and uid1 = 2 give 0x0000000100000002.
    // The cast comes before the shift because a 32-bit value cannot be shifted by 32.
    return (static_cast<uint64_t>(control.uid.uid2) << 32) | control.uid.uid1;
}

// AVRCP carries a UID as 8 bytes, high half first.
void uidBytes(uint64_t uid, U8* out)
{
    // Fills from the last byte backwards, taking the lowest byte each time: 0x0000000100000002
    // gives 00 00 00 01 00 00 00 02.
    for (int i = 7; i >= 0; --i) {
        out[i] = static_cast<U8>(uid);
        uid >>= 8;
    }
}

// The count cuts kItemAttributes from its end: 7 leaves out the eighth entry, the cover-art
// handle, which remotes below AVRCP 1.6 do not know. The handle must therefore stay last in that
// table.
U8 attributeCount()
{
    return channel().avrcpChannel.remoteVersion < kAvrcp16 ? 7 : 8;
}

// Answers connect and disconnect from the current state where nothing needs doing. statusOut is
// written only in that case, with QJSTATUS_NO_ACTION, so the caller has to set it to QJSTATUS_OK
// beforehand and look at it before the returned status.
BtStatus controlBrowseChannel(const QUENTA_MediaControlAdv_t& control, QJSTATUS_t& statusOut)
{
    const Browse& b = channel().browse;
    if (control.mediacontrol.value == QJMEDIA_FID_BROWSE_CONNECT) {
        if (b.connected != 0) {
            statusOut = QJSTATUS_NO_ACTION;
            return BT_STATUS_SUCCESS;
        }
        postBrowse(kBrowseConnect, QJMEDIA_FID_BROWSE_CONNECT, nullptr);
        return BT_STATUS_PENDING;
    }
    if (control.mediacontrol.value == QJMEDIA_FID_BROWSE_DISCONNECT) {
        if (b.connected == 0) {
            statusOut = QJSTATUS_NO_ACTION;
            return BT_STATUS_SUCCESS;
        }
        postBrowse(kBrowseDisconnect, QJMEDIA_FID_BROWSE_DISCONNECT, nullptr);
        return BT_STATUS_PENDING;
    }
    return BT_STATUS_NOT_SUPPORTED;
}

// Only the way down names a folder, so only that signal carries a UID. Up and root are posted
// without data, and changePath must not read event data for up.
BtStatus controlChangePath(const QUENTA_MediaControlAdv_t& control)
{
    switch (control.mediacontrol.value) {
    case QJMEDIA_ADV_PATH_UP:
        postBrowse(kBrowseCdUp, QJMEDIA_FID_BROWSE_CHANGE_PATH, nullptr);
        return BT_STATUS_PENDING;
    case QJMEDIA_ADV_PATH_DOWN: {
        const UidData data{uidOf(control), 0, 0};
        postBrowse(kBrowseCdDown, QJMEDIA_FID_BROWSE_CHANGE_PATH, &data);
        return BT_STATUS_PENDING;
    }
    case QJMEDIA_ADV_PATH_ROOT:
        MEDIA_LOG(QJLOG_LEVEL_INFO, "Starting avrcp browsing cd to root procedure. ");
        postBrowse(kBrowseCdToRoot, QJMEDIA_FID_BROWSE_CHANGE_PATH, nullptr);
        return BT_STATUS_PENDING;
    default:
        return BT_STATUS_NOT_SUPPORTED;
    }
}

// The meaning of control.uid depends on the function: a start and end index for folder items, a
// player id in uid1 for set player, and a 64-bit item UID for attributes, play and add. Scopes are
// checked here, before posting, so the worker receives AVRCP scope values and a bad one is refused
// in the call itself.
BtStatus controlItem(const QUENTA_MediaControlAdv_t& control)
{
    const uint32_t function = control.mediacontrol.function;
    UidData data{uidOf(control), 0, 0};
    switch (function) {
    case QJMEDIA_ADV_FOLDER_ITEMS:
    case QJMEDIA_ADV_FOLDER_ITEMS_BARE: {
        FolderData folder{control.uid.uid1, control.uid.uid2, 0, function, 0};
        // The player list is a valid scope here and for the number of items. The functions that
        // name a single media item refuse it.
        if (!scopeOf(control.mediacontrol.value, true, folder.scope)) {
            return BT_STATUS_NOT_SUPPORTED;
        }
        postBrowse(kBrowseFolder, QJMEDIA_FID_BROWSE_FOLDER_ITEMS, &folder);
        return BT_STATUS_PENDING;
    }
    case QJMEDIA_ADV_ITEM_ATTRIBUTES:
        if (!scopeOf(control.mediacontrol.value, false, data.scope)) {
            return BT_STATUS_NOT_SUPPORTED;
        }
        // The origin marks the request as the application's, so that itemAttributesAnswer delivers
        // the record and the function-complete event to it.
        return browseItemAttributes(data.uid, data.scope, kItemAttrForApplication);
    case QJMEDIA_ADV_PLAY_ITEM:
    case QJMEDIA_ADV_ADD_TO_NOW_PLAYING: {
        if (!scopeOf(control.mediacontrol.value, false, data.scope)) {
            return BT_STATUS_NOT_SUPPORTED;
        }
        const bool play = function == QJMEDIA_ADV_PLAY_ITEM;
        // The function id travels with the signal, and playOrAdd ends a failed request with that
        // same id, so code and id have to be chosen as a pair.
        postBrowse(play ? kBrowsePlayItem : kBrowseAddToPlaying,
                   play ? QJMEDIA_FID_BROWSE_PLAY_ITEM : QJMEDIA_FID_BROWSE_ADD_TO_NOW_PLAYING, &data);
        return BT_STATUS_PENDING;
    }
    case QJMEDIA_ADV_SET_PLAYER: {
        const UidData player{control.uid.uid1, 0, 0};
        if (control.mediacontrol.value == QJMEDIA_ADV_ADDRESSED_PLAYER) {
            postBrowse(kBrowseSetAddressedPlayer, QJMEDIA_FID_BROWSE_SET_ADDRESSED_PLAYER, &player);
        } else if (control.mediacontrol.value == QJMEDIA_ADV_BROWSED_PLAYER) {
            postBrowse(kBrowseSetBrowsedPlayer, QJMEDIA_FID_BROWSE_SET_BROWSED_PLAYER, &player);
        } else {
            return BT_STATUS_NOT_SUPPORTED;
        }
        return BT_STATUS_PENDING;
    }
    case QJMEDIA_ADV_NUMBER_OF_ITEMS:
        if (!scopeOf(control.mediacontrol.value, true, data.scope)) {
            return BT_STATUS_NOT_SUPPORTED;
        }
        // Checked in the call, so the application gets the refusal as the return value and no
        // signal is posted.
        if (channel().avrcpChannel.remoteVersion < kAvrcp16) {
            MEDIA_LOG(QJLOG_LEVEL_INFO, "Remote device does not support GetNumOfItems, needs AVRCP 1.6 or above");
            return BT_STATUS_NOT_SUPPORTED;
        }
        postBrowse(kBrowseGetTotalNumOfItems, QJMEDIA_FID_BROWSE_NUMBER_OF_ITEMS, &data);
        return BT_STATUS_PENDING;
    default:
        return BT_STATUS_NOT_SUPPORTED;
    }
}

// The browsing channel's connect and disconnect.
void browseConnect()
{
    // The state is tested again because the signal is handled later than the call that posted it,
    // and the channel may have come up in between.
    Browse& b = channel().browse;
    if (b.connected != 0) {
        return;
    }
    const BtStatus status = AVRCP_BrowseConnect(&channel().avrcpChannel);
    MEDIA_LOG(QJLOG_LEVEL_INFO, "AVRCP_BrowseConnect status %d", status);
    // Pending means the outcome comes later, so the flag records that this side asked for the
    // connection. Any other status is final and ends the request here.
    if (status == BT_STATUS_PENDING) {
        b.connectRequested = 1;
        return;
    }
    browseComplete(QJMEDIA_FID_BROWSE_CONNECT, QJUTILS_ConvertBlueSdkStatus(status));
}

void browseDisconnect()
{
    Browse& b = channel().browse;
    if (b.connected == 0) {
        return;
    }
    const BtStatus status = AVRCP_BrowseDisconnect(&channel().avrcpChannel);
    MEDIA_LOG(QJLOG_LEVEL_INFO, "AVRCP_BrowseDisconnect status %d", status);
    if (status == BT_STATUS_PENDING) {
        b.disconnectRequested = 1;
        return;
    }
    browseComplete(QJMEDIA_FID_BROWSE_DISCONNECT, QJUTILS_ConvertBlueSdkStatus(status));
}

// An application's change path up or down; refused while cd to root climbs.
void changePath(bool up, const Signal& s)
{
    // Only the climbing loop blocks this. An ordinary change path leaves the state at
    // kCdRootNormalCd, which cdToRootOngoing does not count as ongoing.
    if (cdToRootOngoing()) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, up ? "Can not run Browse \"CD UP\" due to ongoing Browse \"CD TO ROOT\""
                                          : "Can not run Browse \"CD DOWN\" due to ongoing Browse \"CD TO ROOT\"");
        browseComplete(QJMEDIA_FID_BROWSE_CHANGE_PATH, QJSTATUS_BUSY);
        return;
    }
    if (channel().browse.connected == 0) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Browsing channel not connected.");
        browseComplete(QJMEDIA_FID_BROWSE_CHANGE_PATH, QJSTATUS_NO_CONNECTION);
        return;
    }
    AvrcpAdvancedPdu* pdu = allocBrowsePdu();
    if (pdu == nullptr) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Could not allocate memory!");
        browseComplete(QJMEDIA_FID_BROWSE_CHANGE_PATH, QJSTATUS_NO_MEMORY);
        return;
    }
    // Going up names no folder, so the UID stays all zero. The event data is read for down only,
    // since the up signal is posted without any.
    U8 uid[8]{};
    if (!up) {
        UidData data{};
        std::memcpy(&data, s.eventData, sizeof data);
        uidBytes(data.uid, uid);
    }
    MEDIA_LOG(QJLOG_LEVEL_INFO, up ? "NORMAL CD UP REQUEST" : "NORMAL CD DOWN REQUEST");
    const BtStatus status = AVRCP_CtChangePath(&channel().avrcpChannel, pdu, channel().meta.uidCounter,
                                               up ? AVRCP_DIR_UP : AVRCP_DIR_DOWN, uid);
    MEDIA_LOG(QJLOG_LEVEL_INFO, "AVRCP_CtChangePath status %d", status);
    // The state changes only once the command is out. While it is kCdRootNormalCd, cdToRoot
    // refuses to start, which keeps the answer to this command from being mixed up with a step of
    // the climb.
    if (status == BT_STATUS_PENDING) {
        cdToRootSetState(kCdRootNormalCd);
        return;
    }
    MEDIA_LOG(QJLOG_LEVEL_WARNING, "AVRCP_CtChangePath failed");
    freePdu(pdu);
    browseComplete(QJMEDIA_FID_BROWSE_CHANGE_PATH, QJSTATUS_ERROR);
}

void cdToRoot()
{
    Browse& b = channel().browse;
    // Any state but idle refuses, so this stops both a second climb and a climb started while an
    // ordinary change path is still unanswered.
    if (b.cdToRootState != kCdRootIdle) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Cannot allow cd to root procedure to run, state = %d",
                  static_cast<int>(b.cdToRootState));
        browseComplete(QJMEDIA_FID_BROWSE_CHANGE_PATH, QJSTATUS_NOT_ALLOWED);
        return;
    }
    MEDIA_LOG(QJLOG_LEVEL_INFO, "STARTING CD-TO-ROOT");
    // The state has to be set before the first step, because cdToRootStep returns at once in any
    // other state. The counter must be zeroed too: cdToRootReset leaves it at the maximum, which
    // would end the climb on its first step.
    cdToRootSetState(kCdRootLoopCdUp);
    b.cdToRootIterations = 0;
    cdToRootStep();
}

// A request's end when its command cannot be sent: the browsing channel or memory is missing.
AvrcpAdvancedPdu* browsePduOrComplete(uint32_t fid)
{
    // On a null result the request has already been completed, so callers just return and must not
    // complete it again.
    if (channel().browse.connected == 0) {
        browseComplete(fid, QJSTATUS_NO_CONNECTION);
        return nullptr;
    }
    AvrcpAdvancedPdu* pdu = allocBrowsePdu();
    if (pdu == nullptr) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Could not allocate a PDU");
        browseComplete(fid, QJSTATUS_NO_MEMORY);
    }
    return pdu;
}

// For commands on the control channel, so the browsing channel need not be connected. As with
// browsePduOrComplete, null means the request has already been ended.
AvrcpAdvancedPdu* controlPduOrComplete(uint32_t fid)
{
    AvrcpAdvancedPdu* pdu = allocCmdPdu();
    if (pdu == nullptr) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Could not allocate a PDU");
        browseComplete(fid, QJSTATUS_NO_MEMORY);
    }
    return pdu;
}

// The kit took the command, or the request ends with `failed`.
void sentOrComplete(BtStatus status, AvrcpAdvancedPdu* pdu, uint32_t fid, QJSTATUS_t failed)
{
    // After a pending status the PDU is in use by the kit and must not be touched here. With any
    // other status it still belongs to this side and is freed before the request ends.
    if (status == BT_STATUS_PENDING) {
        return;
    }
    freePdu(pdu);
    browseComplete(fid, failed);
}

void folderItems(const Signal& s)
{
    FolderData data{};
    std::memcpy(&data, s.eventData, sizeof data);
    Browse& b = channel().browse;
    // Set before anything can fail: browseComplete reads this flag to keep failures of the
    // library's own players list from the application. Both ways out of this method clear it
    // again, or the application's next folder request would lose its completion.
    b.folderItemsOwnNow = data.own;
    AvrcpAdvancedPdu* pdu = browsePduOrComplete(QJMEDIA_FID_BROWSE_FOLDER_ITEMS);
    if (pdu == nullptr) {
        b.folderItemsOwnNow = 0;
        return;
    }
    // Three cases: the player list sends 0, since players have no media attributes to choose; the
    // bare form sends 0xFF, by which AVRCP asks for no attributes; other folder requests send 7 or
    // 8 with the table. For 0 and 0xFF no list follows, hence the null pointer below.
    U8 count = attributeCount();
    if (data.scope == AVRCP_SCOPE_MEDIA_PLAYER_LIST) {
        count = 0;
    } else if (data.function == QJMEDIA_ADV_FOLDER_ITEMS_BARE) {
        count = 0xFF;
    }
    const BtStatus status = AVRCP_CtGetFolderItems(&channel().avrcpChannel, pdu, data.scope, data.start, data.end,
                                                   count, count == 0 || count == 0xFF ? nullptr : kItemAttributes);
    MEDIA_LOG(QJLOG_LEVEL_INFO, "QJMEDIA_EVENT_BrowseFolder status %d", status);
    // The owner is queued only for a command that went out, so that the queue holds no entry for a
    // request that gets no answer.
    if (status == BT_STATUS_PENDING) {
        b.folderItemsOwn.push_back(data.own);
    }
    sentOrComplete(status, pdu, QJMEDIA_FID_BROWSE_FOLDER_ITEMS, QJSTATUS_REMOTE_FAILURE);
    b.folderItemsOwnNow = 0;
}

void itemAttributes(const Signal& s)
{
    UidData data{};
    std::memcpy(&data, s.eventData, sizeof data);
    // This starting value stands when no PDU could be had, so that the code below treats that case
    // like a command the kit refused.
    BtStatus status = BT_STATUS_NO_CONNECTION;
    if (AvrcpAdvancedPdu* pdu = browsePduOrComplete(QJMEDIA_FID_BROWSE_ITEM_ATTRIBUTES); pdu != nullptr) {
        U8 uid[8];
        uidBytes(data.uid, uid);
        status = AVRCP_CtGetItemAttributes(&channel().avrcpChannel, pdu, channel().meta.uidCounter, uid, data.scope,
                                           attributeCount(), kItemAttributes);
        MEDIA_LOG(QJLOG_LEVEL_INFO, "QJMEDIA_EVENT_BrowseItemAttr status %d", status);
        sentOrComplete(status, pdu, QJMEDIA_FID_BROWSE_ITEM_ATTRIBUTES, QJSTATUS_REMOTE_FAILURE);
    }
    Browse& b = channel().browse;
    // Origins are queued in sending order, and itemAttributesAnswer takes them from the front, so
    // each command sent must add exactly one entry for answers to reach the right asker.
    if (status == BT_STATUS_PENDING) {
        b.itemAttrOrigins.push_back(static_cast<uint8_t>(data.origin));
    } else if (data.origin == kItemAttrForArt) {
        // The cover-art get waits for this answer: one that cannot be asked ends it as a track
        // without a handle would.
        b.itemAttrOrigins.push_back(kItemAttrForArt);
        postItemAttributes(QJSTATUS_NO_CONNECTION, nullptr, 0);
    }
}

void playOrAdd(const Signal& s)
{
    UidData data{};
    std::memcpy(&data, s.eventData, sizeof data);
    // Both commands use the control channel. s.fid is the play or the add id chosen in
    // controlItem, so a failure ends the request the application actually made.
    AvrcpAdvancedPdu* pdu = controlPduOrComplete(s.fid);
    if (pdu == nullptr) {
        return;
    }
    U8 uid[8];
    uidBytes(data.uid, uid);
    AvrcpChannel* kit = &channel().avrcpChannel;
    const uint16_t counter = channel().meta.uidCounter;
    BtStatus status = BT_STATUS_FAILED;
    if (s.code == kBrowsePlayItem) {
        status = AVRCP_CtPlayItem(kit, pdu, data.scope, uid, counter);
        MEDIA_LOG(QJLOG_LEVEL_INFO, "QJMEDIA_EVENT_BrowsePlayItem status %d", status);
    } else {
        status = AVRCP_CtAddToNowPlaying(kit, pdu, data.scope, uid, counter);
        MEDIA_LOG(QJLOG_LEVEL_INFO, "QJMEDIA_EVENT_BrowseAddToPlaying status %d", status);
    }
    sentOrComplete(status, pdu, s.fid, QJSTATUS_REMOTE_FAILURE);
}

void setPlayer(const Signal& s)
{
    UidData data{};
    std::memcpy(&data, s.eventData, sizeof data);
    const bool addressed = s.code == kBrowseSetAddressedPlayer;
    // The addressed player is set on the control channel and the browsed player on the browsing
    // channel, so the PDU must come from the matching allocator; only the second one needs
    // browsing to be connected.
    AvrcpAdvancedPdu* pdu = addressed ? controlPduOrComplete(s.fid) : browsePduOrComplete(s.fid);
    if (pdu == nullptr) {
        return;
    }
    // Player ids are 16 bits in AVRCP, so only the low half of uid1 is used: 0x00010002 would
    // select player 2.
    const U16 player = static_cast<U16>(data.uid);
    const BtStatus status = addressed ? AVRCP_CtSetAddressedPlayer(&channel().avrcpChannel, pdu, player)
                                      : AVRCP_CtSetBrowsedPlayer(&channel().avrcpChannel, pdu, player);
    MEDIA_LOG(QJLOG_LEVEL_INFO, "QJMEDIA_EVENT_BrowseSet status %d", status);
    sentOrComplete(status, pdu, s.fid, QJSTATUS_REMOTE_FAILURE);
}

void search(const Signal& s)
{
    // The signal carries the pointer, not the text. This handler owns the string that
    // QJMEDIA_MediaControlAdvSearch allocated and frees it at the end on every path, with or
    // without a PDU.
    char* text = nullptr;
    std::memcpy(&text, s.eventData, sizeof text);
    AvrcpAdvancedPdu* pdu = browsePduOrComplete(QJMEDIA_FID_BROWSE_SEARCH);
    if (pdu != nullptr) {
        const BtStatus status =
            AVRCP_CtSearch(&channel().avrcpChannel, pdu, AVRCP_CHARSET_UTF8,
                           QJUTF_Length8(reinterpret_cast<const uint8_t*>(text)), reinterpret_cast<const U8*>(text));
        MEDIA_LOG(QJLOG_LEVEL_INFO, "QJMEDIA_EVENT_BrowseSearch status %d", status);
        sentOrComplete(status, pdu, QJMEDIA_FID_BROWSE_SEARCH, QJSTATUS_REMOTE_FAILURE);
    }
    QJOSAL_Free(text);
}

void numberOfItems(const Signal& s)
{
    UidData data{};
    std::memcpy(&data, s.eventData, sizeof data);
    AvrcpAdvancedPdu* pdu = browsePduOrComplete(QJMEDIA_FID_BROWSE_NUMBER_OF_ITEMS);
    if (pdu == nullptr) {
        return;
    }
    const BtStatus status = AVRCP_CtGetNumberItems(&channel().avrcpChannel, pdu, data.scope);
    // Unlike the other item requests, a refusal here reports the kit's own status, converted, in
    // place of a general remote failure.
    sentOrComplete(status, pdu, QJMEDIA_FID_BROWSE_NUMBER_OF_ITEMS, QJUTILS_ConvertBlueSdkStatus(status));
}

// Declared ahead because handleBrowseSignal calls it; the definition follows in the second unnamed
// namespace.
void itemAttributesAnswer(const Signal& s);

} // namespace

// Shared by the application's request and the library's own, which differ only in origin. The UID
// is remembered at posting time, before the worker has sent the command, and a later request
// replaces it.
BtStatus browseItemAttributes(uint64_t uid, uint8_t scope, uint8_t origin)
{
    channel().browse.itemAttrUid = uid;
    const UidData data{uid, scope, origin};
    postBrowse(kBrowseItemAttr, QJMEDIA_FID_BROWSE_ITEM_ATTRIBUTES, &data);
    return BT_STATUS_PENDING;
}

void browsePlayersList()
{
    // Asks for the whole range, 0 to 0xFFFFFFFF, with own set to 1, so that a failure to send it
    // raises no function-complete event for the application.
    const FolderData folder{0, 0xFFFFFFFF, AVRCP_SCOPE_MEDIA_PLAYER_LIST, QJMEDIA_ADV_FOLDER_ITEMS, 1};
    postBrowse(kBrowseFolder, QJMEDIA_FID_BROWSE_FOLDER_ITEMS, &folder);
}

// Gives the number of event-data bytes of a signal, or -1 for codes not listed, among them
// connect, disconnect, up and cd to root, which are posted without data. Each size must match what
// the handler copies out with memcpy, so a new signal with data needs an entry here.
int browseSignalLength(uint32_t code)
{
    switch (code) {
    case kBrowseCdDown:
    case kBrowseItemAttr:
    case kBrowsePlayItem:
    case kBrowseAddToPlaying:
    case kBrowseSetAddressedPlayer:
    case kBrowseSetBrowsedPlayer:
    case kBrowseGetTotalNumOfItems:
        return sizeof(UidData);
    case kBrowseFolder:
        return sizeof(FolderData);
    case kBrowseItemAttrRsp:
        return sizeof(ItemAttrRsp);
    case kBrowseSearch:
        // Only the pointer is copied; the text stays on the heap until search frees it.
        return sizeof(char*);
    default:
        return -1;
    }
}

void handleBrowseSignal(const Signal& s)
{
    // This answer has to branch off before the guard below, since it may enter cover art, whose
    // lock comes first in the locking order. The other signals are handled entirely under the
    // stack lock.
    if (s.code == kBrowseItemAttrRsp) {
        itemAttributesAnswer(s);
        return;
    }
    StackGuard guard;
    switch (s.code) {
    case kBrowseConnect:
        browseConnect();
        break;
    case kBrowseDisconnect:
        browseDisconnect();
        break;
    case kBrowseCdUp:
    case kBrowseCdDown:
        changePath(s.code == kBrowseCdUp, s);
        break;
    case kBrowseCdToRoot:
        cdToRoot();
        break;
    // One further step of the climb; cdToRootStep ignores it if the climb has ended in the
    // meantime.
    case kBrowseCdToRootCdUp:
        cdToRootStep();
        break;
    case kBrowseFolder:
        folderItems(s);
        break;
    case kBrowseItemAttr:
        itemAttributes(s);
        break;
    case kBrowsePlayItem:
    case kBrowseAddToPlaying:
        playOrAdd(s);
        break;
    case kBrowseSetAddressedPlayer:
    case kBrowseSetBrowsedPlayer:
        setPlayer(s);
        break;
    case kBrowseSearch:
        search(s);
        break;
    case kBrowseGetTotalNumOfItems:
        numberOfItems(s);
        break;
    default:
        break;
    }
}

namespace {

// The answer of an item-attributes request goes to whoever asked: the application gets the
// record and the end of its request; the image-handle check passes on a record with a handle;
// a cover-art get that waits for the playing track's handle takes it. Cover art takes its own
// lock before the stack lock, so the stack lock is taken only after that.
void itemAttributesAnswer(const Signal& s)
{
    ItemAttrRsp rsp{};
    std::memcpy(&rsp, s.eventData, sizeof rsp);
    // The default also serves an answer that finds the queue empty, which is then handled as the
    // application's.
    uint8_t origin = kItemAttrForApplication;
    {
        StackGuard guard;
        Browse& b = channel().browse;
        if (b.itemAttrOrigins.empty()) {
            MEDIA_LOG(QJLOG_LEVEL_WARNING, "qjmedia_GetPending failed");
        } else {
            origin = b.itemAttrOrigins.front();
            b.itemAttrOrigins.pop_front();
        }
    }
    if (origin == kItemAttrForArt) {
        // A true result means cover art has taken over the block; otherwise it is still owned here
        // and must be freed. The stack lock was released at the end of the scope above, as the
        // locking order demands.
        if (!artTakeTrackAttributes(static_cast<QJSTATUS_t>(rsp.status), rsp.block)) {
            QJOSAL_Free(rsp.block);
        }
        return;
    }
    StackGuard guard;
    const auto* info = reinterpret_cast<const QJMEDIA_MediaInfo*>(rsp.block);
    if (origin == kItemAttrForApplication) {
        // The record goes out before the completion, so the application has the data when it
        // learns that the request ended. sendMediaData takes over the block, so it is freed here
        // only when it is not sent.
        if (rsp.status == QJSTATUS_OK && rsp.block != nullptr) {
            sendMediaData(QJMEDIA_DATA_MEDIA_ELEMENT, QJMEDIA_FID_BROWSE_ITEM_ATTRIBUTES, rsp.block, rsp.size);
        } else {
            quenta::freeOptional(rsp.block);
        }
        // Runs for success and failure alike, giving the application its one closing event.
        browseComplete(QJMEDIA_FID_BROWSE_ITEM_ATTRIBUTES, static_cast<QJSTATUS_t>(rsp.status));
    } else if (origin == kItemAttrForHandleCheck && rsp.status == QJSTATUS_OK && info != nullptr &&
               info->imageHandle[0] != 0) {
        // Sent with QJMEDIA_FID_NONE and no completion, since no application request stands behind
        // a handle check.
        sendMediaData(QJMEDIA_DATA_MEDIA_ELEMENT, QJMEDIA_FID_NONE, rsp.block, rsp.size);
    } else {
        QJOSAL_Free(rsp.block);
    }
}

} // namespace

// The cd-to-root state and its loop.
void cdToRootReset()
{
    // The counter rests at the maximum, not at 0, so a step cannot send anything until cdToRoot
    // has zeroed it.
    Browse& b = channel().browse;
    b.cdToRootState = kCdRootIdle;
    b.cdToRootIterations = kCdToRootMaxIterations;
    b.cdToRootLastItemCnt = 0;
}

void cdToRootSetState(uint32_t state)
{
    Browse& b = channel().browse;
    MEDIA_LOG(QJLOG_LEVEL_DEBUG, "qjmedia_BrwsSetCdToRootState: old state: %d -> new state: %d",
              static_cast<int>(b.cdToRootState), static_cast<int>(state));
    b.cdToRootState = state;
}

bool cdToRootOngoing()
{
    // True only for the climbing loop; an ordinary change path waiting for its answer does not
    // count.
    const bool ongoing = channel().browse.cdToRootState == kCdRootLoopCdUp;
    MEDIA_LOG(QJLOG_LEVEL_DEBUG, "qjmedia_BrwsIsCdToRootOngoing = %d", ongoing ? 1 : 0);
    return ongoing;
}

// Sends one change-path-up command per call. A sent command leaves the state as it is, and the
// next step comes with kBrowseCdToRootCdUp; every failure falls through to the reset and ends the
// application's request with its status.
void cdToRootStep()
{
    Browse& b = channel().browse;
    if (b.cdToRootState != kCdRootLoopCdUp) {
        return;
    }
    QJSTATUS_t status = QJSTATUS_OK;
    if (b.connected == 0) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Browsing channel not connected.");
        status = QJSTATUS_NO_CONNECTION;
    } else if (++b.cdToRootIterations >= kCdToRootMaxIterations) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING,
                  "The cd to root folder functionality reached maximum number of iterations ( max=%d )",
                  static_cast<int>(kCdToRootMaxIterations));
        status = QJSTATUS_ERROR;
    } else if (AvrcpAdvancedPdu* pdu = allocBrowsePdu(); pdu == nullptr) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Could not allocate memory!");
        status = QJSTATUS_NO_MEMORY;
    } else {
        MEDIA_LOG(QJLOG_LEVEL_INFO, "CD-TO-ROOT: SENDING CD UP REQUEST");
        const U8 none[8]{};
        const BtStatus sent = AVRCP_CtChangePath(&channel().avrcpChannel, pdu, channel().meta.uidCounter, AVRCP_DIR_UP, none);
        if (sent == BT_STATUS_PENDING) {
            MEDIA_LOG(QJLOG_LEVEL_INFO, "Running Change Path to get up in folder tree.");
            return;
        }
        MEDIA_LOG(QJLOG_LEVEL_WARNING, " AVRCP_CtChangePath (cd up) failed, status = %d ", sent);
        freePdu(pdu);
        status = QJSTATUS_NOT_ALLOWED;
    }
    // The state returns to idle before the event is raised, so that a new change path or climb is
    // no longer refused once the application hears of the end.
    cdToRootReset();
    browseComplete(QJMEDIA_FID_BROWSE_CHANGE_PATH, status);
}

// Either an A2DP state other than none or a connected control channel is enough; with neither,
// browseComplete raises no event.
bool browseReportable()
{
    const Channel& ch = channel();
    return ch.a2dpState != QJMEDIA_A2DP_NONE || ch.ctrlState == kBrowseCtrlConnected;
}

// The single gate for browsing completions. The own-list flag is set only while folderItems runs,
// so it silences just the failures met while sending the library's own request.
void browseComplete(uint32_t fid, QJSTATUS_t status)
{
    if (fid == QJMEDIA_FID_BROWSE_FOLDER_ITEMS && channel().browse.folderItemsOwnNow != 0) {
        return;
    }
    if (browseReportable()) {
        functionComplete(fid, status);
    }
}

// Takes over the block: it is freed here when too long and handed to sendData otherwise, so
// callers must not touch it afterwards.
void sendMediaData(uint32_t kind, uint32_t fid, uint8_t* block, uint32_t length)
{
    // sendData takes a 16-bit length. 65535 still fits, while 65536 would be cut to 0 by the cast
    // below.
    if (length > 0xFFFF) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Record of kind %d too long (%d)", static_cast<int>(kind),
                  static_cast<int>(length));
        QJOSAL_Free(block);
        return;
    }
    sendData(kind, block, static_cast<uint16_t>(length), fid);
}

AvrcpAdvancedPdu* allocBrowsePdu()
{
    // The parameter buffer is sized by the browsing channel's transmit MTU, so a zero MTU yields
    // no PDU at all, even with memory available.
    const U16 mtu = AVRCP_GetBrowsingTxMtuSize(&channel().avrcpChannel);
    if (mtu == 0) {
        return nullptr;
    }
    auto* pdu = static_cast<AvrcpAdvancedPdu*>(QJOSAL_Malloc(sizeof(AvrcpAdvancedPdu)));
    if (pdu == nullptr) {
        return nullptr;
    }
    *pdu = AvrcpAdvancedPdu{};
    pdu->parms = static_cast<U8*>(QJOSAL_Malloc(mtu));
    // The PDU is already allocated at this point and would leak if only null were returned.
    if (pdu->parms == nullptr) {
        QJOSAL_Free(pdu);
        return nullptr;
    }
    return pdu;
}

bool browseTextTaken(uint16_t charset)
{
    // UTF-8 text is always taken; text in another character set only while meta.utf8Accepted is
    // set.
    return charset == AVRCP_CHARSET_UTF8 || channel().meta.utf8Accepted != 0;
}

// Puts the whole browsing state back to its start: connection flags, remembered UID, both owner
// queues and the climb.
void browseReset()
{
    Browse& b = channel().browse;
    b.connected = b.connectRequested = b.disconnectRequested = 0;
    b.itemAttrUid = 0;
    b.itemAttrOrigins.clear();
    b.folderItemsOwn.clear();
    b.folderItemsOwnNow = 0;
    cdToRootReset();
}

// Narrower than browseReset: it marks browsing as down and drops the owners of unanswered
// requests, so that an answer arriving later cannot be matched to an old entry.
void browseControlDown()
{
    Browse& b = channel().browse;
    b.connected = 0;
    b.itemAttrOrigins.clear();
    b.folderItemsOwn.clear();
}

// With AVRCP disabled there can be no browsing connection, so that counts as down. Otherwise a set
// connected flag settles it, and the kit is asked only when the flag is clear.
bool isBrowsingConnectionDown()
{
    Channel& ch = channel();
    if (ch.settings.avrcpEnabled == 0) {
        return true;
    }
    if (ch.browse.connected != 0) {
        return false;
    }
    return AvctpIsConnected(&ch.avrcpChannel) == FALSE;
}

} // namespace quenta::media

using namespace quenta::media;

extern "C" {

QJSTATUS_t QJMEDIA_MediaControlAdv(QUENTA_ServiceId id, QUENTA_MediaControlAdv_t control)
{
    if (vars().initialised == 0) {
        return QJSTATUS_ERROR;
    }
    StackGuard guard;
    // The id must be that of the current channel and its control channel must be connected, even
    // for requests that use only the browsing channel. The guard stays held to the end, so the
    // helpers read the channel state under the lock.
    if (id.id != channel().update.id.id || channel().ctrlState != kBrowseCtrlConnected) {
        return QJSTATUS_NO_CONNECTION;
    }
    QJSTATUS_t direct = QJSTATUS_OK;
    BtStatus status = BT_STATUS_NOT_SUPPORTED;
    switch (control.mediacontrol.function) {
    case QJMEDIA_ADV_BROWSE_CHANNEL:
        direct = QJSTATUS_OK;
        status = controlBrowseChannel(control, direct);
        // QJSTATUS_NO_ACTION is returned as it is, because the accompanying BT_STATUS_SUCCESS
        // would hide that nothing was done.
        if (direct != QJSTATUS_OK) {
            return direct;
        }
        break;
    case QJMEDIA_ADV_CHANGE_PATH:
        status = controlChangePath(control);
        break;
    default:
        status = controlItem(control);
        break;
    }
    return QJUTILS_ConvertBlueSdkStatus(status);
}

QJSTATUS_t QJMEDIA_MediaControlAdvSearch(QUENTA_ServiceId id, const char* utf8String)
{
    if (vars().initialised == 0) {
        return QJSTATUS_ERROR;
    }
    {
        // The lock covers only the check; measuring, allocating and copying the text need no
        // channel state and run without it.
        StackGuard guard;
        if (id.id != channel().update.id.id || channel().ctrlState != kBrowseCtrlConnected) {
            return QJSTATUS_NO_CONNECTION;
        }
    }
    if (utf8String == nullptr) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    const uint16_t length = QJUTF_Length8(reinterpret_cast<const uint8_t*>(utf8String));
    // The worker reads the text after this call has returned, when the caller's buffer may be
    // gone, so a private copy is made. The extra byte holds the terminator: "abc" takes 4 bytes.
    // The sum is done in 32 bits, so a length of 65535 does not wrap to 0.
    auto* copy = static_cast<char*>(QJOSAL_Malloc(static_cast<uint32_t>(length) + 1));
    if (copy == nullptr) {
        return QJSTATUS_OS_ERROR;
    }
    std::memcpy(copy, utf8String, length);
    copy[length] = 0;
    // The address of the pointer is passed because the signal copies sizeof(char*) bytes from it.
    // Once posted, the copy belongs to search; if posting fails no handler will run, so it is
    // freed here.
    if (postSignal(kBrowseSearch, QJMEDIA_FID_BROWSE_SEARCH, &copy) != QJSTATUS_OK) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "qjmedia_PostIESignalOnQ failed");
        QJOSAL_Free(copy);
    }
    return QJSTATUS_OK;
}

} // extern "C"
