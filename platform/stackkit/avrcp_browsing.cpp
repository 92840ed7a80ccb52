// The kit's AVRCP browsing channel and the controller commands on browsed items. Commands go to
// the phone one at a time in the order the host sent them: in the next stack pass the kit gives
// the PDU back (the TX-done event) and reports the phone's answer, or starts the command time-out
// when the phone stays silent. Answers are decoded from the phone's bytes; items and attributes
// stay bytes that the host walks with the parsers, bounded by the answer's end.

#include "avrcp_browsing_kit.h"
#include "byte_order.h"
#include "avrcp_link.h"
#include "hf_unit.h"
#include "kit_record.h"
#include "phone_model.h"

#include <stackkit/avrcp_browsing.h>
#include <stackkit/avrcp_control.h>
#include <stackkit/browsing_control.h>

#include <array>
#include <cstring>
#include <deque>
#include <vector>

namespace stackkit {
namespace {

struct BrowseCommand {
    AvrcpAdvancedPdu* pdu;
    U8 pduId;
    bool onControl; // play item, add to now playing, set addressed player
    bool sent;      // its PDU is the host's again
};

struct Browsing {
    AvrcpChannel* channel = nullptr; // the control channel the browsing channel belongs to
    bool up = false;
    bool connecting = false;
    U8 phone[6]{};
    std::deque<BrowseCommand> commands;
    bool commandOut = false;
    EvmTimer timeout{};
    U32 generation = 0; // a closed channel ends its pending work
};

Browsing browsing;

using Addr6 = std::array<U8, 6>;

Addr6 addr6(const U8* addr)
{
    Addr6 a{};
    std::memcpy(a.data(), addr, 6);
    return a;
}

bool controlUp(AvrcpChannel* channel)
{
    return channel != nullptr && channel->callback != nullptr && channel->state == 3 && channel->remDev != nullptr;
}

void report(AvrcpCallbackParms& parms)
{
    AvrcpChannel* ch = browsing.channel;
    if (ch == nullptr || ch->callback == nullptr) {
        return;
    }
    parms.remDev = ch->remDev;
    ch->callback(ch, &parms);
}

void reportBrowse(U8 event, BtStatus status, AvrcpBrowseParms& browse)
{
    AvrcpCallbackParms parms{};
    parms.event = event;
    parms.status = status;
    // The controller commands are answered as the control channel's metadata commands are.
    AvrcpAdvParms adv{};
    if (event >= AVRCP_EVENT_ADV_RESPONSE && event <= AVRCP_EVENT_ADV_TX_DONE) {
        adv.op = browse.pduId;
        adv.errorCode = browse.errorCode;
        adv.txPdu = event == AVRCP_EVENT_ADV_TX_DONE ? browse.pdu : nullptr;
        parms.advParms = &adv;
    } else {
        parms.browse = &browse;
    }
    report(parms);
}

void reportBrowse(U8 event, BtStatus status, AvrcpBrowseParms& browse);

// Ends every queued command: those that never went out give their PDUs back as failed, and the
// one the phone had not answered yet ends as unanswered.
void failCommands()
{
    EvmCancelTimer(&browsing.timeout);
    ++browsing.generation;
    std::deque<BrowseCommand> left;
    left.swap(browsing.commands);
    browsing.commandOut = false;
    for (const BrowseCommand& c : left) {
        AvrcpBrowseParms failed{};
        failed.pduId = c.pduId;
        if (c.sent) {
            reportBrowse(c.onControl ? AVRCP_EVENT_ADV_CMD_TIMEOUT : AVRCP_EVENT_BROWSE_CMD_TIMEOUT, BT_STATUS_FAILED,
                         failed);
            continue;
        }
        failed.pdu = c.pdu;
        reportBrowse(c.onControl ? AVRCP_EVENT_ADV_TX_DONE : AVRCP_EVENT_BROWSE_TX_DONE, BT_STATUS_NO_CONNECTION,
                     failed);
    }
}

void down(U16 reason, bool withEvent)
{
    const bool wasOpen = browsing.up || browsing.connecting;
    failCommands();
    browsing.up = false;
    browsing.connecting = false;
    if (wasOpen) {
        phoneBrowseConnected(browsing.phone, false);
    }
    if (withEvent && wasOpen) {
        AvrcpCallbackParms parms{};
        parms.event = AVRCP_EVENT_BROWSE_DISCONNECT;
        parms.discReason = reason;
        report(parms);
    }
}

// Runs `work` in the next pass unless the browsing channel it belongs to has closed.
void later(std::function<void()> work)
{
    const U32 generation = browsing.generation;
    hfLater([generation, work] {
        StackLock lock;
        if (generation == browsing.generation) {
            work();
        }
    });
}

void sendNext();

// Decodes the phone's answer; a truncated one is reported as the phone's internal error.
AvrcpBrowseParms decode(U8 pduId, const std::vector<U8>& answer)
{
    AvrcpBrowseParms b{};
    b.pduId = pduId;
    const U8* p = answer.data();
    const size_t n = answer.size();
    if (n < 1) {
        b.errorCode = AVRCP_ERR_INTERNAL;
        return b;
    }
    b.errorCode = p[0];
    if (b.errorCode != AVRCP_ERR_NO_ERROR) {
        return b;
    }
    const U8* end = p + n;
    bool fits = true;
    switch (pduId) {
    case AVRCP_PDU_CHANGE_PATH:
        fits = n >= 5;
        if (fits) {
            b.numItems = be32(p + 1);
        }
        break;
    case AVRCP_PDU_GET_FOLDER_ITEMS:
        fits = n >= 5;
        if (fits) {
            b.uidCounter = be16(p + 1);
            b.itemCount = be16(p + 3);
            b.items = {p + 5, end};
        }
        break;
    case AVRCP_PDU_GET_ITEM_ATTRIBUTES:
        fits = n >= 2;
        if (fits) {
            b.attrCount = p[1];
            b.attributes = {p + 2, end};
        }
        break;
    case AVRCP_PDU_SET_BROWSED_PLAYER:
        fits = n >= 10;
        if (fits) {
            b.uidCounter = be16(p + 1);
            b.numItems = be32(p + 3);
            b.charset = be16(p + 7);
            b.folderDepth = p[9];
            b.folderPath = {p + 10, end};
        }
        break;
    case AVRCP_PDU_SEARCH:
    case AVRCP_PDU_GET_TOTAL_NUMBER_OF_ITEMS:
        fits = n >= 7;
        if (fits) {
            b.uidCounter = be16(p + 1);
            b.numItems = be32(p + 3);
        }
        break;
    default:
        break;
    }
    if (!fits) {
        AvrcpBrowseParms bad{};
        bad.pduId = pduId;
        bad.errorCode = AVRCP_ERR_INTERNAL;
        return bad;
    }
    return b;
}

void finish()
{
    browsing.commandOut = false;
    sendNext();
}

void commandTimedOut(EvmTimer*)
{
    StackLock lock;
    if (!browsing.commandOut || browsing.commands.empty()) {
        return;
    }
    const BrowseCommand c = browsing.commands.front();
    browsing.commands.pop_front();
    AvrcpBrowseParms b{};
    b.pduId = c.pduId;
    reportBrowse(c.onControl ? AVRCP_EVENT_ADV_CMD_TIMEOUT : AVRCP_EVENT_BROWSE_CMD_TIMEOUT, BT_STATUS_FAILED, b);
    finish();
}

void sendNext()
{
    if (browsing.commandOut || browsing.commands.empty()) {
        return;
    }
    browsing.commandOut = true;
    later([] {
        browsing.commands.front().sent = true;
        const BrowseCommand c = browsing.commands.front();
        std::vector<U8> answer;
        const bool answered = phoneBrowseAnswer(browsing.phone, c.pduId, c.pdu->parms, c.pdu->parmLen, answer);
        // The PDU went out: it is the host's again.
        AvrcpBrowseParms sent{};
        sent.pdu = c.pdu;
        sent.pduId = c.pduId;
        const U32 generation = browsing.generation;
        reportBrowse(c.onControl ? AVRCP_EVENT_ADV_TX_DONE : AVRCP_EVENT_BROWSE_TX_DONE, BT_STATUS_SUCCESS, sent);
        if (generation != browsing.generation) {
            return;
        }
        if (!answered) {
            startTimer(browsing.timeout, STACKKIT_AVRCP_COMMAND_TIMEOUT_MS, commandTimedOut, nullptr);
            return;
        }
        browsing.commands.pop_front();
        AvrcpBrowseParms b = decode(c.pduId, answer);
        reportBrowse(c.onControl ? AVRCP_EVENT_ADV_RESPONSE : AVRCP_EVENT_BROWSE_RESPONSE,
                     b.errorCode == AVRCP_ERR_NO_ERROR ? BT_STATUS_SUCCESS : BT_STATUS_FAILED, b);
        if (generation == browsing.generation) {
            finish();
        }
    });
}

// Queues a command whose parameters the caller wrote with `write` into the host's buffer; `size`
// is their length. Browsing commands need the browsing channel and fit in the phone's MTU.
BtStatus queue(AvrcpChannel* channel, AvrcpAdvancedPdu* pdu, U8 pduId, bool onControl, size_t size,
               const std::function<void(U8*)>& write)
{
    if (pdu == nullptr || pdu->parms == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    if (!controlUp(channel)) {
        return BT_STATUS_NO_CONNECTION;
    }
    if (!onControl && (!browsing.up || browsing.channel != channel)) {
        return BT_STATUS_NO_CONNECTION;
    }
    if (size > (onControl ? AVRCP_MAX_PDU_PARMS : phoneBrowseMtu(browsing.phone))) {
        return BT_STATUS_INVALID_PARM;
    }
    if (onControl) {
        browsing.channel = channel;
        std::memcpy(browsing.phone, channel->remDev->bdAddr.addr, 6);
    }
    write(pdu->parms);
    pdu->op = pduId;
    pdu->parmLen = static_cast<U16>(size);
    browsing.commands.push_back({pdu, pduId, onControl, false});
    sendNext();
    return BT_STATUS_PENDING;
}

bool within(const AvrcpCursor& c, size_t n)
{
    return c.pos != nullptr && c.end != nullptr && c.pos <= c.end && static_cast<size_t>(c.end - c.pos) >= n;
}

} // namespace

void browsingControlDown()
{
    down(0, true);
}

void browsingForget()
{
    down(0, false);
    browsing.channel = nullptr;
}

} // namespace stackkit

using namespace stackkit;

extern "C" {

BtStatus AVRCP_BrowseConnect(AvrcpChannel* channel)
{
    recordCall("AVRCP_BrowseConnect");
    StackLock lock;
    if (!controlUp(channel)) {
        return BT_STATUS_NO_CONNECTION;
    }
    if (browsing.up || browsing.connecting) {
        return BT_STATUS_IN_PROGRESS;
    }
    browsing.channel = channel;
    std::memcpy(browsing.phone, channel->remDev->bdAddr.addr, 6);
    browsing.connecting = true;
    ++browsing.generation;
    // A phone without browsing refuses the channel's L2CAP connection.
    const bool supported = (channel->remoteFeatures & 0x0040) != 0;
    later([supported] {
        if (!supported) {
            browsing.connecting = false;
            AvrcpCallbackParms parms{};
            parms.event = AVRCP_EVENT_BROWSE_DISCONNECT;
            parms.discReason = 0x0002;
            report(parms);
            return;
        }
        browsing.connecting = false;
        browsing.up = true;
        phoneBrowseConnected(browsing.phone, true);
        AvrcpCallbackParms parms{};
        parms.event = AVRCP_EVENT_BROWSE_CONNECT;
        report(parms);
    });
    return BT_STATUS_PENDING;
}

BtStatus AVRCP_BrowseDisconnect(AvrcpChannel* channel)
{
    recordCall("AVRCP_BrowseDisconnect");
    StackLock lock;
    if (channel == nullptr || channel != browsing.channel || !browsing.up) {
        return BT_STATUS_NO_CONNECTION;
    }
    hfLater([generation = browsing.generation] {
        StackLock inner;
        if (generation == browsing.generation) {
            down(0, true);
        }
    });
    return BT_STATUS_PENDING;
}

U16 AVRCP_GetBrowsingTxMtuSize(AvrcpChannel* channel)
{
    StackLock lock;
    if (channel == nullptr || channel != browsing.channel || !browsing.up) {
        return 0;
    }
    return phoneBrowseMtu(browsing.phone);
}

BOOL AvctpIsConnected(AvrcpChannel* channel)
{
    StackLock lock;
    return channel != nullptr && channel == browsing.channel && browsing.up ? TRUE : FALSE;
}

BtStatus AVRCP_CtChangePath(AvrcpChannel* channel, AvrcpAdvancedPdu* pdu, U16 uidCounter, U8 direction, const U8* uid)
{
    recordCall("AVRCP_CtChangePath");
    StackLock lock;
    return queue(channel, pdu, AVRCP_PDU_CHANGE_PATH, false, 11, [&](U8* p) {
        storeBe16(p, uidCounter);
        p[2] = direction;
        if (uid != nullptr) {
            std::memcpy(p + 3, uid, 8);
        } else {
            std::memset(p + 3, 0, 8);
        }
    });
}

BtStatus AVRCP_CtGetFolderItems(AvrcpChannel* channel, AvrcpAdvancedPdu* pdu, U8 scope, U32 start, U32 end,
                                U8 attrCount, const U32* attrIds)
{
    recordCall("AVRCP_CtGetFolderItems");
    StackLock lock;
    const U8 listed = attrCount == 0xFF || attrIds == nullptr ? 0 : attrCount;
    return queue(channel, pdu, AVRCP_PDU_GET_FOLDER_ITEMS, false, 10u + 4u * listed, [&](U8* p) {
        p[0] = scope;
        storeBe32(p + 1, start);
        storeBe32(p + 5, end);
        p[9] = attrCount;
        for (U8 i = 0; i < listed; ++i) {
            storeBe32(p + 10 + 4 * i, attrIds[i]);
        }
    });
}

BtStatus AVRCP_CtGetItemAttributes(AvrcpChannel* channel, AvrcpAdvancedPdu* pdu, U16 uidCounter, const U8* uid,
                                   U8 scope, U8 attrCount, const U32* attrIds)
{
    recordCall("AVRCP_CtGetItemAttributes");
    StackLock lock;
    if (uid == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    const U8 listed = attrIds == nullptr ? 0 : attrCount;
    return queue(channel, pdu, AVRCP_PDU_GET_ITEM_ATTRIBUTES, false, 12u + 4u * listed, [&](U8* p) {
        p[0] = scope;
        std::memcpy(p + 1, uid, 8);
        storeBe16(p + 9, uidCounter);
        p[11] = listed;
        for (U8 i = 0; i < listed; ++i) {
            storeBe32(p + 12 + 4 * i, attrIds[i]);
        }
    });
}

BtStatus AVRCP_CtSetBrowsedPlayer(AvrcpChannel* channel, AvrcpAdvancedPdu* pdu, U16 playerId)
{
    recordCall("AVRCP_CtSetBrowsedPlayer");
    StackLock lock;
    return queue(channel, pdu, AVRCP_PDU_SET_BROWSED_PLAYER, false, 2, [&](U8* p) { storeBe16(p, playerId); });
}

BtStatus AVRCP_CtSearch(AvrcpChannel* channel, AvrcpAdvancedPdu* pdu, U16 charset, U16 length, const U8* text)
{
    recordCall("AVRCP_CtSearch");
    StackLock lock;
    if (text == nullptr && length != 0) {
        return BT_STATUS_INVALID_PARM;
    }
    return queue(channel, pdu, AVRCP_PDU_SEARCH, false, 4u + length, [&](U8* p) {
        storeBe16(p, charset);
        storeBe16(p + 2, length);
        if (length != 0) {
            std::memcpy(p + 4, text, length);
        }
    });
}

BtStatus AVRCP_CtGetNumberItems(AvrcpChannel* channel, AvrcpAdvancedPdu* pdu, U8 scope)
{
    recordCall("AVRCP_CtGetNumberItems");
    StackLock lock;
    return queue(channel, pdu, AVRCP_PDU_GET_TOTAL_NUMBER_OF_ITEMS, false, 1, [&](U8* p) { p[0] = scope; });
}

BtStatus AVRCP_CtPlayItem(AvrcpChannel* channel, AvrcpAdvancedPdu* pdu, U8 scope, const U8* uid, U16 uidCounter)
{
    recordCall("AVRCP_CtPlayItem");
    StackLock lock;
    if (uid == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    return queue(channel, pdu, AVRCP_PDU_PLAY_ITEM, true, 11, [&](U8* p) {
        p[0] = scope;
        std::memcpy(p + 1, uid, 8);
        storeBe16(p + 9, uidCounter);
    });
}

BtStatus AVRCP_CtAddToNowPlaying(AvrcpChannel* channel, AvrcpAdvancedPdu* pdu, U8 scope, const U8* uid,
                                 U16 uidCounter)
{
    recordCall("AVRCP_CtAddToNowPlaying");
    StackLock lock;
    if (uid == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    return queue(channel, pdu, AVRCP_PDU_ADD_TO_NOW_PLAYING, true, 11, [&](U8* p) {
        p[0] = scope;
        std::memcpy(p + 1, uid, 8);
        storeBe16(p + 9, uidCounter);
    });
}

BtStatus AVRCP_CtSetAddressedPlayer(AvrcpChannel* channel, AvrcpAdvancedPdu* pdu, U16 playerId)
{
    recordCall("AVRCP_CtSetAddressedPlayer");
    StackLock lock;
    return queue(channel, pdu, AVRCP_PDU_SET_ADDRESSED_PLAYER, true, 2, [&](U8* p) { storeBe16(p, playerId); });
}

AvrcpCursor AVRCP_CtParseNextFolderItem(AvrcpCursor cursor, AvrcpFolderItem* item)
{
    const AvrcpCursor bad{nullptr, nullptr};
    if (item == nullptr) {
        return bad;
    }
    *item = AvrcpFolderItem{};
    if (!within(cursor, 3)) {
        return bad;
    }
    const U8 type = cursor.pos[0];
    const U16 length = be16(cursor.pos + 1);
    if (!within({cursor.pos + 3, cursor.end}, length)) {
        return bad;
    }
    const U8* p = cursor.pos + 3;
    const U8* itemEnd = p + length;
    auto name = [&](const U8* at, size_t fixed) {
        // The name's length is the phone's: it must lie inside the item.
        item->charset = be16(at);
        item->nameLength = be16(at + 2);
        if (length < fixed || static_cast<size_t>(itemEnd - (at + 4)) < item->nameLength) {
            return false;
        }
        item->name = at + 4;
        return true;
    };
    bool ok = true;
    switch (type) {
    case AVRCP_ITEM_MEDIA_PLAYER:
        ok = length >= 28;
        if (ok) {
            item->playerId = be16(p);
            item->majorType = p[2];
            item->subType = be32(p + 3);
            item->playStatus = p[7];
            std::memcpy(item->features, p + 8, 16);
            ok = name(p + 24, 28);
        }
        break;
    case AVRCP_ITEM_FOLDER:
        ok = length >= 14;
        if (ok) {
            std::memcpy(item->uid, p, 8);
            item->folderType = p[8];
            item->playable = p[9];
            ok = name(p + 10, 14);
        }
        break;
    case AVRCP_ITEM_MEDIA_ELEMENT:
        ok = length >= 14;
        if (ok) {
            std::memcpy(item->uid, p, 8);
            item->mediaType = p[8];
            ok = name(p + 9, 13);
            if (ok) {
                const U8* attrs = item->name + item->nameLength;
                ok = attrs < itemEnd;
                if (ok) {
                    item->attrCount = attrs[0];
                    item->attributes = {attrs + 1, itemEnd};
                }
            }
        }
        break;
    default:
        break;
    }
    if (!ok) {
        *item = AvrcpFolderItem{};
        return bad;
    }
    item->type = type;
    return {itemEnd, cursor.end};
}

AvrcpCursor AVRCP_CtParseNextAttribute(AvrcpCursor cursor, AvrcpItemAttribute* attribute)
{
    const AvrcpCursor bad{nullptr, nullptr};
    if (attribute == nullptr) {
        return bad;
    }
    *attribute = AvrcpItemAttribute{};
    if (!within(cursor, 8)) {
        return bad;
    }
    const U16 length = be16(cursor.pos + 6);
    if (!within({cursor.pos + 8, cursor.end}, length)) {
        return bad;
    }
    attribute->id = be32(cursor.pos);
    attribute->charset = be16(cursor.pos + 4);
    attribute->length = length;
    attribute->value = cursor.pos + 8;
    return {cursor.pos + 8 + length, cursor.end};
}

void STACKKIT_BrowseConnect(const U8 addr[6])
{
    const Addr6 a = addr6(addr);
    hfLater([a] {
        StackLock lock;
        AvrcpChannel* channel = avrcpHostChannel();
        if (!controlUp(channel) || std::memcmp(channel->remDev->bdAddr.addr, a.data(), 6) != 0 || browsing.up ||
            browsing.connecting) {
            return;
        }
        browsing.channel = channel;
        std::memcpy(browsing.phone, a.data(), 6);
        browsing.up = true;
        ++browsing.generation;
        phoneBrowseConnected(browsing.phone, true);
        AvrcpCallbackParms parms{};
        parms.event = AVRCP_EVENT_BROWSE_CONNECT;
        report(parms);
    });
}

void STACKKIT_BrowseDisconnect(const U8 addr[6], U16 reason)
{
    const Addr6 a = addr6(addr);
    hfLater([a, reason] {
        StackLock lock;
        if (browsing.up && std::memcmp(browsing.phone, a.data(), 6) == 0) {
            down(reason, true);
        }
    });
}

} // extern "C"
