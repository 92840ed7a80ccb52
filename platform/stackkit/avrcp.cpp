// The kit's AVRCP and the scripted phones' AVRCP side behind it. The one control channel the host
// registers carries one phone at a time; a phone that asks while it is taken is refused by the
// kit. A pass-through key is a press and a release command (AVRCP's PASS THROUGH with the state
// flag); a key the host holds sends its press only, and the kit repeats that press while it is
// held. A release whose press was not accepted is not sent: the kit confirms it itself with its
// own code.

#include "avrcp_browsing_kit.h"
#include "avrcp_link.h"
#include "hf_unit.h"
#include "kit_record.h"
#include "phone_model.h"

#include <stackkit/avrcp.h>
#include <stackkit/avrcp_control.h>

#include <array>
#include <cstring>
#include <deque>
#include <map>
#include <memory>

namespace stackkit {
namespace {

using Addr = std::array<U8, 6>;

struct Command {
    U16 operation;
    bool press;
};

struct Target {
    Addr addr{};
    BtRemoteDevice ownDev{};
    U16 version = 0x0106;
    U32 features = 0x01C1;
    U8 mode = STACKKIT_AVRCP_ANSWER;
    U8 pressResponse = AVRCP_RESPONSE_ACCEPTED;
    U8 releaseResponse = AVRCP_RESPONSE_ACCEPTED;
    U32 failConnects = 0;
    U16 failReason = 0;
    STACKKIT_AvrcpState state{};
};

struct Kit {
    AvrcpChannel* channel = nullptr;
    std::map<Addr, std::unique_ptr<Target>> targets;
    Target* peer = nullptr; // the phone on the channel
    std::deque<Command> commands;
    bool commandOut = false;
    U8 lastPressResponse = AVRCP_RESPONSE_ACCEPTED;
    EvmTimer timeout{};
    U32 generation = 0; // a new connection ends the old one's pending work
};

Kit kit;

Addr addrOf(const U8* addr)
{
    Addr a{};
    std::memcpy(a.data(), addr, 6);
    return a;
}

Target& target(const Addr& addr)
{
    std::unique_ptr<Target>& t = kit.targets[addr];
    if (!t) {
        t = std::make_unique<Target>();
        t->addr = addr;
        std::memcpy(t->ownDev.bdAddr.addr, addr.data(), 6);
        t->state.localVolume = -1;
    }
    return *t;
}

BtRemoteDevice* deviceOf(Target& t)
{
    BD_ADDR address{};
    std::memcpy(address.addr, t.addr.data(), 6);
    BtRemoteDevice* linked = ME_FindRemoteDeviceP(&address);
    return linked != nullptr ? linked : &t.ownDev;
}

void report(AvrcpCallbackParms& parms)
{
    AvrcpChannel* ch = kit.channel;
    if (ch == nullptr || ch->callback == nullptr) {
        return;
    }
    if (parms.remDev == nullptr) {
        parms.remDev = ch->remDev;
    }
    ch->callback(ch, &parms);
}

void reportEvent(U8 event)
{
    AvrcpCallbackParms parms{};
    parms.event = event;
    report(parms);
}

// Runs `work` in the next pass unless the connection it belongs to has ended.
void later(std::function<void()> work)
{
    const U32 generation = kit.generation;
    hfLater([generation, work] {
        StackLock lock;
        if (generation == kit.generation) {
            work();
        }
    });
}

void connected(Target& t)
{
    AvrcpChannel* ch = kit.channel;
    ch->state = 3;
    ch->remDev = deviceOf(t);
    ch->remoteVersion = t.version;
    ch->remoteFeatures = t.features;
    kit.peer = &t;
    t.state.connected = TRUE;
    reportEvent(AVRCP_EVENT_CONNECT);
}

void down(U16 reason)
{
    AvrcpChannel* ch = kit.channel;
    EvmCancelTimer(&kit.timeout);
    kit.commands.clear();
    kit.commandOut = false;
    ++kit.generation;
    avrcpMetadataDown();
    if (kit.peer != nullptr) {
        playerConnectionDown(kit.peer->addr);
        kit.peer->state.connected = FALSE;
        kit.peer->state.volumeRegistered = FALSE;
    }
    BtRemoteDevice* remDev = ch != nullptr ? ch->remDev : nullptr;
    kit.peer = nullptr;
    if (ch == nullptr) {
        return;
    }
    ch->state = 0;
    ch->tgEventMask = 0;
    ch->heldOperation = 0;
    AvrcpCallbackParms parms{};
    parms.event = AVRCP_EVENT_DISCONNECT;
    parms.discReason = reason;
    parms.remDev = remDev;
    report(parms);
    browsingControlDown();
    ch->remDev = nullptr;
}

void sendNext();

void finish()
{
    kit.commandOut = false;
    sendNext();
}

void commandTimedOut(EvmTimer* timer)
{
    (void)timer;
    StackLock lock;
    if (!kit.commandOut || kit.commands.empty()) {
        return;
    }
    const Command c = kit.commands.front();
    kit.commands.pop_front();
    AvrcpCallbackParms parms{};
    parms.event = AVRCP_EVENT_CMD_TIMEOUT;
    parms.p.operation = c.operation;
    kit.lastPressResponse = AVRCP_RESPONSE_TIMEOUT;
    // The release of a key whose press went unanswered is not sent.
    if (c.press && !kit.commands.empty() && kit.commands.front().operation == c.operation && !kit.commands.front().press) {
        kit.commands.pop_front();
    }
    report(parms);
    finish();
}

// The phone answers the command at the head of the queue, in the next pass.
void sendNext()
{
    if (kit.commandOut || kit.commands.empty() || kit.peer == nullptr) {
        return;
    }
    kit.commandOut = true;
    const Command c = kit.commands.front();
    Target& t = *kit.peer;
    if (!c.press && kit.lastPressResponse != AVRCP_RESPONSE_ACCEPTED) {
        later([c] {
            kit.commands.pop_front();
            AvrcpCallbackParms parms{};
            parms.event = AVRCP_EVENT_PANEL_CNF;
            parms.p.panelCnf = {c.operation, FALSE, AVRCP_RESPONSE_SKIPPED};
            report(parms);
            finish();
        });
        return;
    }
    ++t.state.keys;
    t.state.lastOperation = c.operation;
    t.state.lastPress = c.press ? 1 : 0;
    if (t.mode == STACKKIT_AVRCP_SILENT) {
        startTimer(kit.timeout, STACKKIT_AVRCP_COMMAND_TIMEOUT_MS, commandTimedOut, nullptr);
        return;
    }
    const U8 mode = t.mode;
    const U8 response = c.press ? t.pressResponse : t.releaseResponse;
    later([c, mode, response] {
        kit.commands.pop_front();
        AvrcpCallbackParms parms{};
        if (mode == STACKKIT_AVRCP_REJECT) {
            parms.event = AVRCP_EVENT_REJECT;
            parms.p.operation = c.operation;
            kit.lastPressResponse = AVRCP_RESPONSE_REJECTED;
            if (c.press && !kit.commands.empty() && kit.commands.front().operation == c.operation &&
                !kit.commands.front().press) {
                kit.commands.pop_front();
            }
        } else {
            parms.event = AVRCP_EVENT_PANEL_CNF;
            parms.p.panelCnf = {c.operation, static_cast<U16>(c.press ? TRUE : FALSE), response};
            if (c.press) {
                kit.lastPressResponse = response;
            }
        }
        report(parms);
        finish();
    });
}

// Work of the phone in the next pass, with its target record.
void phoneLater(const U8* addr, std::function<void(Target&)> work)
{
    const Addr a = addrOf(addr);
    hfLater([a, work] {
        StackLock lock;
        work(target(a));
    });
}

// A target-role command of the connected phone.
void phoneCommand(const U8* addr, std::function<void(Target&)> work)
{
    phoneLater(addr, [work](Target& t) {
        if (kit.peer == &t && kit.channel != nullptr && kit.channel->state == 3) {
            work(t);
        }
    });
}

} // namespace

namespace {

void forgetPhones()
{
    browsingForget();
    avrcpMetadataForget();
    EvmCancelTimer(&kit.timeout);
    kit.commands.clear();
    kit.commandOut = false;
    kit.peer = nullptr;
    kit.targets.clear();
    ++kit.generation;
    if (kit.channel != nullptr) {
        kit.channel->state = 0;
        kit.channel->remDev = nullptr;
        kit.channel->heldOperation = 0;
    }
}

} // namespace

bool avrcpConnectedPeer(std::array<U8, 6>& addr)
{
    if (kit.peer == nullptr || kit.channel == nullptr || kit.channel->state != 3) {
        return false;
    }
    addr = kit.peer->addr;
    return true;
}

AvrcpChannel* avrcpHostChannel()
{
    return kit.channel;
}

void avrcpReport(AvrcpCallbackParms& parms)
{
    report(parms);
}

void avrcpLater(std::function<void()> work)
{
    later(std::move(work));
}

void avrcpLinkLost(const U8* addr, U16 reason)
{
    if (kit.channel == nullptr || kit.channel->state == 0) {
        return;
    }
    if (addr == nullptr || (kit.peer != nullptr && std::memcmp(kit.peer->addr.data(), addr, 6) == 0)) {
        down(reason);
    }
}

void resetAvrcp()
{
    forgetPhones();
    kit.channel = nullptr;
}

} // namespace stackkit

using namespace stackkit;

extern "C" {

BOOL AVRCP_Init(void)
{
    recordCall("AVRCP_Init");
    return TRUE;
}

BtStatus AVRCP_RegisterEx(AvrcpChannel* channel, const AvrcpRegistration* registration)
{
    recordCall("AVRCP_RegisterEx");
    StackLock lock;
    if (channel == nullptr || registration == nullptr || registration->callback == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    if (kit.channel != nullptr) {
        return BT_STATUS_IN_PROGRESS;
    }
    *channel = AvrcpChannel{};
    channel->callback = registration->callback;
    channel->context = registration->context;
    channel->features = registration->features;
    kit.channel = channel;
    return BT_STATUS_SUCCESS;
}

BtStatus AVRCP_Deregister(AvrcpChannel* channel)
{
    recordCall("AVRCP_Deregister");
    StackLock lock;
    if (channel == nullptr || channel != kit.channel) {
        return BT_STATUS_NOT_FOUND;
    }
    if (channel->state != 0) {
        return BT_STATUS_BUSY;
    }
    resetAvrcp();
    return BT_STATUS_SUCCESS;
}

BtStatus AVRCP_ConnectEx(AvrcpChannel* channel, const U8* address, U8)
{
    recordCall("AVRCP_ConnectEx");
    StackLock lock;
    if (channel == nullptr || channel != kit.channel || address == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    if (channel->state != 0) {
        return BT_STATUS_IN_PROGRESS;
    }
    Target& t = target(addrOf(address));
    channel->state = 2;
    channel->remDev = deviceOf(t);
    ++t.state.connectAttempts;
    Target* tp = &t;
    later([tp] {
        if (tp->failConnects > 0) {
            --tp->failConnects;
            down(tp->failReason);
            return;
        }
        connected(*tp);
    });
    return BT_STATUS_PENDING;
}

BtStatus AVRCP_ConnectRsp(AvrcpChannel* channel, BOOL accept)
{
    recordCall("AVRCP_ConnectRsp");
    StackLock lock;
    if (channel == nullptr || channel != kit.channel || channel->state != 1 || kit.peer == nullptr) {
        return BT_STATUS_FAILED;
    }
    if (accept == FALSE) {
        ++kit.peer->state.refusedConnects;
        kit.peer = nullptr;
        channel->state = 0;
        channel->remDev = nullptr;
        ++kit.generation;
        return BT_STATUS_SUCCESS;
    }
    Target* tp = kit.peer;
    later([tp] { connected(*tp); });
    return BT_STATUS_PENDING;
}

BtStatus AVRCP_Disconnect(AvrcpChannel* channel)
{
    recordCall("AVRCP_Disconnect");
    StackLock lock;
    if (channel == nullptr || channel != kit.channel) {
        return BT_STATUS_INVALID_PARM;
    }
    if (channel->state == 0) {
        return BT_STATUS_NO_CONNECTION;
    }
    // Local termination: the L2CAP channel closes with the host's own request.
    hfLater([generation = kit.generation] {
        StackLock inner;
        if (generation == kit.generation) {
            down(0);
        }
    });
    return BT_STATUS_PENDING;
}

BtStatus AVRCP_SetPanelKey(AvrcpChannel* channel, U16 operation, BOOL press)
{
    recordCall("AVRCP_SetPanelKey");
    StackLock lock;
    if (channel == nullptr || channel != kit.channel) {
        return BT_STATUS_INVALID_PARM;
    }
    if (channel->state != 3) {
        return BT_STATUS_NO_CONNECTION;
    }
    if (press != FALSE) {
        channel->heldOperation = operation;
        kit.commands.push_back({operation, true});
    } else if (channel->heldOperation == operation) {
        channel->heldOperation = 0;
        kit.commands.push_back({operation, false});
    } else {
        kit.commands.push_back({operation, true});
        kit.commands.push_back({operation, false});
    }
    sendNext();
    return BT_STATUS_PENDING;
}

BtStatus AVRCP_TgSetEventMask(AvrcpChannel* channel, U32 mask)
{
    recordCall("AVRCP_TgSetEventMask");
    StackLock lock;
    if (channel == nullptr || channel != kit.channel) {
        return BT_STATUS_INVALID_PARM;
    }
    channel->tgEventMask = mask;
    return BT_STATUS_SUCCESS;
}

BtStatus AVRCP_TgSetAbsoluteVolume(AvrcpChannel* channel, U8 volume)
{
    recordCall("AVRCP_TgSetAbsoluteVolume");
    StackLock lock;
    if (channel == nullptr || channel != kit.channel) {
        return BT_STATUS_INVALID_PARM;
    }
    if (channel->state != 3 || kit.peer == nullptr) {
        return BT_STATUS_NO_CONNECTION;
    }
    kit.peer->state.localVolume = static_cast<int16_t>(volume & 0x7F);
    return BT_STATUS_SUCCESS;
}

BtRemoteDevice* AVRCP_RemoteDevice(AvrcpChannel* channel)
{
    StackLock lock;
    return channel != nullptr && channel == kit.channel ? channel->remDev : nullptr;
}

void STACKKIT_AvrcpReset(void)
{
    StackLock lock;
    forgetPhones();
}

void STACKKIT_AvrcpSetVersion(const U8 addr[6], U16 version, U32 features)
{
    StackLock lock;
    Target& t = target(addrOf(addr));
    t.version = version;
    t.features = features;
}

void STACKKIT_AvrcpSetAnswer(const U8 addr[6], U8 mode, U8 pressResponse, U8 releaseResponse)
{
    StackLock lock;
    Target& t = target(addrOf(addr));
    t.mode = mode;
    t.pressResponse = pressResponse;
    t.releaseResponse = releaseResponse;
}

void STACKKIT_AvrcpFailConnects(const U8 addr[6], U32 times, U16 reason)
{
    StackLock lock;
    Target& t = target(addrOf(addr));
    t.failConnects = times;
    t.failReason = reason;
}

void STACKKIT_AvrcpConnect(const U8 addr[6])
{
    phoneLater(addr, [](Target& t) {
        AvrcpChannel* ch = kit.channel;
        if (ch == nullptr || ch->state != 0) {
            ++t.state.refusedConnects;
            return;
        }
        ch->state = 1;
        ch->remDev = deviceOf(t);
        kit.peer = &t;
        reportEvent(AVRCP_EVENT_CONNECT_IND);
    });
}

void STACKKIT_AvrcpDisconnect(const U8 addr[6], U16 reason)
{
    phoneLater(addr, [reason](Target& t) {
        if (kit.peer == &t && kit.channel != nullptr && kit.channel->state != 0) {
            down(reason);
        }
    });
}

void STACKKIT_AvrcpSendKey(const U8 addr[6], U16 operation)
{
    phoneCommand(addr, [operation](Target& t) {
        AvrcpChannel* ch = kit.channel;
        ch->tgResponse = AVRCP_RESPONSE_ACCEPTED;
        AvrcpCallbackParms parms{};
        parms.event = AVRCP_EVENT_PANEL_IND;
        parms.p.panelInd = {operation, FALSE};
        report(parms);
        t.state.keyResponse = ch->tgResponse;
    });
}

void STACKKIT_AvrcpSetAbsoluteVolume(const U8 addr[6], U8 volume)
{
    phoneCommand(addr, [volume](Target&) {
        AvrcpCallbackParms parms{};
        parms.event = AVRCP_EVENT_ADV_INFO;
        parms.p.adv = {AVRCP_PDU_SET_ABSOLUTE_VOLUME, static_cast<U8>(volume & 0x7F)};
        report(parms);
    });
}

void STACKKIT_AvrcpRegisterVolume(const U8 addr[6])
{
    phoneCommand(addr, [](Target& t) {
        // A registration for an event the target does not offer is answered by the kit itself.
        if ((kit.channel->tgEventMask & AVRCP_ENABLE_VOLUME_CHANGED) == 0) {
            return;
        }
        t.state.volumeRegistered = TRUE;
        AvrcpCallbackParms parms{};
        parms.event = AVRCP_EVENT_ADV_INFO;
        parms.p.adv = {AVRCP_PDU_REGISTER_NOTIFY, AVRCP_EID_VOLUME_CHANGED};
        report(parms);
    });
}

void STACKKIT_AvrcpRepeatHeld(const U8 addr[6])
{
    phoneCommand(addr, [](Target&) {
        if (kit.channel->heldOperation != 0) {
            kit.commands.push_back({kit.channel->heldOperation, true});
            sendNext();
        }
    });
}

BOOL STACKKIT_AvrcpGetState(const U8 addr[6], STACKKIT_AvrcpState* state)
{
    StackLock lock;
    auto it = kit.targets.find(addrOf(addr));
    if (it == kit.targets.end() || state == nullptr) {
        return FALSE;
    }
    *state = it->second->state;
    return TRUE;
}

} // extern "C"
