// The kit's AVRCP metadata commands. A command is built in the host's PDU in AVRCP's own form
// (PDU id, packet type, parameter length, parameters, big-endian), handed back with event 20 in
// the next pass and answered there by the phone's player; its answer is read back from the
// phone's bytes, within their length, into the record of event 18. A phone that does not answer
// ends the command with event 19 after the kit's time-out. A registration stays with the phone
// after its INTERIM answer until the phone notifies the change (event 17).

#include "avrcp_link.h"
#include "byte_order.h"
#include "kit_record.h"
#include "media_player.h"
#include "phone_model.h"

#include <stackkit/avrcp_metadata.h>
#include <stackkit/player_control.h>

#include <cstring>
#include <list>
#include <map>
#include <string>

namespace stackkit {
namespace {

struct Command {
    AvrcpAdvancedPdu* pdu = nullptr; // until it goes back to the host
    U8 op = 0;
    std::array<U8, 6> peer{};
    std::vector<U8> bytes;
    EvmTimer timeout{};
};

struct Refusal {
    BtStatus status = BT_STATUS_SUCCESS;
    U32 times = 0;
};

struct Meta {
    std::list<Command> commands; // sent and not yet answered
    std::map<std::string, Refusal> refusals;
};

Meta meta;

// Reads the phone's bytes without passing their end: a short answer reads as zeros.
class Reader {
public:
    explicit Reader(const std::vector<U8>& bytes) : bytes_(bytes) {}
    size_t left() const { return pos_ < bytes_.size() ? bytes_.size() - pos_ : 0; }
    U8 u8() { return left() >= 1 ? bytes_[pos_++] : (pos_ = bytes_.size(), 0); }
    U16 u16()
    {
        const U16 high = u8();
        return static_cast<U16>((high << 8) | u8());
    }
    U32 u32()
    {
        const U32 high = u16();
        return (high << 16) | u16();
    }
    // `length` bytes at the current place, or fewer when the answer ends first.
    const U8* take(size_t& length)
    {
        length = std::min(length, left());
        const U8* at = length > 0 ? bytes_.data() + pos_ : nullptr;
        pos_ += length;
        return at;
    }

private:
    const std::vector<U8>& bytes_;
    size_t pos_ = 0;
};

void readSettings(Reader& r, AvrcpPlayerSettings& s)
{
    const U8 pairs = r.u8();
    for (U8 i = 0; i < pairs && r.left() >= 2; ++i) {
        const U8 attribute = r.u8();
        const U8 value = r.u8();
        switch (attribute) {
        case AVRCP_PLAYER_EQ_STATUS:
            s.eq = value;
            break;
        case AVRCP_PLAYER_REPEAT_STATUS:
            s.repeat = value;
            break;
        case AVRCP_PLAYER_SHUFFLE_STATUS:
            s.shuffle = value;
            break;
        case AVRCP_PLAYER_SCAN_STATUS:
            s.scan = value;
            break;
        default:
            continue;
        }
        s.attrMask = static_cast<U16>(s.attrMask | (1u << (attribute - 1)));
    }
}

void readNotification(Reader& r, AvrcpAdvNotifyParms& n)
{
    n.event = r.u8();
    switch (n.event) {
    case AVRCP_EID_MEDIA_STATUS_CHANGED:
        n.p.mediaStatus = r.u8();
        break;
    case AVRCP_EID_TRACK_CHANGED:
        n.p.track.msU32 = r.u32();
        n.p.track.lsU32 = r.u32();
        break;
    case AVRCP_EID_PLAY_POS_CHANGED:
        n.p.position = r.u32();
        break;
    case AVRCP_EID_BATT_STATUS_CHANGED:
        n.p.battery = r.u8();
        break;
    case AVRCP_EID_SYS_STATUS_CHANGED:
        n.p.system = r.u8();
        break;
    case AVRCP_EID_APP_SETTING_CHANGED:
        readSettings(r, n.p.setting);
        break;
    case AVRCP_EID_ADDRESSED_PLAYER_CHANGED:
        n.p.addrPlayer.playerId = r.u16();
        n.p.addrPlayer.uidCounter = r.u16();
        break;
    case AVRCP_EID_UIDS_CHANGED:
        n.p.uidCounter = r.u16();
        break;
    case AVRCP_EID_VOLUME_CHANGED:
        n.p.volume = static_cast<U8>(r.u8() & 0x7F);
        break;
    default:
        break;
    }
}

// The answer's parameters into the event's record; lists longer than the record's room end there.
void readAnswer(U8 op, const std::vector<U8>& bytes, AvrcpAdvParms& out)
{
    Reader r(bytes);
    switch (op) {
    case AVRCP_PDU_GET_CAPABILITIES: {
        out.p.capability.capabilityId = r.u8();
        const U8 count = r.u8();
        for (U8 i = 0; i < count && r.left() > 0; ++i) {
            const U8 id = r.u8();
            if (out.p.capability.capabilityId == AVRCP_CAPABILITY_EVENTS_SUPPORTED && id >= 1 && id <= 16) {
                out.p.capability.eventMask = static_cast<U16>(out.p.capability.eventMask | (1u << (id - 1)));
            }
        }
        break;
    }
    case AVRCP_PDU_LIST_PLAYER_SETTING_ATTRS: {
        const U8 count = r.u8();
        for (U8 i = 0; i < count && r.left() > 0; ++i) {
            const U8 id = r.u8();
            if (id >= 1 && id <= 16) {
                out.p.attrMask = static_cast<U16>(out.p.attrMask | (1u << (id - 1)));
            }
        }
        break;
    }
    case AVRCP_PDU_LIST_PLAYER_SETTING_VALUES: {
        size_t count = r.u8();
        out.p.attrValues.values = r.take(count);
        out.p.attrValues.num = static_cast<U8>(count);
        break;
    }
    case AVRCP_PDU_GET_PLAYER_SETTING_VALUE:
        readSettings(r, out.p.setting);
        break;
    case AVRCP_PDU_GET_PLAYER_SETTING_VALUE_TEXT: {
        const U8 count = r.u8();
        for (U8 i = 0; i < count && r.left() >= 4 && out.p.attrText.num < AVRCP_MAX_SETTING_TEXTS; ++i) {
            AvrcpSettingText& t = out.p.attrText.txt[out.p.attrText.num++];
            t.valueId = r.u8();
            t.charSet = r.u16();
            size_t length = r.u8();
            t.string = r.take(length);
            t.length = static_cast<U8>(length);
        }
        break;
    }
    case AVRCP_PDU_GET_ELEMENT_ATTRIBUTES: {
        const U8 count = r.u8();
        for (U8 i = 0; i < count && r.left() >= 8 && out.p.element.numIds < AVRCP_MAX_MEDIA_ATTRIBUTES; ++i) {
            AvrcpMediaAttr& a = out.p.element.txt[out.p.element.numIds++];
            a.attrId = r.u32();
            a.charSet = r.u16();
            size_t length = r.u16();
            a.string = r.take(length);
            a.length = static_cast<U16>(length);
        }
        break;
    }
    case AVRCP_PDU_GET_PLAY_STATUS:
        out.p.playStatus.length = r.u32();
        out.p.playStatus.position = r.u32();
        out.p.playStatus.mediaStatus = r.u8();
        break;
    case AVRCP_PDU_REGISTER_NOTIFY:
        readNotification(r, out.p.notify);
        break;
    default:
        break;
    }
}

Command* findCommand(EvmTimer* timer)
{
    for (Command& c : meta.commands) {
        if (&c.timeout == timer) {
            return &c;
        }
    }
    return nullptr;
}

// Hands the command's PDU back to the host (event 20), once.
void returnPdu(Command& command)
{
    AvrcpAdvancedPdu* pdu = command.pdu;
    if (pdu == nullptr) {
        return;
    }
    command.pdu = nullptr;
    AvrcpAdvParms adv{};
    adv.op = pdu->op;
    adv.txPdu = pdu;
    AvrcpCallbackParms parms{};
    parms.event = AVRCP_EVENT_ADV_TX_DONE;
    parms.advParms = &adv;
    avrcpReport(parms);
}

bool isOut(const Command* command)
{
    for (const Command& c : meta.commands) {
        if (&c == command) {
            return true;
        }
    }
    return false;
}

void dropCommand(Command* command)
{
    for (auto it = meta.commands.begin(); it != meta.commands.end(); ++it) {
        if (&*it == command) {
            EvmCancelTimer(&it->timeout);
            meta.commands.erase(it);
            return;
        }
    }
}

void commandTimedOut(EvmTimer* timer)
{
    StackLock lock;
    Command* command = findCommand(timer);
    if (command == nullptr) {
        return;
    }
    returnPdu(*command);
    AvrcpAdvParms adv{};
    adv.op = command->op;
    dropCommand(command);
    AvrcpCallbackParms parms{};
    parms.event = AVRCP_EVENT_ADV_CMD_TIMEOUT;
    parms.status = BT_STATUS_FAILED;
    parms.advParms = &adv;
    avrcpReport(parms);
}

// The phone answers the command, unless it stays silent and the time-out ends it.
void answer(Command* command)
{
    const PlayerAnswer reply = playerAnswer(command->peer, command->bytes);
    if (reply.kind == PlayerAnswer::Silent) {
        return;
    }
    AvrcpAdvParms adv{};
    adv.op = command->op;
    AvrcpCallbackParms parms{};
    parms.event = AVRCP_EVENT_ADV_RESPONSE;
    parms.advParms = &adv;
    if (reply.kind == PlayerAnswer::Rejected) {
        parms.status = BT_STATUS_FAILED;
        adv.errorCode = reply.errorCode;
    } else {
        parms.status = BT_STATUS_SUCCESS;
        readAnswer(command->op, reply.params, adv);
    }
    dropCommand(command);
    avrcpReport(parms);
}

// Sends a built command: the PDU goes back to the host, then the phone answers, both next pass.
BtStatus send(const char* name, AvrcpChannel* channel, AvrcpAdvancedPdu* pdu, U8 op, const std::vector<U8>& params)
{
    recordCall(name);
    StackLock lock;
    if (channel == nullptr || channel != avrcpHostChannel() || pdu == nullptr || pdu->parms == nullptr ||
        params.size() + 4 > AVRCP_MAX_PDU_PARMS) {
        return BT_STATUS_INVALID_PARM;
    }
    auto refusal = meta.refusals.find(name);
    if (refusal != meta.refusals.end() && refusal->second.times > 0) {
        --refusal->second.times;
        return refusal->second.status;
    }
    std::array<U8, 6> peer{};
    if (!avrcpConnectedPeer(peer)) {
        return BT_STATUS_NO_CONNECTION;
    }
    std::vector<U8> bytes{op, 0};
    putBe16(bytes, static_cast<U16>(params.size()));
    bytes.insert(bytes.end(), params.begin(), params.end());
    pdu->op = op;
    pdu->parmLen = static_cast<U16>(bytes.size());
    std::memcpy(pdu->parms, bytes.data(), bytes.size());

    meta.commands.emplace_back();
    Command* command = &meta.commands.back();
    command->pdu = pdu;
    command->op = op;
    command->peer = peer;
    command->bytes = bytes;
    startTimer(command->timeout, AVRCP_ADV_COMMAND_TIMEOUT_MS, commandTimedOut, nullptr);
    avrcpLater([command] {
        if (isOut(command)) {
            returnPdu(*command);
            answer(command);
        }
    });
    return BT_STATUS_PENDING;
}

} // namespace

// The connection ended: what was not sent goes back to the host unanswered.
void avrcpMetadataDown()
{
    for (Command& c : meta.commands) {
        EvmCancelTimer(&c.timeout);
        returnPdu(c);
    }
    meta.commands.clear();
}

void avrcpMetadataForget()
{
    avrcpMetadataDown();
    meta.refusals.clear();
    resetPlayers();
}

void avrcpMetadataNotify(const std::array<U8, 6>& addr, U8 event, const std::vector<U8>& params)
{
    std::array<U8, 6> peer{};
    if (!avrcpConnectedPeer(peer) || peer != addr) {
        return;
    }
    std::vector<U8> bytes{event};
    bytes.insert(bytes.end(), params.begin(), params.end());
    avrcpLater([bytes] {
        AvrcpAdvParms adv{};
        adv.op = AVRCP_PDU_REGISTER_NOTIFY;
        Reader r(bytes);
        readNotification(r, adv.p.notify);
        AvrcpCallbackParms parms{};
        parms.event = AVRCP_EVENT_ADV_NOTIFY;
        parms.status = BT_STATUS_SUCCESS;
        parms.advParms = &adv;
        avrcpReport(parms);
    });
}

} // namespace stackkit

using namespace stackkit;

extern "C" {

BtStatus AVRCP_CtGetCapabilities(AvrcpChannel* channel, AvrcpAdvancedPdu* pdu, U8 capabilityId)
{
    return send("AVRCP_CtGetCapabilities", channel, pdu, AVRCP_PDU_GET_CAPABILITIES, {capabilityId});
}

BtStatus AVRCP_CtInformCharset(AvrcpChannel* channel, AvrcpAdvancedPdu* pdu, U8 count, const U16* charsets)
{
    std::vector<U8> params{count};
    for (U8 i = 0; charsets != nullptr && i < count; ++i) {
        putBe16(params, charsets[i]);
    }
    return send("AVRCP_CtInformCharset", channel, pdu, AVRCP_PDU_INFORM_DISP_CHAR_SET, params);
}

BtStatus AVRCP_CtListPlayerSettingAttrs(AvrcpChannel* channel, AvrcpAdvancedPdu* pdu)
{
    return send("AVRCP_CtListPlayerSettingAttrs", channel, pdu, AVRCP_PDU_LIST_PLAYER_SETTING_ATTRS, {});
}

BtStatus AVRCP_CtListPlayerSettingValues(AvrcpChannel* channel, AvrcpAdvancedPdu* pdu, U8 attribute)
{
    return send("AVRCP_CtListPlayerSettingValues", channel, pdu, AVRCP_PDU_LIST_PLAYER_SETTING_VALUES, {attribute});
}

BtStatus AVRCP_CtGetPlayerSettingValues(AvrcpChannel* channel, AvrcpAdvancedPdu* pdu, U16 attrMask)
{
    std::vector<U8> params{0};
    for (U8 attribute = 1; attribute <= 16; ++attribute) {
        if ((attrMask & (1u << (attribute - 1))) != 0) {
            params.push_back(attribute);
            ++params[0];
        }
    }
    return send("AVRCP_CtGetPlayerSettingValues", channel, pdu, AVRCP_PDU_GET_PLAYER_SETTING_VALUE, params);
}

BtStatus AVRCP_CtGetExtPlayerSettingValueTxt(AvrcpChannel* channel, AvrcpAdvancedPdu* pdu, U8 attribute, U8 count,
                                             const U8* values)
{
    std::vector<U8> params{attribute, count};
    if (values != nullptr) {
        params.insert(params.end(), values, values + count);
    }
    return send("AVRCP_CtGetExtPlayerSettingValueTxt", channel, pdu, AVRCP_PDU_GET_PLAYER_SETTING_VALUE_TEXT, params);
}

BtStatus AVRCP_CtSetPlayerSettingValues(AvrcpChannel* channel, AvrcpAdvancedPdu* pdu, U8 count, const U8* pairs)
{
    std::vector<U8> params{count};
    if (pairs != nullptr) {
        params.insert(params.end(), pairs, pairs + 2 * count);
    }
    return send("AVRCP_CtSetPlayerSettingValues", channel, pdu, AVRCP_PDU_SET_PLAYER_SETTING_VALUE, params);
}

BtStatus AVRCP_CtGetMediaInfo(AvrcpChannel* channel, AvrcpAdvancedPdu* pdu, U32 attrMask)
{
    // The playing element: identifier 0.
    std::vector<U8> params(8, 0);
    params.push_back(0);
    for (U32 id = 1; id <= 32; ++id) {
        if ((attrMask & (1u << (id - 1))) != 0) {
            putBe32(params, id);
            ++params[8];
        }
    }
    return send("AVRCP_CtGetMediaInfo", channel, pdu, AVRCP_PDU_GET_ELEMENT_ATTRIBUTES, params);
}

BtStatus AVRCP_CtGetPlayStatus(AvrcpChannel* channel, AvrcpAdvancedPdu* pdu)
{
    return send("AVRCP_CtGetPlayStatus", channel, pdu, AVRCP_PDU_GET_PLAY_STATUS, {});
}

BtStatus AVRCP_CtRegisterNotification(AvrcpChannel* channel, AvrcpAdvancedPdu* pdu, U8 eventId, U32 interval)
{
    std::vector<U8> params{eventId};
    putBe32(params, interval);
    return send("AVRCP_CtRegisterNotification", channel, pdu, AVRCP_PDU_REGISTER_NOTIFY, params);
}

void STACKKIT_PlayerKitAnswer(const char* name, BtStatus status, U32 times)
{
    StackLock lock;
    if (name != nullptr) {
        meta.refusals[name] = {status, times};
    }
}

} // extern "C"
