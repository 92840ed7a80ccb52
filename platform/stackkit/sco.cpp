// The kit's SCO links of remote devices for a host's own handler: a phone's request reaches the
// handler registered for its device, and the host's answer goes to the controller as Accept or
// Reject Synchronous Connection Request. The controller's answer to the accept stands for the
// link's outcome, as for the hands-free unit's links.

#include "kit_record.h"
#include "phone_model.h"

#include <stackkit/kit_control.h>
#include <stackkit/sco.h>
#include <stackkit/sco_control.h>

#include <cstring>
#include <memory>

namespace stackkit {
namespace {

// Simulates incoming SCO links from phones, moving each phone's sco state from Down through
// Requested and Answered to Up. scoRequestFromPhone reports a request to the registered handler,
// the host accepts or rejects it, and sendAnswer passes that on as an HCI command. scoAnswerEnded
// then settles an accepted link, and scoLinkDown takes it back to Down. The host-facing functions
// and the command callback hold phonesMutex while they use a phone's state.
constexpr U16 kOpAcceptSyncRequest = 0x0429;
constexpr U16 kOpRejectSyncRequest = 0x042A;
constexpr U8 kReasonUnacceptableAddress = 0x0F;
constexpr U16 kFirstScoHandle = 0x00C0;

// Advanced for each link that comes up, under phonesMutex, so consecutive links get different
// handles.
U16 nextScoHandle = kFirstScoHandle;

// An answer on its way to the controller.
struct ScoAnswer {
    // The token points into params and both must last until the command ends, so they share one
    // heap object. The phone is kept by address and looked up again at the end. An accept fills 21
    // of the 32 parameter bytes.
    MeCommandToken token{};
    U8 params[32]{};
    U8 addr[6]{};
};

// Writes the low byte first, as HCI expects, and returns the next free position: 0x0429 becomes 29
// 04.
U8* scoPut16(U8* out, U16 value)
{
    *out++ = static_cast<U8>(value & 0xFF);
    *out++ = static_cast<U8>(value >> 8);
    return out;
}

U8* scoPut32(U8* out, U32 value)
{
    return scoPut16(scoPut16(out, static_cast<U16>(value & 0xFFFF)), static_cast<U16>(value >> 16));
}

// The event lives on this stack frame, so a handler may use it only during the call. A phone
// without a handler is passed over silently.
void scoReport(PhoneSim& phone, U8 type, U8 errCode)
{
    if (phone.scoHandler == nullptr || phone.scoHandler->callback == nullptr) {
        return;
    }
    BtEvent event{};
    event.eType = type;
    event.errCode = errCode;
    event.p.scoConnect = &phone.scoCon;
    phone.scoHandler->callback(&event);
}

void scoAnswerEnded(const BtEvent* event)
{
    // Takes back the ownership sendAnswer released, so the answer is freed on every return below.
    // The token is part of it and stays valid until then.
    std::unique_ptr<ScoAnswer> answer(static_cast<ScoAnswer*>(event->p.meToken->context));
    const MeCommandToken& token = *event->p.meToken;
    // A rejection needs nothing more, since sendAnswer already set the phone's state.
    if (token.in.opCode != kOpAcceptSyncRequest) {
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    PhoneSim* phone = findPhone(answer->addr);
    // The link may have gone down while the command was under way; a late answer must not bring it
    // up again.
    if (phone == nullptr || phone->sco != PhoneSim::Sco::Answered) {
        return;
    }
    phone->scoStats.requested = FALSE;
    // Command Complete: packets, opcode, then the status.
    U8 status = event->errCode;
    // The status is the fourth byte, after one for packets and two for the opcode. A different
    // event or a shorter one counts as failure 0xFF.
    if (status == 0) {
        status = token.out.event == HCE_COMMAND_COMPLETE && token.out.parmLen >= 4 ? token.out.parms[3] : 0xFF;
    }
    if (status != 0 || phone->link != LinkState::Up) {
        phone->sco = PhoneSim::Sco::Down;
        scoReport(*phone, BTEVENT_SCO_CONNECTED, status != 0 ? status : BEC_NO_CONNECTION);
        return;
    }
    // State, handle and statistics are complete before the report, so a handler that reads them
    // from its callback sees the link as up.
    phone->sco = PhoneSim::Sco::Up;
    phone->scoCon.scoHandle = nextScoHandle++;
    phone->scoStats.up = TRUE;
    phone->scoStats.handle = phone->scoCon.scoHandle;
    ++phone->scoStats.accepted;
    scoReport(*phone, BTEVENT_SCO_CONNECTED, 0);
}

// Sends the answer to the phone's request; the request is answered either way.
BtStatus sendAnswer(PhoneSim& phone, bool accept, U8 reason)
{
    auto answer = std::make_unique<ScoAnswer>();
    std::memcpy(answer->addr, phone.cfg.addr, 6);
    std::memcpy(answer->params, phone.cfg.addr, 6);
    // An accept carries the address and 15 bytes of link parameters, a reject the address and one
    // reason byte, hence lengths of 21 and 7.
    U8* end = accept ? putSyncParams(answer->params + 6) : answer->params + 6;
    if (!accept) {
        *end++ = reason;
    }
    answer->token.callback = scoAnswerEnded;
    answer->token.context = answer.get();
    answer->token.in.opCode = accept ? kOpAcceptSyncRequest : kOpRejectSyncRequest;
    answer->token.in.parms = answer->params;
    answer->token.in.parmLen = static_cast<U8>(end - answer->params);
    answer->token.in.event = HCE_COMMAND_COMPLETE;
    // Set before the command is sent, because scoAnswerEnded ignores a phone that is not in
    // Answered.
    if (accept) {
        phone.sco = PhoneSim::Sco::Answered;
    } else {
        phone.sco = PhoneSim::Sco::Down;
        phone.scoStats.requested = FALSE;
        phone.scoStats.lastRejectReason = reason;
    }
    // Any result but PENDING is taken to mean that no callback will follow: the phone goes back to
    // Down and the unique_ptr frees the answer.
    if (ME_SendHciCommandAsync(&answer->token) != BT_STATUS_PENDING) {
        phone.sco = PhoneSim::Sco::Down;
        phone.scoStats.requested = FALSE;
        return BT_STATUS_FAILED;
    }
    // From here the callback owns the answer. Only the local pointer is given up, without touching
    // the object.
    answer.release();
    return BT_STATUS_PENDING;
}

void scoRequestFromPhone(PhoneSim& phone, uintptr_t)
{
    if (phone.link != LinkState::Up || phone.sco != PhoneSim::Sco::Down) {
        return;
    }
    // State and scoCon are filled in before the handler is told, because it may accept or reject
    // from inside its callback and scoWaitingPhone requires Requested.
    phone.sco = PhoneSim::Sco::Requested;
    phone.scoCon = BtScoConnect{};
    phone.scoCon.remDev = &phone.dev;
    std::memcpy(phone.scoCon.bdAddr.addr, phone.cfg.addr, 6);
    phone.scoCon.linkType = BLT_ESCO;
    phone.scoStats.requested = TRUE;
    if (phone.scoHandler == nullptr) {
        sendAnswer(phone, false, kReasonUnacceptableAddress);
        return;
    }
    scoReport(phone, BTEVENT_SCO_CONNECT_REQ, 0);
}

void scoDropFromPhone(PhoneSim& phone, uintptr_t reason)
{
    // Only an established link is dropped; a request still waiting for its answer is left alone.
    if (phone.sco == PhoneSim::Sco::Up) {
        scoLinkDown(phone, static_cast<U8>(reason));
    }
}

// The phone whose request this is, while it waits for an answer of `handler`.
PhoneSim* scoWaitingPhone(const BtScoConnect* scoCon, const BtHandler* handler)
{
    if (scoCon == nullptr || handler == nullptr) {
        return nullptr;
    }
    // Finds the phone by address, so a host's copy of scoCon works as well. Once answered, the
    // phone has left Requested and a second answer fails. The caller must hold phonesMutex.
    PhoneSim* phone = findPhone(scoCon->bdAddr.addr);
    return phone != nullptr && phone->sco == PhoneSim::Sco::Requested && phone->scoHandler == handler ? phone
                                                                                                        : nullptr;
}

} // namespace

// Writes 15 bytes (4 + 4 + 2 + 2 + 1 + 2) in the order the accept command lays them out, and
// returns the position after them. The buffer must have that much space.
U8* putSyncParams(U8* out)
{
    CmgrAudioParms audio{};
    CMGR_GetAudioCustomParms(&audio);
    out = scoPut32(out, audio.transmitBandwidth);
    out = scoPut32(out, audio.receiveBandwidth);
    out = scoPut16(out, audio.maxLatency);
    out = scoPut16(out, STACKKIT_AudioVoiceSettings());
    *out++ = audio.retransmissionEffort;
    return scoPut16(out, audio.eScoPktType);
}

void scoLinkDown(PhoneSim& phone, U8 reason)
{
    // Read before the state is overwritten: only a link that was up is reported, while a pending
    // request ends without an event.
    const bool wasUp = phone.sco == PhoneSim::Sco::Up;
    phone.sco = PhoneSim::Sco::Down;
    phone.scoStats.requested = FALSE;
    phone.scoStats.up = FALSE;
    phone.scoStats.handle = 0;
    if (wasUp) {
        scoReport(phone, BTEVENT_SCO_DISCONNECTED, reason);
    }
    // Cleared after the report, so the handler can still see in scoCon which handle was
    // disconnected. The handler itself is dropped last for the same reason.
    phone.scoCon.scoHandle = 0;
    if (phone.link != LinkState::Up) {
        // A handler is registered for the device's link.
        phone.scoHandler = nullptr;
    }
}

} // namespace stackkit

using namespace stackkit;

extern "C" {

BtStatus SCO_RegisterHandler(BtRemoteDevice* remDev, BtHandler* handler)
{
    recordCall("SCO_RegisterHandler");
    if (remDev == nullptr || handler == nullptr || handler->callback == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    PhoneSim* phone = phoneOf(remDev);
    if (phone == nullptr || phone->link != LinkState::Up) {
        return BT_STATUS_NO_CONNECTION;
    }
    // A phone has one handler, and a later registration replaces it.
    phone->scoHandler = handler;
    return BT_STATUS_SUCCESS;
}

// PENDING means only that the command was sent; the outcome follows as BTEVENT_SCO_CONNECTED, with
// an error code if it failed.
BtStatus SCO_AcceptIncomingConnection(BtScoConnect* scoCon, BtHandler* handler)
{
    recordCall("SCO_AcceptIncomingConnection");
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    PhoneSim* phone = scoWaitingPhone(scoCon, handler);
    return phone != nullptr ? sendAnswer(*phone, true, 0) : BT_STATUS_FAILED;
}

// No event follows a rejection; the statistics record its reason.
BtStatus SCO_RejectIncomingConnection(BtScoConnect* scoCon, BtHandler* handler, U8 reason)
{
    recordCall("SCO_RejectIncomingConnection");
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    PhoneSim* phone = scoWaitingPhone(scoCon, handler);
    return phone != nullptr ? sendAnswer(*phone, false, reason) : BT_STATUS_FAILED;
}

// A request made while the phone's link is not up, or while its SCO state is not Down, is dropped
// without notice.
void STACKKIT_PhoneScoConnect(const U8 addr[6])
{
    postPhoneWork(addr, scoRequestFromPhone, 0);
}

void STACKKIT_PhoneScoDisconnect(const U8 addr[6], U8 reason)
{
    postPhoneWork(addr, scoDropFromPhone, reason);
}

// Copies the statistics under the lock, so the caller gets a consistent set. On FALSE, state is
// not written.
BOOL STACKKIT_GetPhoneSco(const U8 addr[6], STACKKIT_PhoneSco* state)
{
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    const PhoneSim* phone = findPhone(addr);
    if (phone == nullptr || state == nullptr) {
        return FALSE;
    }
    *state = phone->scoStats;
    return TRUE;
}

} // extern "C"
