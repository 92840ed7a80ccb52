// The kit's hands-free unit: each HF_ operation becomes the AT line an HF layer sends to the audio
// gateway (one command out at a time per channel), the gateway's answers come back as HF events in
// later stack passes, and the audio link goes to the controller as the synchronous-connection
// commands with the connection manager's audio parameters.

#include "hf_unit.h"
#include "kit_record.h"
#include "phone_model.h"

#include <stackkit/kit_control.h>
#include <stackkit/osapi.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace stackkit {
namespace {

constexpr U16 kOpSetupSync = 0x0428;
constexpr U16 kOpAcceptSync = 0x0429;
constexpr U16 kOpRejectSync = 0x042A;
constexpr U16 kOpDisconnect = 0x0406;
constexpr U32 kStateRegistered = 1;
constexpr U32 kStateConnecting = 2;
constexpr U32 kStateConnected = 3;

// A synchronous-connection command on its way to the controller.
struct ScoRequest {
    MeCommandToken token;
    U8 params[32];
    HfChannel* channel;
    bool up; // the link is up once the command completes
};

// How long the RFCOMM channel and the service level connection's opening take on a link that
// has just come up: the phone's link is reported before its hands-free service, as a stack's is.
constexpr U32 kServiceLevelSetUpMs = 20;

// A service link asked to a simulated phone without a link waits for the link the kit pages it
// with: it comes up on that link, or fails with the page (no hands-free service without its
// phone's link).
struct LinkWait {
    HfChannel* channel;
    bool linkUp = false;
    EvmTimer timer{};
};

struct Unit {
    std::vector<HfChannel*> channels;
    std::vector<std::unique_ptr<LinkWait>> linkWaits;
    U32 localFeatures = 0;
    U32 codecMask = (1u << 1) | (1u << 2); // CVSD and mSBC until the host registers its own
    U16 nextHandle = 0x0080;
};

Unit unit;
// Work for later passes, oldest first; each posted pass runs one.
std::mutex laterMutex;
std::deque<std::function<void()>> later;

void runLater(void*)
{
    std::function<void()> work;
    {
        std::lock_guard<std::mutex> lock(laterMutex);
        if (later.empty()) {
            return;
        }
        work = std::move(later.front());
        later.pop_front();
    }
    work();
}

void put16(U8*& out, U16 value)
{
    *out++ = static_cast<U8>(value & 0xFF);
    *out++ = static_cast<U8>(value >> 8);
}

void scoCommandEnded(const BtEvent* event);

// Sends a synchronous-connection command; `up` tells what a completion means for the link.
bool sendSco(HfChannel* channel, U16 opcode, bool up, U8 rejectReason)
{
    auto* request = new ScoRequest{};
    request->channel = channel;
    request->up = up;
    U8* out = request->params;
    if (opcode == kOpSetupSync) {
        put16(out, channel->hciHandle);
    } else if (opcode == kOpDisconnect) {
        put16(out, channel->scoHandle);
        *out++ = 0x13;
    } else {
        std::memcpy(out, channel->remote.addr, 6);
        out += 6;
    }
    if (opcode == kOpRejectSync) {
        *out++ = rejectReason;
    } else if (opcode != kOpDisconnect) {
        out = putSyncParams(out);
    }
    request->token.callback = scoCommandEnded;
    request->token.context = request;
    request->token.in.opCode = opcode;
    request->token.in.parms = request->params;
    request->token.in.parmLen = static_cast<U8>(out - request->params);
    // The controller's answer to the command stands for the link's outcome.
    request->token.in.event = HCE_COMMAND_COMPLETE;
    if (ME_SendHciCommandAsync(&request->token) != BT_STATUS_PENDING) {
        delete request;
        return false;
    }
    return true;
}

// The audio link's outcome, as the controller answered its command.
void scoCommandEnded(const BtEvent* event)
{
    auto* request = static_cast<ScoRequest*>(event->p.meToken->context);
    HfChannel* channel = request->channel;
    // Command Complete: packets, opcode, then the status.
    const MeCommandToken* token = event->p.meToken;
    const bool ok = event->errCode == BEC_NO_ERROR && token->out.event == HCE_COMMAND_COMPLETE &&
                    token->out.parmLen >= 4 && token->out.parms[3] == 0;
    const bool up = request->up;
    delete request;
    if (!hfRegistered(channel)) {
        return;
    }
    HfCallbackParms parms{};
    if (!up) {
        if (channel->scoHandle != 0) {
            hfAudioDown(channel);
        } else {
            parms.event = HF_EVENT_AUDIO_CONNECTED;
            parms.status = BT_STATUS_FAILED;
            hfReport(channel, parms);
        }
        return;
    }
    parms.event = HF_EVENT_AUDIO_CONNECTED;
    if (!ok || channel->state != kStateConnected) {
        parms.status = BT_STATUS_FAILED;
        hfReport(channel, parms);
        return;
    }
    channel->scoHandle = unit.nextHandle++;
    parms.scoHandle = channel->scoHandle;
    agAudio(true, channel->codecId);
    hfReport(channel, parms);
}

// One AT command of the host: refused without a link or while another is out.
BtStatus sendAt(HfChannel* channel, HfCommand* command, const std::string& line, const char* name)
{
    recordCall(name);
    HfLock lock;
    if (channel == nullptr || command == nullptr || !hfRegistered(channel)) {
        return BT_STATUS_INVALID_PARM;
    }
    if (channel->state != kStateConnected) {
        return BT_STATUS_NO_CONNECTION;
    }
    if (channel->pending != nullptr) {
        return BT_STATUS_IN_PROGRESS;
    }
    command->type = HF_COMMAND_AT;
    command->status = 0;
    command->extErr = 0;
    channel->pending = command;
    hfLater([channel, line] {
        if (hfRegistered(channel) && channel->state == kStateConnected) {
            agLine(channel, line);
        }
    });
    return BT_STATUS_PENDING;
}

std::string textOf(const char* text, U16 length)
{
    std::string out;
    for (U16 i = 0; i < length && text[i] != '\0'; ++i) {
        out += text[i];
    }
    return out;
}

} // namespace

HfLock::HfLock()
{
    OS_LockStack();
}

HfLock::~HfLock()
{
    OS_UnlockStack();
}

void hfLater(std::function<void()> work)
{
    {
        std::lock_guard<std::mutex> lock(laterMutex);
        later.push_back(std::move(work));
    }
    STACKKIT_PostWork(runLater, nullptr);
}

bool hfRegistered(const HfChannel* channel)
{
    for (const HfChannel* c : unit.channels) {
        if (c == channel) {
            return true;
        }
    }
    return false;
}

HfChannel* hfFirstChannel(bool (*match)(const HfChannel*))
{
    for (HfChannel* c : unit.channels) {
        if (match(c)) {
            return c;
        }
    }
    return nullptr;
}

void hfReport(HfChannel* channel, HfCallbackParms& parms)
{
    parms.addr = channel->remote;
    parms.addrType = channel->remoteType;
    if (parms.scoHandle == 0) {
        parms.scoHandle = channel->scoHandle;
    }
    if (channel->callback != nullptr) {
        channel->callback(channel, &parms);
    }
}

void hfReportValue(HfChannel* channel, U8 event, U32 value)
{
    HfCallbackParms parms{};
    parms.event = event;
    parms.p.value = value;
    hfReport(channel, parms);
}

void hfComplete(HfChannel* channel, U8 status, U8 extErr)
{
    HfCommand* command = channel->pending;
    if (command == nullptr) {
        return;
    }
    channel->pending = nullptr;
    command->status = status;
    command->extErr = extErr;
    HfCommandDoneParms done{command, command->type, extErr};
    HfCallbackParms parms{};
    parms.event = HF_EVENT_COMMAND_COMPLETE;
    parms.status = status == 0 ? BT_STATUS_SUCCESS : BT_STATUS_FAILED;
    parms.p.done = &done;
    hfReport(channel, parms);
}

void hfIncoming(HfChannel* channel, const BD_ADDR& remote)
{
    channel->state = kStateConnecting;
    channel->remote = remote;
    channel->hciHandle = unit.nextHandle++;
    HfCallbackParms parms{};
    parms.event = HF_EVENT_SERVICE_CONNECT_REQ;
    hfReport(channel, parms);
}

// The channel no longer waits for its phone's link, if it did.
void endLinkWait(HfChannel* channel)
{
    for (auto it = unit.linkWaits.begin(); it != unit.linkWaits.end(); ++it) {
        if ((*it)->channel == channel) {
            EvmCancelTimer(&(*it)->timer);
            unit.linkWaits.erase(it);
            return;
        }
    }
}

// The channel gives up the link it waited for: a page that no other channel waits for is
// released with it.
void giveUpLink(const HfChannel* channel)
{
    bool waits = false;
    bool others = false;
    for (const auto& wait : unit.linkWaits) {
        if (wait->linkUp || std::memcmp(wait->channel->remote.addr, channel->remote.addr, 6) != 0) {
            continue;
        }
        (wait->channel == channel ? waits : others) = true;
    }
    if (waits && !others) {
        releasePage(channel->remote);
    }
}

void serviceLevelSetUp(EvmTimer* timer)
{
    HfLock lock;
    HfChannel* channel = static_cast<LinkWait*>(timer->context)->channel;
    endLinkWait(channel);
    if (hfRegistered(channel) && channel->state == kStateConnecting) {
        hfServiceUp(channel);
    }
}

void hfLinkUp(const U8 addr[6])
{
    for (auto& wait : unit.linkWaits) {
        if (!wait->linkUp && std::memcmp(wait->channel->remote.addr, addr, 6) == 0) {
            wait->linkUp = true;
            startTimer(wait->timer, kServiceLevelSetUpMs, serviceLevelSetUp, wait.get());
        }
    }
}

void hfServiceUp(HfChannel* channel)
{
    endLinkWait(channel);
    channel->state = kStateConnected;
    channel->codecId = 1;
    // The service level connection's own dialogue.
    char brsf[32];
    std::snprintf(brsf, sizeof brsf, "AT+BRSF=%u", static_cast<unsigned>(unit.localFeatures));
    agLine(nullptr, brsf);
    agLine(nullptr, (unit.codecMask & (1u << 2)) != 0 ? "AT+BAC=1,2" : "AT+BAC=1");
    for (const char* line : {"AT+CIND=?", "AT+CIND?", "AT+CMER=3,0,0,1", "AT+CHLD=?", "AT+BIND=1", "AT+BIND?"}) {
        agLine(nullptr, line);
    }
    agServiceUp(channel);
    HfCallbackParms parms{};
    parms.event = HF_EVENT_SERVICE_CONNECTED;
    hfReport(channel, parms);
    if (hfRegistered(channel) && channel->state == kStateConnected) {
        hfReportValue(channel, HF_EVENT_GATEWAY_FEATURES, channel->gwFeatures);
        hfReportValue(channel, HF_EVENT_GW_HOLD_FEATURES, channel->gwHoldFeatures);
    }
}

void hfServiceDown(HfChannel* channel, U16 reason, U8 hciError)
{
    endLinkWait(channel);
    if (channel->scoHandle != 0) {
        hfAudioDown(channel);
    }
    channel->state = kStateRegistered;
    channel->pending = nullptr;
    agServiceDown();
    HfCallbackParms parms{};
    parms.event = HF_EVENT_SERVICE_DISCONNECTED;
    parms.discReason = reason;
    parms.errCode = hciError;
    hfReport(channel, parms);
}

void hfLinksLost(const U8* addr, U16 reason, U8 hciError)
{
    // A channel's callback may deregister channels.
    const std::vector<HfChannel*> channels = unit.channels;
    for (HfChannel* channel : channels) {
        if (hfRegistered(channel) && channel->state >= kStateConnecting &&
            (addr == nullptr || std::memcmp(channel->remote.addr, addr, 6) == 0)) {
            hfServiceDown(channel, reason, hciError);
        }
    }
}

void hfAudioOffered(HfChannel* channel)
{
    if (!channel->audioReqEnabled) {
        return;
    }
    HfCallbackParms parms{};
    parms.event = HF_EVENT_AUDIO_CONNECT_REQ;
    hfReport(channel, parms);
}

void hfAudioDown(HfChannel* channel)
{
    channel->scoHandle = 0;
    agAudio(false, 0);
    HfCallbackParms parms{};
    parms.event = HF_EVENT_AUDIO_DISCONNECTED;
    hfReport(channel, parms);
}

U32 hfCodecMask()
{
    return unit.codecMask;
}

void resetHf()
{
    unit = Unit{};
    std::lock_guard<std::mutex> lock(laterMutex);
    later.clear();
}

} // namespace stackkit

using namespace stackkit;

extern "C" {

BtStatus HF_Init(void)
{
    recordCall("HF_Init");
    return BT_STATUS_SUCCESS;
}

BtStatus HF_RegisterEx(HfChannel* channel, const HfRegistration* registration)
{
    recordCall("HF_RegisterEx");
    HfLock lock;
    if (channel == nullptr || registration == nullptr || registration->callback == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    if (hfRegistered(channel)) {
        return BT_STATUS_IN_PROGRESS;
    }
    const U32 mark = channel->linkMark;
    std::memset(channel, 0, sizeof *channel);
    channel->linkMark = mark;
    channel->callback = registration->callback;
    channel->context = registration->context;
    channel->state = kStateRegistered;
    channel->codecId = 1;
    unit.channels.push_back(channel);
    return BT_STATUS_SUCCESS;
}

BtStatus HF_Deregister(HfChannel* channel)
{
    recordCall("HF_Deregister");
    HfLock lock;
    for (auto it = unit.channels.begin(); it != unit.channels.end(); ++it) {
        if (*it == channel) {
            // A link the channel still has goes with it, without further events.
            if (channel->scoHandle != 0) {
                channel->scoHandle = 0;
                agAudio(false, 0);
            }
            if (channel->state >= kStateConnecting) {
                agServiceDown();
            }
            giveUpLink(channel);
            endLinkWait(channel);
            unit.channels.erase(it);
            channel->state = 0;
            return BT_STATUS_SUCCESS;
        }
    }
    return BT_STATUS_NOT_FOUND;
}

BtStatus HF_SetLocalFeatures(U32 features)
{
    recordCall("HF_SetLocalFeatures");
    HfLock lock;
    unit.localFeatures = features;
    return BT_STATUS_SUCCESS;
}

BtStatus HF_RegisterHfIndicators(HfChannel* channel, U8 count, const U16* ids)
{
    recordCall("HF_RegisterHfIndicators");
    return channel != nullptr && (count == 0 || ids != nullptr) ? BT_STATUS_SUCCESS : BT_STATUS_INVALID_PARM;
}

BtStatus HF_EnableAudioReq(HfChannel* channel, BOOL enable)
{
    recordCall("HF_EnableAudioReq");
    HfLock lock;
    if (channel == nullptr || !hfRegistered(channel)) {
        return BT_STATUS_INVALID_PARM;
    }
    channel->audioReqEnabled = enable;
    return BT_STATUS_SUCCESS;
}

BtStatus HF_CreateServiceLink(HfChannel* channel, const BD_ADDR* remote)
{
    recordCall("HF_CreateServiceLink");
    HfLock lock;
    if (channel == nullptr || remote == nullptr || !hfRegistered(channel)) {
        return BT_STATUS_INVALID_PARM;
    }
    if (channel->state != kStateRegistered) {
        return BT_STATUS_IN_PROGRESS;
    }
    // The service needs its phone's link: one that is going down takes no new channel, and a
    // phone without one is paged first. A gateway scripted without a simulated phone has no link
    // of its own to wait for.
    const ServiceLink link = linkForService(*remote);
    if (link == ServiceLink::Busy) {
        return BT_STATUS_BUSY;
    }
    channel->state = kStateConnecting;
    channel->remote = *remote;
    channel->hciHandle = unit.nextHandle++;
    if (link == ServiceLink::Paging) {
        endLinkWait(channel);
        unit.linkWaits.push_back(std::make_unique<LinkWait>(LinkWait{channel}));
        return BT_STATUS_PENDING;
    }
    hfLater([channel] {
        if (hfRegistered(channel) && channel->state == kStateConnecting) {
            hfServiceUp(channel);
        }
    });
    return BT_STATUS_PENDING;
}

BtStatus HF_ConnectionRsp(HfChannel* channel, BOOL accept, const BD_ADDR* remote)
{
    recordCall("HF_ConnectionRsp");
    HfLock lock;
    if (channel == nullptr || !hfRegistered(channel) || channel->state != kStateConnecting) {
        return BT_STATUS_FAILED;
    }
    if (remote != nullptr) {
        channel->remote = *remote;
    }
    hfLater([channel, accept] {
        if (!hfRegistered(channel) || channel->state != kStateConnecting) {
            return;
        }
        if (accept) {
            hfServiceUp(channel);
        } else {
            hfServiceDown(channel, 0x13, 0x0F);
        }
    });
    return BT_STATUS_PENDING;
}

BtStatus HF_DisconnectServiceLink(HfChannel* channel)
{
    recordCall("HF_DisconnectServiceLink");
    HfLock lock;
    if (channel == nullptr || !hfRegistered(channel) || channel->state < kStateConnecting) {
        return BT_STATUS_NO_CONNECTION;
    }
    hfLater([channel] {
        if (hfRegistered(channel) && channel->state >= kStateConnecting) {
            // A page made for this service alone is cancelled with it.
            giveUpLink(channel);
            hfServiceDown(channel, 0, 0x16);
        }
    });
    return BT_STATUS_PENDING;
}

U16 HF_ProfileVersion(HfChannel* channel)
{
    HfLock lock;
    return channel != nullptr ? channel->gwVersion : 0;
}

U32 HF_GatewayFeatures(HfChannel* channel)
{
    HfLock lock;
    return channel != nullptr ? channel->gwFeatures : 0;
}

U32 HF_GatewayHoldFeatures(HfChannel* channel)
{
    HfLock lock;
    return channel != nullptr ? channel->gwHoldFeatures : 0;
}

BtStatus HF_CreateAudioLink(HfChannel* channel)
{
    recordCall("HF_CreateAudioLink");
    HfLock lock;
    if (channel == nullptr || !hfRegistered(channel) || channel->state != kStateConnected) {
        return BT_STATUS_NO_CONNECTION;
    }
    if (channel->scoHandle != 0) {
        return BT_STATUS_IN_PROGRESS;
    }
    const bool negotiate = (channel->gwFeatures & 0x200u) != 0 && (unit.localFeatures & 0x80u) != 0;
    if (negotiate) {
        // Codec connection first (AT+BCC); the gateway then selects a codec and sets the link up.
        agLine(nullptr, "AT+BCC");
        hfLater([channel] {
            if (hfRegistered(channel) && channel->state == kStateConnected) {
                agAudioRequestedByHf(channel);
            }
        });
        return BT_STATUS_PENDING;
    }
    return sendSco(channel, kOpSetupSync, true, 0) ? BT_STATUS_PENDING : BT_STATUS_FAILED;
}

BtStatus HF_DisconnectAudioLink(HfChannel* channel)
{
    recordCall("HF_DisconnectAudioLink");
    HfLock lock;
    if (channel == nullptr || !hfRegistered(channel) || channel->scoHandle == 0) {
        return BT_STATUS_NO_CONNECTION;
    }
    return sendSco(channel, kOpDisconnect, false, 0) ? BT_STATUS_PENDING : BT_STATUS_FAILED;
}

BtStatus HF_AcceptAudioLink(HfChannel* channel, U8 reason)
{
    recordCall("HF_AcceptAudioLink");
    HfLock lock;
    if (channel == nullptr || !hfRegistered(channel) || channel->state != kStateConnected) {
        return BT_STATUS_NO_CONNECTION;
    }
    if (reason != 0) {
        return sendSco(channel, kOpRejectSync, false, reason) ? BT_STATUS_PENDING : BT_STATUS_FAILED;
    }
    return sendSco(channel, kOpAcceptSync, true, 0) ? BT_STATUS_PENDING : BT_STATUS_FAILED;
}

BtStatus HF_RegisterCodecs(HfChannel* channel, U8 count, const U16* codecs, HfCommand* command)
{
    recordCall("HF_RegisterCodecs");
    HfLock lock;
    if (channel == nullptr || command == nullptr || codecs == nullptr || count == 0 || !hfRegistered(channel)) {
        return BT_STATUS_INVALID_PARM;
    }
    U32 mask = 0;
    std::string line = "AT+BAC=";
    for (U8 i = 0; i < count; ++i) {
        mask |= 1u << (codecs[i] & 31u);
        line += (i > 0 ? "," : "") + std::to_string(codecs[i]);
    }
    unit.codecMask = mask;
    const bool connected = channel->state == kStateConnected;
    hfLater([channel, command, line, connected] {
        if (!hfRegistered(channel)) {
            return;
        }
        if (connected && channel->state == kStateConnected) {
            agLine(nullptr, line);
        }
        command->type = HF_COMMAND_REGISTER_CODECS;
        command->status = 0;
        HfCommandDoneParms done{command, HF_COMMAND_REGISTER_CODECS, 0};
        HfCallbackParms parms{};
        parms.event = HF_EVENT_COMMAND_COMPLETE;
        parms.p.done = &done;
        hfReport(channel, parms);
    });
    return BT_STATUS_PENDING;
}

BtStatus HF_CompleteCodecNegotiation(HfChannel* channel)
{
    recordCall("HF_CompleteCodecNegotiation");
    HfLock lock;
    if (channel == nullptr || !hfRegistered(channel) || channel->state != kStateConnected) {
        return BT_STATUS_NO_CONNECTION;
    }
    const U16 codec = channel->codecId;
    agLine(nullptr, "AT+BCS=" + std::to_string(codec));
    hfLater([channel, codec] {
        if (hfRegistered(channel) && channel->state == kStateConnected) {
            agCodecConfirmed(channel, codec);
        }
    });
    return BT_STATUS_SUCCESS;
}

BtStatus HF_EnableCallerIdNotify(HfChannel* channel, BOOL enable, HfCommand* command)
{
    return sendAt(channel, command, enable ? "AT+CLIP=1" : "AT+CLIP=0", "HF_EnableCallerIdNotify");
}

BtStatus HF_EnableCallWaitNotify(HfChannel* channel, BOOL enable, HfCommand* command)
{
    return sendAt(channel, command, enable ? "AT+CCWA=1" : "AT+CCWA=0", "HF_EnableCallWaitNotify");
}

BtStatus HF_DisableNREC(HfChannel* channel, HfCommand* command)
{
    return sendAt(channel, command, "AT+NREC=0", "HF_DisableNREC");
}

BtStatus HF_EnableExtendedErrors(HfChannel* channel, HfCommand* command)
{
    return sendAt(channel, command, "AT+CMEE=1", "HF_EnableExtendedErrors");
}

BtStatus HF_ListCurrentCalls(HfChannel* channel, HfCommand* command)
{
    return sendAt(channel, command, "AT+CLCC", "HF_ListCurrentCalls");
}

BtStatus HF_SendAtCommand(HfChannel* channel, const char* text, HfCommand* command)
{
    if (text == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    return sendAt(channel, command, textOf(text, 0xFFFF), "HF_SendAtCommand");
}

BtStatus HF_AnswerCall(HfChannel* channel, HfCommand* command)
{
    return sendAt(channel, command, "ATA", "HF_AnswerCall");
}

BtStatus HF_CallHold(HfChannel* channel, U8 action, U8 index, HfCommand* command)
{
    if (action > 4) {
        return BT_STATUS_INVALID_PARM;
    }
    std::string line = "AT+CHLD=" + std::to_string(action);
    if (index != 0 && (action == 1 || action == 2)) {
        line += std::to_string(index);
    }
    return sendAt(channel, command, line, "HF_CallHold");
}

BtStatus HF_DialNumber(HfChannel* channel, const char* number, U16 length, HfCommand* command)
{
    if (number == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    return sendAt(channel, command, "ATD" + textOf(number, length) + ";", "HF_DialNumber");
}

BtStatus HF_MemoryDial(HfChannel* channel, const char* location, U16 length, HfCommand* command)
{
    if (location == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    return sendAt(channel, command, "ATD>" + textOf(location, length) + ";", "HF_MemoryDial");
}

BtStatus HF_Redial(HfChannel* channel, HfCommand* command)
{
    return sendAt(channel, command, "AT+BLDN", "HF_Redial");
}

BtStatus HF_SendEnhancedVoiceRecognition(HfChannel* channel, U8 mode, HfCommand* command)
{
    return sendAt(channel, command, "AT+BVRA=" + std::to_string(mode), "HF_SendEnhancedVoiceRecognition");
}

BtStatus HF_Hangup(HfChannel* channel, HfCommand* command)
{
    return sendAt(channel, command, "AT+CHUP", "HF_Hangup");
}

BtStatus HF_GenerateDtmf(HfChannel* channel, char digit, HfCommand* command)
{
    return sendAt(channel, command, std::string("AT+VTS=") + digit, "HF_GenerateDtmf");
}

BtStatus HF_ReportSpeakerVolume(HfChannel* channel, U8 volume, HfCommand* command)
{
    return sendAt(channel, command, "AT+VGS=" + std::to_string(volume), "HF_ReportSpeakerVolume");
}

BtStatus HF_ReportMicVolume(HfChannel* channel, U8 volume, HfCommand* command)
{
    return sendAt(channel, command, "AT+VGM=" + std::to_string(volume), "HF_ReportMicVolume");
}

BtStatus HF_HfIndicatorValue(HfChannel* channel, U16 indicator, U16 value, HfCommand* command)
{
    return sendAt(channel, command, "AT+BIEV=" + std::to_string(indicator) + "," + std::to_string(value),
                  "HF_HfIndicatorValue");
}

U8 CMGR_GetNumAudioLinks(void)
{
    HfLock lock;
    U8 count = 0;
    for (const HfChannel* c : unit.channels) {
        count = static_cast<U8>(count + (c->scoHandle != 0 ? 1 : 0));
    }
    return count;
}

U8 CMGR_GetAudioDefaultParms(void)
{
    return STACKKIT_AudioDefaultParms();
}

} // extern "C"
