// The kit's browsing events for the media service: the browsing channel opening and closing, the
// phone's answers with the records the application gets from them, time-outs and PDUs given back.
// Everything the phone sent is read through the kit's parsers, within the answer's bytes; a record
// that does not fit is dropped with a warning, and a text is cut so that it never ends inside a
// UTF-8 sequence.

#include "quenta/media/qjmediaadvavrcp.h"

#include <stackkit/obex.h>

#include <quenta/qjosal_heap.h>
#include <quenta/qjutf.h>
#include <quenta/qjutils.h>

#include <cstdlib>
#include <cstring>

namespace quenta::media {
namespace {

// Spare bytes added to each QJMEDIA_MediaInfo block on top of the sizes computed for its texts,
// both for folder items and for item-attributes answers.
constexpr uint32_t kMediaInfoSlack = 8;

// Decides which attribute ids textBytes reserves room for. An id missing here adds nothing to the
// block size, so a text stored for it would have no reserved space.
bool isTextAttribute(uint32_t id)
{
    return id == 1 || id == 2 || id == 3 || id == 6;
}

// Gives log text only; a code without a case of its own reads as AVRCP_ERR_OTHER, so the log does
// not tell such codes apart.
const char* errorName(uint8_t code)
{
    switch (code) {
    case AVRCP_ERR_NO_ERROR:
        return "AVRCP_ERR_NO_ERROR";
    case AVRCP_ERR_INVALID_DIRECTION:
        return "AVRCP_ERR_INVALID_DIRECTION";
    case AVRCP_ERR_NOT_A_DIRECTORY:
        return "AVRCP_ERR_NOT_A_DIRECTORY";
    case AVRCP_ERR_DOES_NOT_EXIST:
        return "AVRCP_ERR_DOES_NOT_EXIST";
    case AVRCP_ERR_RANGE_OUT_OF_BOUNDS:
        return "AVRCP_ERR_RANGE_OUT_OF_BOUNDS";
    case AVRCP_ERR_UID_CHANGED:
        return "AVRCP_ERR_UID_CHANGED";
    default:
        return "AVRCP_ERR_OTHER";
    }
}

// Walks the attributes of an answer: at most `count`, and none past the answer's end.
template <typename Visit>
void forEachAttribute(AvrcpCursor cursor, uint8_t count, Visit visit)
{
    // The cursor is a copy, so the same attributes can be walked twice: once by textBytes to size
    // the block and once by storeAttributes to fill it. A null position or a zero count visits
    // nothing.
    for (uint8_t i = 0; i < count && cursor.pos != nullptr; ++i) {
        AvrcpItemAttribute attribute{};
        cursor = AVRCP_CtParseNextAttribute(cursor, &attribute);
        // The parser reports an attribute that does not fit through a null position. The walk
        // stops before the visit, so the half-filled attribute is never seen, while the earlier
        // ones stay visited.
        if (cursor.pos == nullptr) {
            MEDIA_LOG(QJLOG_LEVEL_WARNING, "Attribute %d does not fit in the answer", static_cast<int>(i));
            return;
        }
        visit(attribute);
    }
}

// Bytes the texts of a record's attributes take: each taken text and its terminator.
uint32_t textBytes(AvrcpCursor attributes, uint8_t count)
{
    uint32_t bytes = 0;
    forEachAttribute(attributes, count, [&](const AvrcpItemAttribute& a) {
        if (isTextAttribute(a.id) && a.length != 0 && browseTextTaken(a.charset)) {
            // The extra byte is the terminator. Two taken texts of 5 and 7 bytes give 6 + 8 = 14,
            // and an empty one adds nothing.
            bytes += a.length + 1u;
        }
    });
    return bytes;
}

// A bounded writer over the tail of a record: next is the first free byte and end is one past the
// last. Stored texts lie back to back, each with its terminator, and belong to the block they are
// written into.
struct TextArea {
    char* next;
    char* end;

    char* store(const U8* text, uint16_t length, const char* what)
    {
        // Cuts an incomplete UTF-8 sequence off the end. Two ASCII letters followed by only the
        // first byte of a two-byte character have length 3 and are stored as 2 bytes.
        const uint16_t clean = QJUTF_GetRealLength8(text, length);
        if (clean != length) {
            MEDIA_LOG(QJLOG_LEVEL_INFO, "%s was truncated to clean up UTF-8 ending. Old length: %d, new length: %d",
                      what, length, clean);
        }
        // The room must cover the text and its terminator: 5 clean bytes need 6 free ones. On
        // refusal next does not move, so a later, shorter text can still be stored.
        if (next == nullptr || static_cast<size_t>(end - next) < clean + 1u) {
            return nullptr;
        }
        char* at = next;
        std::memcpy(at, text, clean);
        at[clean] = 0;
        next += clean + 1;
        return at;
    }
};

// The attributes of a song into its record's text area, which starts right after the record.
void storeAttributes(QJMEDIA_MediaInfo& info, uint32_t& textOffset, AvrcpCursor attributes, uint8_t count)
{
    const bool utf8 = channel().meta.utf8Accepted != 0;
    forEachAttribute(attributes, count, [&](const AvrcpItemAttribute& a) {
        // Empty attributes are skipped here just as in textBytes. The offset is shared by
        // reference through the whole walk, so that sendMediaElement can place a name behind the
        // texts already stored.
        if (a.length != 0) {
            parseMediaAttribute(utf8, info, textOffset, AvrcpMediaAttr{a.id, a.charset, a.length, a.value});
        }
    });
}

// The phone sends the UID with its most significant byte first. Bytes 00 00 00 01 00 00 00 02 give
// high = 1 and low = 2.
void uidWords(const U8* uid, uint32_t& low, uint32_t& high)
{
    high = QJUTILS_LoadBE32(uid);
    low = QJUTILS_LoadBE32(uid + 4);
}

// Record builders rely on the zeroing: fields they do not set read as 0 or null, and text copied
// without a terminator is still terminated. Returns null when memory is missing, so callers check
// before they fill the record.
uint8_t* allocZeroed(uint32_t size)
{
    auto* block = static_cast<uint8_t*>(QJOSAL_Malloc(size));
    if (block != nullptr) {
        std::memset(block, 0, size);
    }
    return block;
}

// A record of `header` bytes with the item's name after it; none when memory is missing.
uint8_t* recordWithName(uint32_t header, const AvrcpFolderItem& item, const char* what, uint32_t& size,
                        const char*& name)
{
    const uint16_t clean = QJUTF_GetRealLength8(item.name, item.nameLength);
    if (clean != item.nameLength) {
        MEDIA_LOG(QJLOG_LEVEL_INFO, "%s name was truncated to clean up UTF-8 ending. Old length: %d, new length: %d",
                  what, item.nameLength, clean);
    }
    // Room for the terminator is added even for an empty name. A 4-byte name makes the block
    // header + 5 bytes, and the last byte stays 0 from the allocation.
    size = header + clean + 1u;
    uint8_t* block = allocZeroed(size);
    // The name stays null when the item has no usable name or the allocation failed, so the caller
    // must test the block, not the name, to detect missing memory.
    name = nullptr;
    if (block != nullptr && clean != 0) {
        std::memcpy(block + header, item.name, clean);
        // The pointer leads into the record's own block, so the name lives exactly as long as the
        // record and must not be freed separately.
        name = reinterpret_cast<const char*>(block + header);
    }
    return block;
}

void sendPlayerItem(const AvrcpFolderItem& item)
{
    uint32_t size = 0;
    const char* name = nullptr;
    uint8_t* block = recordWithName(sizeof(QJMEDIA_PlayerItem), item, "Player", size, name);
    // Without memory this one player is dropped silently; the walk in handleFolderItems goes on
    // with the next item.
    if (block == nullptr) {
        return;
    }
    auto* p = reinterpret_cast<QJMEDIA_PlayerItem*>(block);
    p->playerId = item.playerId;
    p->name = name;
    p->majorType = item.majorType;
    p->subType = item.subType;
    // Play states 0 to 4 are shifted to 16 to 20, so 1 becomes 17. Anything above 4 becomes 255.
    p->playStatus = item.playStatus <= 4 ? item.playStatus + 16u : 255u;
    std::memcpy(p->features, item.features, sizeof p->features);
    // Ties one bit of the phone's feature mask to the record field it sets, so a new feature needs
    // only a new row. The byte is an index into the mask and the bit is a mask within that byte.
    struct Flag {
        uint8_t byte, bit;
        uint8_t QJMEDIA_PlayerItem::*field;
        const char* text;
    };
    static const Flag kFlags[] = {
        {7, 0x08, &QJMEDIA_PlayerItem::browsing, "Player supports: Browsing"},
        {7, 0x10, &QJMEDIA_PlayerItem::searching, "Player supports: Searching"},
        {7, 0x20, &QJMEDIA_PlayerItem::addToNowPlaying, "Player supports: AddToNowPlaying"},
        {7, 0x40, &QJMEDIA_PlayerItem::uniqueUids, "Player supports: Unique UIDs in Browse-tree"},
        {8, 0x04, &QJMEDIA_PlayerItem::persistentUids, "Player supports: Persistent UIDs"},
        {8, 0x10, &QJMEDIA_PlayerItem::coverArt, "Player supports: Cover-Art"},
    };
    for (const Flag& f : kFlags) {
        // With features[7] equal to 0x18, the bits 0x08 and 0x10 match, so browsing and searching
        // become 1 and the other fields of byte 7 keep their 0.
        if ((item.features[f.byte] & f.bit) != 0) {
            p->*f.field = 1;
            MEDIA_LOG(QJLOG_LEVEL_INFO, "%s", f.text);
        }
    }
    // The block is handed over here: sendMediaData also frees it when it cannot be queued, so it
    // must not be touched afterwards. No function id is attached, since the request is ended
    // separately by handleFolderItems.
    sendMediaData(QJMEDIA_DATA_PLAYER_ITEM, QJMEDIA_FID_NONE, block, size);
}

void sendFolderItem(const AvrcpFolderItem& item)
{
    uint32_t size = 0;
    const char* name = nullptr;
    uint8_t* block = recordWithName(sizeof(QJMEDIA_FolderItem), item, "Folder", size, name);
    if (block == nullptr) {
        return;
    }
    auto* f = reinterpret_cast<QJMEDIA_FolderItem*>(block);
    uidWords(item.uid, f->uidLow, f->uidHigh);
    f->name = name;
    f->folderType = item.folderType;
    // Only the exact value 1 counts as playable; any other value from the phone is reported as 0.
    f->playable = item.playable == 1 ? 1 : 0;
    sendMediaData(QJMEDIA_DATA_FOLDER_ITEM, QJMEDIA_FID_NONE, block, size);
}

void sendMediaElement(const AvrcpFolderItem& item)
{
    // Room for the item's name is always reserved, although it is used only when no title
    // attribute was stored. A 5-byte title and a 5-byte name add 6 + 6 bytes to the record and its
    // slack.
    const uint32_t size =
        sizeof(QJMEDIA_MediaInfo) + kMediaInfoSlack + textBytes(item.attributes, item.attrCount) + item.nameLength + 1u;
    uint8_t* block = allocZeroed(size);
    if (block == nullptr) {
        return;
    }
    auto* info = reinterpret_cast<QJMEDIA_MediaInfo*>(block);
    uidWords(item.uid, info->uid1, info->uid2);
    info->mediaType = item.mediaType;
    uint32_t textOffset = 0;
    storeAttributes(*info, textOffset, item.attributes, item.attrCount);
    // The title attribute wins over the item's name. This test works only after storeAttributes
    // has run, and because the zeroed record leaves title null when nothing was stored.
    if (info->title == nullptr && item.nameLength != 0) {
        // The area begins behind the attribute texts, counted from the first byte after the
        // record. Starting at offset 0 would overwrite the texts that the record already points
        // to.
        TextArea area{reinterpret_cast<char*>(info + 1) + textOffset, reinterpret_cast<char*>(block + size)};
        info->title = area.store(item.name, item.nameLength, "Song name");
    }
    sendMediaData(QJMEDIA_DATA_MEDIA_ELEMENT, QJMEDIA_FID_NONE, block, size);
}

void handleFolderItems(const AvrcpBrowseParms& b)
{
    Channel& ch = channel();
    ch.meta.uidCounter = b.uidCounter;
    MEDIA_LOG(QJLOG_LEVEL_INFO, "Get folder items %d", b.itemCount);
    // An answer without items ends the request as a remote failure, and no record is sent.
    if (b.itemCount == 0) {
        browseComplete(QJMEDIA_FID_BROWSE_FOLDER_ITEMS, QJSTATUS_REMOTE_FAILURE);
        return;
    }
    AvrcpCursor cursor = b.items;
    for (uint16_t i = 0; i < b.itemCount; ++i) {
        AvrcpFolderItem item{};
        cursor = AVRCP_CtParseNextFolderItem(cursor, &item);
        // Once an item does not fit, the start of the next one is unknown, so the walk ends. Items
        // already sent stand, and the request still completes with QJSTATUS_OK below.
        if (cursor.pos == nullptr) {
            MEDIA_LOG(QJLOG_LEVEL_WARNING, "Folder item %d does not fit in the answer", static_cast<int>(i));
            break;
        }
        // The range test relies on the three item types being numbered in a row. Types outside it
        // skip the charset test and end in the default case with a warning.
        if (item.type >= AVRCP_ITEM_MEDIA_PLAYER && item.type <= AVRCP_ITEM_MEDIA_ELEMENT && !browseTextTaken(item.charset)) {
            MEDIA_LOG(QJLOG_LEVEL_WARNING, "No support of char set %d", item.charset);
            // Only this item is left out; the cursor has already moved past it, so the next one
            // can be read.
            continue;
        }
        switch (item.type) {
        case AVRCP_ITEM_MEDIA_PLAYER:
            sendPlayerItem(item);
            break;
        case AVRCP_ITEM_FOLDER:
            sendFolderItem(item);
            break;
        case AVRCP_ITEM_MEDIA_ELEMENT:
            sendMediaElement(item);
            break;
        default:
            MEDIA_LOG(QJLOG_LEVEL_WARNING, "Folder item not handled %d", item.type);
            break;
        }
    }
    // Completion comes after the items, so the records of this answer are sent before the request
    // is reported as ended.
    browseComplete(QJMEDIA_FID_BROWSE_FOLDER_ITEMS, QJSTATUS_OK);
}

// Unlike the other answers, success and failure both go through postItemAttributes, because the
// worker knows who asked. That is why handleBrowseResponse calls this before its common failure
// check.
void handleItemAttributes(const AvrcpCallbackParms& parms, const AvrcpBrowseParms& b)
{
    if (b.errorCode != AVRCP_ERR_NO_ERROR) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Failed to get item attributes");
        postItemAttributes(QJUTILS_ConvertBlueSdkStatus(parms.status), nullptr, 0);
        return;
    }
    MEDIA_LOG(QJLOG_LEVEL_INFO, "GetItemAttributes, numAttrs: %d", b.attrCount);
    const uint32_t size = sizeof(QJMEDIA_MediaInfo) + kMediaInfoSlack + textBytes(b.attributes, b.attrCount);
    uint8_t* block = allocZeroed(size);
    if (block == nullptr) {
        postItemAttributes(QJSTATUS_NO_MEMORY, nullptr, 0);
        return;
    }
    auto* info = reinterpret_cast<QJMEDIA_MediaInfo*>(block);
    // The UID is taken from the stored request and not from the answer. For 0x0000000100000002,
    // uid1 becomes 2 and uid2 becomes 1, the same low-then-high order as in sendMediaElement.
    const uint64_t uid = channel().browse.itemAttrUid;
    info->uid1 = static_cast<uint32_t>(uid);
    info->uid2 = static_cast<uint32_t>(uid >> 32);
    uint32_t textOffset = 0;
    storeAttributes(*info, textOffset, b.attributes, b.attrCount);
    postItemAttributes(QJSTATUS_OK, block, size);
}

void handleBrowsedPlayer(const AvrcpBrowseParms& b)
{
    MEDIA_LOG(QJLOG_LEVEL_INFO, "Set Browsed player %d", static_cast<int>(b.numItems));
    channel().meta.uidCounter = b.uidCounter;
    const bool names = browseTextTaken(b.charset);
    // The folder names as they fit in the answer, each behind its 16-bit length.
    uint32_t namesBytes = 0;
    uint8_t fitting = 0;
    // First of two passes: it counts the names that lie wholly within the answer and the bytes
    // they need, so the block can be allocated once. With an unsupported charset it does not run,
    // and no names are stored.
    for (const U8* p = b.folderPath.pos; names && p != nullptr && fitting < b.folderDepth;) {
        // Both the 2-byte length and the text must fit. With 6 bytes left and a length of 5, only
        // 4 remain after the length, so the walk stops there. The remaining bytes are compared, so
        // no pointer past the end is formed.
        if (b.folderPath.end - p < 2 || b.folderPath.end - (p + 2) < QJUTILS_LoadBE16(p)) {
            MEDIA_LOG(QJLOG_LEVEL_WARNING, "Folder name %d does not fit in the answer", static_cast<int>(fitting));
            break;
        }
        const uint16_t length = QJUTILS_LoadBE16(p);
        // Uses the same cleaned length as TextArea::store, so the sum is exactly what the second
        // pass writes. A 6-byte name cut to 5 needs 6 bytes with its terminator.
        namesBytes += QJUTF_GetRealLength8(p + 2, length) + 1u;
        // The step uses the length as sent, not the cleaned one; otherwise the next length would
        // be read from inside this name.
        p += 2 + length;
        ++fitting;
    }
    const uint32_t size = sizeof(QJMEDIA_BrowsedPlayer) + namesBytes;
    uint8_t* block = allocZeroed(size);
    if (block != nullptr) {
        auto* player = reinterpret_cast<QJMEDIA_BrowsedPlayer*>(block);
        player->uidCounter = b.uidCounter;
        player->numItems = b.numItems;
        player->depth = b.folderDepth;
        TextArea area{reinterpret_cast<char*>(block + sizeof(QJMEDIA_BrowsedPlayer)),
                      reinterpret_cast<char*>(block + size)};
        const U8* p = b.folderPath.pos;
        // The second pass needs no bounds checks of its own, because it covers only the names the
        // first pass found to fit.
        for (uint8_t i = 0; i < fitting; ++i) {
            const uint16_t length = QJUTILS_LoadBE16(p);
            const char* stored = area.store(p + 2, length, "Folder");
            // Only the first name gets a pointer. The others follow it directly, each behind the
            // terminator of the one before, and folderNames stays null when no name was taken.
            if (i == 0) {
                player->folderNames = stored;
            }
            p += 2 + length;
        }
        sendMediaData(QJMEDIA_DATA_BROWSED_PLAYER, QJMEDIA_FID_BROWSE_SET_BROWSED_PLAYER, block, size);
    }
    browseComplete(QJMEDIA_FID_BROWSE_SET_BROWSED_PLAYER, QJSTATUS_OK);
}

void handleNumberOfItems(const AvrcpBrowseParms& b)
{
    MEDIA_LOG(QJLOG_LEVEL_INFO, "AVRCP_OP_GET_NUMBER_ITEMS, items: %d", static_cast<int>(b.numItems));
    channel().meta.uidCounter = b.uidCounter;
    uint8_t* block = allocZeroed(sizeof(QJMEDIA_ItemCount));
    if (block != nullptr) {
        auto* count = reinterpret_cast<QJMEDIA_ItemCount*>(block);
        count->numItems = b.numItems;
        count->uidCounter = b.uidCounter;
        sendMediaData(QJMEDIA_DATA_ITEM_COUNT, QJMEDIA_FID_BROWSE_NUMBER_OF_ITEMS, block, sizeof(QJMEDIA_ItemCount));
    }
    browseComplete(QJMEDIA_FID_BROWSE_NUMBER_OF_ITEMS, QJSTATUS_OK);
}

// Called for a successful change path, whether single or a step of the climb to the root. A single
// one is reported and completed at once, while a climb step only wakes the worker.
void changePathAnswered(uint32_t items)
{
    Browse& b = channel().browse;
    MEDIA_LOG(QJLOG_LEVEL_INFO, "Change path: Items %d", static_cast<int>(items));
    artCheckDisconnect();
    if (cdToRootOngoing()) {
        MEDIA_LOG(QJLOG_LEVEL_INFO, "CD-TO-ROOT: CD UP RSP");
        // Kept because the climb ends with a refused step, which brings no count. changePathFailed
        // then reports this last value as the item count of the root.
        b.cdToRootLastItemCnt = items;
        if (postSignal(kBrowseCdToRootCdUp, QJMEDIA_FID_BROWSE_CHANGE_PATH, nullptr) != QJSTATUS_OK) {
            MEDIA_LOG(QJLOG_LEVEL_WARNING, "qjmedia_PostIESignalOnQ failed");
        }
        // The application's request stays open here: neither the path update nor the completion is
        // sent until the climb ends.
        return;
    }
    MEDIA_LOG(QJLOG_LEVEL_INFO, "NORMAL CD RSP");
    sendUpdate(QJMEDIA_UPDATE_PATH, 0, items, QJMEDIA_FID_NONE);
    cdToRootReset();
    browseComplete(QJMEDIA_FID_BROWSE_CHANGE_PATH, QJSTATUS_OK);
}

void changePathFailed(uint8_t errorCode)
{
    Browse& b = channel().browse;
    // Read before the reset below, which ends the climb. The iteration count and the last item
    // count are likewise used before it.
    const bool loop = cdToRootOngoing();
    QJSTATUS_t status = QJSTATUS_REMOTE_FAILURE;
    // During a climb these two errors mean there is nothing above the current folder, so they are
    // the normal way to finish. Outside it they blame the caller's parameter, and other errors
    // stay a remote failure in both cases.
    if (errorCode == AVRCP_ERR_INVALID_DIRECTION || errorCode == AVRCP_ERR_DOES_NOT_EXIST) {
        if (!loop) {
            status = QJSTATUS_INVALID_PARAMETER;
        } else if (b.cdToRootIterations == 1) {
            MEDIA_LOG(QJLOG_LEVEL_INFO,
                      "CD-TO-ROOT: Invalid direction, no action, since we are already at the root level.");
            // A refusal on step 1 means the path never changed, so no path update is sent. If
            // steps 1 and 2 were answered and step 3 is refused, the branch below sends the count
            // from step 2 and completes with QJSTATUS_OK.
            status = QJSTATUS_NO_ACTION;
        } else {
            MEDIA_LOG(QJLOG_LEVEL_INFO, "CD-TO-ROOT: Invalid dir rsp for cd up req, root folder reached.");
            sendUpdate(QJMEDIA_UPDATE_PATH, 0, b.cdToRootLastItemCnt, QJMEDIA_FID_NONE);
            status = QJSTATUS_OK;
        }
    }
    cdToRootReset();
    browseComplete(QJMEDIA_FID_BROWSE_CHANGE_PATH, status);
}

void handleBrowseResponse(const AvrcpCallbackParms& parms, const AvrcpBrowseParms& b)
{
    const uint32_t fid = browseFidOfPdu(b.pduId);
    MEDIA_LOG(QJLOG_LEVEL_INFO, "Browse Rsp OP: %s FID: %d %s", browsePduName(b.pduId), static_cast<int>(fid),
              errorName(b.errorCode));
    // The test relies on the numeric order of the function ids: a PDU whose id lies outside this
    // range is logged and dropped without a completion.
    if (fid < QJMEDIA_FID_BROWSE_CHANGE_PATH || fid > QJMEDIA_FID_BROWSE_NUMBER_OF_ITEMS) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Programming error, function out of scope: %d", static_cast<int>(fid));
        return;
    }
    const bool failed = b.errorCode != AVRCP_ERR_NO_ERROR;
    switch (b.pduId) {
    case AVRCP_PDU_CHANGE_PATH:
        // A single change path is over with any answer, good or bad, so its state ends before the
        // answer is handled. The climbing state is left alone, because the functions below still
        // need to recognise it.
        if (channel().browse.cdToRootState == kCdRootNormalCd) {
            cdToRootSetState(kCdRootIdle);
        }
        // Change path has its own failure handling, since a refusal can be the successful end of a
        // climb. It must therefore be dealt with before the common failure check.
        if (failed) {
            changePathFailed(b.errorCode);
        } else {
            changePathAnswered(b.numItems);
        }
        return;
    case AVRCP_PDU_GET_ITEM_ATTRIBUTES:
        handleItemAttributes(parms, b);
        return;
    default:
        break;
    }
    // For the remaining PDUs the phone's error code appears only in the log; the application gets
    // a plain remote failure.
    if (failed) {
        browseComplete(fid, QJSTATUS_REMOTE_FAILURE);
        return;
    }
    switch (b.pduId) {
    case AVRCP_PDU_GET_FOLDER_ITEMS:
        handleFolderItems(b);
        break;
    case AVRCP_PDU_SET_BROWSED_PLAYER:
        handleBrowsedPlayer(b);
        break;
    case AVRCP_PDU_SEARCH:
        MEDIA_LOG(QJLOG_LEVEL_INFO, "Search complete, number of items: %d", static_cast<int>(b.numItems));
        channel().meta.uidCounter = b.uidCounter;
        sendUpdate(QJMEDIA_UPDATE_SEARCH, 0, b.numItems, QJMEDIA_FID_NONE);
        browseComplete(fid, QJSTATUS_OK);
        break;
    case AVRCP_PDU_GET_TOTAL_NUMBER_OF_ITEMS:
        handleNumberOfItems(b);
        break;
    default:
        // An accepted PDU that carries no data for the application just ends its request.
        browseComplete(fid, QJSTATUS_OK);
        break;
    }
}

// Cleans up for a command the phone did not answer in time. A climb to the root is abandoned here,
// so no further step is requested and the request ends with a time-out.
void handleBrowseTimeout(const AvrcpBrowseParms& b)
{
    const uint32_t fid = browseFidOfPdu(b.pduId);
    MEDIA_LOG(QJLOG_LEVEL_INFO, "Browse Timeout FID: %d", static_cast<int>(fid));
    Browse& browse = channel().browse;
    if (fid == QJMEDIA_FID_BROWSE_CHANGE_PATH) {
        if (browse.cdToRootState == kCdRootNormalCd) {
            cdToRootSetState(kCdRootIdle);
        } else if (cdToRootOngoing()) {
            MEDIA_LOG(QJLOG_LEVEL_WARNING, "CD-TO-ROOT: TIMEOUT ( CD UP FAILED )");
            cdToRootReset();
        }
    }
    if (fid == QJMEDIA_FID_BROWSE_ITEM_ATTRIBUTES) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Failed to get item attributes");
        postItemAttributes(QJSTATUS_REMOTE_TIMEOUT, nullptr, 0);
        // The worker takes the result to whoever asked, so reporting a completion here as well
        // would end the request twice.
        return;
    }
    if (fid >= QJMEDIA_FID_BROWSE_CONNECT && fid <= QJMEDIA_FID_BROWSE_NUMBER_OF_ITEMS &&
        !(fid == QJMEDIA_FID_BROWSE_FOLDER_ITEMS && browse.folderItemsOwnNow != 0)) {
        // Reached for ids from connect to number of items, except a folder-items request marked as
        // own by browseCallback, whose time-out is not reported to the application.
        QJMEDIA_RequestResult result{channel().update.id, QJSTATUS_REMOTE_TIMEOUT};
        sendEvent(QUENTA_EVENT_FUNCTION_COMPLETE, fid, &result, sizeof result);
    }
}

// Called when the kit gives a command's PDU back. After a successful send only the PDU is
// released, since the answer or a time-out ends the request later; after a failed send the request
// is ended here too.
void handleBrowseTxDone(const AvrcpCallbackParms& parms, const AvrcpBrowseParms& b)
{
    const uint32_t fid = browseFidOfPdu(b.pduId);
    if (parms.status != BT_STATUS_SUCCESS) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Browse Rsp OP: %s FID: %d %s Status: %d", browsePduName(b.pduId),
                  static_cast<int>(fid), errorName(b.errorCode), parms.status);
        // A command that never went out has no answer to end the cd-to-root loop or its change
        // path; item attributes end as an unanswered request, for whoever asked.
        if (fid == QJMEDIA_FID_BROWSE_ITEM_ATTRIBUTES) {
            postItemAttributes(QJUTILS_ConvertBlueSdkStatus(parms.status), nullptr, 0);
        } else {
            if (fid == QJMEDIA_FID_BROWSE_CHANGE_PATH) {
                cdToRootReset();
            }
            browseComplete(fid, QJUTILS_ConvertBlueSdkStatus(parms.status));
        }
    }
    MEDIA_LOG(QJLOG_LEVEL_DEBUG, "Browse PDU handled %s, free data", browsePduName(b.pduId));
    // Runs after success and failure alike, so each PDU given back through this event is released
    // once.
    freePdu(b.pdu);
}

void handleBrowseConnect()
{
    Browse& b = channel().browse;
    MEDIA_LOG(QJLOG_LEVEL_INFO, "Browse Connected");
    b.connected = 1;
    // Remembered before the flag is cleared, because both the update and the completion depend on
    // it. A channel the phone opened gets an update with no function id and no completion.
    const bool ours = b.connectRequested != 0;
    b.connectRequested = 0;
    sendUpdate(QJMEDIA_UPDATE_BROWSING, QJMEDIA_BROWSING_CONNECTED, 0,
               ours ? QJMEDIA_FID_BROWSE_CONNECT : QJMEDIA_FID_NONE);
    // The imaging channel rides on the browsing channel.
    artOpenWithBrowsing(channel().avrcpChannel.remoteVersion);
    if (ours) {
        browseComplete(QJMEDIA_FID_BROWSE_CONNECT, QJSTATUS_OK);
    }
}

void handleBrowseDisconnect(const AvrcpCallbackParms& parms)
{
    Channel& ch = channel();
    Browse& b = ch.browse;
    MEDIA_LOG(QJLOG_LEVEL_INFO, "Browse Disconnected");
    const bool hciLoss = parms.discReason == 3 || parms.discReason == 5;
    if (hciLoss) {
        MEDIA_LOG(QJLOG_LEVEL_INFO, "Browse Disconnected L2CAP Disconnected, hciReason 0x%02X",
                  ME_GetLatestHciErrCode());
    }
    // Saved before the flag is cleared: it later tells a channel that was open and closed from one
    // that never came up.
    const bool wasUp = b.connected != 0;
    b.connected = 0;
    uint32_t fid = QJMEDIA_FID_NONE;
    // The most specific pending request gets the result: a connect first, then a browsing
    // disconnect, then a disconnect of the whole service. With none pending, the application gets
    // the update but no completion.
    if (b.connectRequested != 0) {
        fid = QJMEDIA_FID_BROWSE_CONNECT;
    } else if (b.disconnectRequested != 0) {
        fid = QJMEDIA_FID_BROWSE_DISCONNECT;
    } else if (ch.disconnectRequested != 0) {
        fid = QJMEDIA_FID_DISCONNECT;
    }
    b.connectRequested = b.disconnectRequested = 0;
    sendUpdate(QJMEDIA_UPDATE_BROWSING, QJMEDIA_BROWSING_DISCONNECTED, 0, fid);
    MEDIA_LOG(QJLOG_LEVEL_INFO, "Resetting all cd to root related data and states");
    // No answer can arrive on a closed channel, so a climb in progress would otherwise stay marked
    // as ongoing.
    cdToRootReset();
    artCloseWithBrowsing(ch.avrcpChannel.remoteVersion);
    if (fid != QJMEDIA_FID_NONE) {
        // The order matters: a lost link gives QJSTATUS_NO_CONNECTION even if the channel was up.
        // Without a loss, a connect that never succeeded gives QJSTATUS_NOT_SUPPORTED, and closing
        // an open channel gives QJSTATUS_OK.
        const QJSTATUS_t status = hciLoss ? QJSTATUS_NO_CONNECTION : !wasUp ? QJSTATUS_NOT_SUPPORTED : QJSTATUS_OK;
        if (browseReportable()) {
            QJMEDIA_RequestResult result{ch.update.id, static_cast<uint32_t>(status)};
            sendEvent(QUENTA_EVENT_FUNCTION_COMPLETE, fid, &result, sizeof result);
        }
    }
    // With nothing else of the phone left, the service is down; an imaging channel still closing
    // reports it when it is gone.
    if (ch.a2dpState == QJMEDIA_A2DP_NONE && ch.ctrlState != kBrowseCtrlConnecting &&
        ch.ctrlState != kBrowseCtrlConnected && artConnectionDown()) {
        generateServiceDisconnected({parms.discReason, ME_GetLatestHciErrCode()});
    }
}

} // namespace

// Takes over the block in every case: it travels with the signal when that is queued and is freed
// here when it is not. Callers must not use or free it afterwards.
void postItemAttributes(QJSTATUS_t status, uint8_t* block, uint32_t size)
{
    const ItemAttrRsp rsp{static_cast<uint32_t>(status), size, block};
    if (postSignal(kBrowseItemAttrRsp, QJMEDIA_FID_BROWSE_ITEM_ATTRIBUTES, &rsp) != QJSTATUS_OK) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "qjmedia_PostIESignalOnQ failed");
        QJOSAL_Free(block);
    }
}

// Maps a PDU to the function id under which its request is completed. A new PDU needs an entry
// here, or its answers and time-outs cannot be matched to a request.
uint32_t browseFidOfPdu(uint8_t pduId)
{
    switch (pduId) {
    case AVRCP_PDU_CHANGE_PATH:
        return QJMEDIA_FID_BROWSE_CHANGE_PATH;
    case AVRCP_PDU_GET_FOLDER_ITEMS:
        return QJMEDIA_FID_BROWSE_FOLDER_ITEMS;
    case AVRCP_PDU_GET_ITEM_ATTRIBUTES:
        return QJMEDIA_FID_BROWSE_ITEM_ATTRIBUTES;
    case AVRCP_PDU_PLAY_ITEM:
        return QJMEDIA_FID_BROWSE_PLAY_ITEM;
    case AVRCP_PDU_ADD_TO_NOW_PLAYING:
        return QJMEDIA_FID_BROWSE_ADD_TO_NOW_PLAYING;
    case AVRCP_PDU_SET_ADDRESSED_PLAYER:
        return QJMEDIA_FID_BROWSE_SET_ADDRESSED_PLAYER;
    case AVRCP_PDU_SET_BROWSED_PLAYER:
        return QJMEDIA_FID_BROWSE_SET_BROWSED_PLAYER;
    case AVRCP_PDU_SEARCH:
        return QJMEDIA_FID_BROWSE_SEARCH;
    case AVRCP_PDU_GET_TOTAL_NUMBER_OF_ITEMS:
        return QJMEDIA_FID_BROWSE_NUMBER_OF_ITEMS;
    default:
        return QJMEDIA_FID_NONE;
    }
}

// Covers fewer PDUs than browseFidOfPdu: play item, add to now playing and set addressed player
// are logged as unknown although they have a function id.
const char* browsePduName(uint8_t pduId)
{
    switch (pduId) {
    case AVRCP_PDU_CHANGE_PATH:
        return "AVRCP_OP_CHANGE_PATH";
    case AVRCP_PDU_GET_FOLDER_ITEMS:
        return "AVRCP_OP_GET_FOLDER_ITEMS";
    case AVRCP_PDU_GET_ITEM_ATTRIBUTES:
        return "AVRCP_OP_GET_ITEM_ATTRIBUTES";
    case AVRCP_PDU_SET_BROWSED_PLAYER:
        return "AVRCP_OP_SET_BROWSED_PLAYER";
    case AVRCP_PDU_SEARCH:
        return "AVRCP_OP_SEARCH";
    case AVRCP_PDU_GET_TOTAL_NUMBER_OF_ITEMS:
        return "AVRCP_OP_GET_NUMBER_ITEMS";
    default:
        return "AVRCP_OP_UNKNOWN";
    }
}

// Entry point for the kit's browsing events. Connect and disconnect are handled first, because
// they need no browse parameters; the other events are dropped when those are missing.
void browseCallback(AvrcpChannel*, const AvrcpCallbackParms& parms)
{
    switch (parms.event) {
    case AVRCP_EVENT_BROWSE_CONNECT:
        handleBrowseConnect();
        return;
    case AVRCP_EVENT_BROWSE_DISCONNECT:
        handleBrowseDisconnect(parms);
        return;
    default:
        break;
    }
    if (parms.browse == nullptr) {
        return;
    }
    const AvrcpBrowseParms& b = *parms.browse;
    Browse& browse = channel().browse;
    // A folder-items answer, time-out or failed send ends the oldest folder-items request.
    const bool ending = parms.event == AVRCP_EVENT_BROWSE_RESPONSE || parms.event == AVRCP_EVENT_BROWSE_CMD_TIMEOUT ||
                        (parms.event == AVRCP_EVENT_BROWSE_TX_DONE && parms.status != BT_STATUS_SUCCESS);
    // Requests are matched to their ends by order alone, so exactly one entry must leave the queue
    // per ended request. A successful send is not an end; removing an entry for it would shift the
    // marks of all later requests.
    if (ending && b.pduId == AVRCP_PDU_GET_FOLDER_ITEMS && !browse.folderItemsOwn.empty()) {
        browse.folderItemsOwnNow = browse.folderItemsOwn.front();
        browse.folderItemsOwn.pop_front();
    }
    switch (parms.event) {
    case AVRCP_EVENT_BROWSE_RESPONSE:
        handleBrowseResponse(parms, b);
        break;
    case AVRCP_EVENT_BROWSE_CMD_TIMEOUT:
        handleBrowseTimeout(b);
        break;
    case AVRCP_EVENT_BROWSE_TX_DONE:
        handleBrowseTxDone(parms, b);
        break;
    default:
        break;
    }
    // The mark is valid only while this event is handled. Left set, it would make
    // handleBrowseTimeout treat a later folder-items time-out as an own request when the queue is
    // empty.
    browse.folderItemsOwnNow = 0;
}

} // namespace quenta::media
