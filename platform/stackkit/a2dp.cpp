// The kit's A2DP sink and the scripted phones' media sources behind it. A source keeps its side of
// the AVDTP procedures (discover and get capabilities are folded into the codec information the
// host gets, set configuration and open, start, suspend, reconfigure, close); each step of the
// phone's or the host's reaches the other side in a later stack pass. Media packets carry an RTP
// header (RFC 3550, payload type 96), the one-byte SBC payload header and the SBC frames.

#include "hf_unit.h"
#include "kit_record.h"
#include "phone_model.h"
#include "sbc_frame.h"

#include <stackkit/a2dp.h>
#include <stackkit/kit_control.h>
#include <stackkit/media_control.h>
#include <stackkit/sbc.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace stackkit {
namespace {

// The states of an endpoint, kept in A2dpStream::state. An incoming open goes from none through
// opening to open; an open by the host goes from none through configured to open. Suspending
// returns a streaming endpoint to open, and closing without release returns it to configured.
constexpr U8 kStateNone = 0;
constexpr U8 kStateConfigured = 1;
constexpr U8 kStateOpening = 2;
constexpr U8 kStateOpen = 3;
constexpr U8 kStateStreaming = 4;
constexpr U8 kRtpPayloadType = 96;

using Addr = std::array<U8, 6>;

// One scripted phone as a media source. source() creates it on first use and forgetSources()
// destroys it. The object must stay at its address: the channel points to `ownDev`, the offered
// codec points to `offered`, the host is handed `channel`, and the pace timer carries the object
// as its context.
struct Source {
    Addr addr{};
    BtRemoteDevice ownDev{};
    AvdtpChannel channel{};
    // SBC codec elements with all bits of rate, channel mode, block length, subbands and
    // allocation set, then the lowest and highest bitpool, 2 and 53.
    U8 caps[4] = {0xFF, 0xFF, 2, 53};
    A2dpStream* stream = nullptr; // the host's endpoint the phone's stream is bound to
    A2dpStream* asked = nullptr;  // the endpoint the phone asked to open last
    bool awaitsLink = false;      // the host's open of `stream` waits for the page of the phone
    U8 offered[16]{};             // the codec information of the phone's open or reconfiguration
    AvdtpCodec offeredCodec{};
    U8 lastError = 0;
    U8 lastCategory = 0;
    U32 refusals = 0;
    U32 packetsSent = 0;
    U16 sequence = 0;
    U32 timestamp = 0;
    // Packets waiting for their time, each with the PCM frames (samples per channel) it carries.
    std::deque<std::pair<std::vector<U8>, U32>> queued;
    // The stream's clock: packet n leaves when the frames before it have played since the
    // pacing began, reckoned from their sum each time, so that no rounding adds up.
    U32 paceRate = 0;
    U32 paceStartMs = 0;
    // PCM frames (samples per channel) of the packets already sent in this run, not bytes or SBC
    // frames.
    uint64_t pacedFrames = 0;
    EvmTimer pace{};
};

// The state shared by the host's calls and the phones' steps. Endpoints belong to the host and are
// held as plain pointers; sources belong to the kit.
struct Kit {
    std::vector<A2dpStream*> streams;
    std::map<Addr, std::unique_ptr<Source>> sources;
    // By operation name: the status to answer and how many more calls get it.
    std::map<std::string, std::pair<BtStatus, U32>> answers;
    // By event: the error that the next report of this event carries. report() uses an entry up.
    std::map<U8, U8> eventErrors;
    std::map<const A2dpStream*, Addr> openers; // the phone whose open request the host answers next
    // Neither number starts again when the sources are forgotten, so a new registration or source
    // gets a fresh one until the 16 bits wrap.
    U16 nextCid = 0x0041;
    U16 nextHandle = 0x0100;
};

Kit kit;

Addr addrOf(const U8* addr)
{
    Addr a{};
    std::memcpy(a.data(), addr, 6);
    return a;
}

// Finds the phone's source or creates it. Code that must not bring a forgotten phone back searches
// kit.sources itself instead.
Source& source(const Addr& addr)
{
    std::unique_ptr<Source>& s = kit.sources[addr];
    if (!s) {
        s = std::make_unique<Source>();
        s->addr = addr;
        std::memcpy(s->ownDev.bdAddr.addr, addr.data(), 6);
        s->ownDev.hciHandle = kit.nextHandle++;
        s->channel.remDev = &s->ownDev;
    }
    return *s;
}

// Work that runs in a later pass calls this again instead of keeping a Source pointer, because the
// source may have been dropped or lost its stream in the meantime.
Source* sourceOf(const A2dpStream* stream)
{
    for (auto& [addr, s] : kit.sources) {
        if (s->stream == stream) {
            return s.get();
        }
    }
    return nullptr;
}

// Compares pointers without reading through them, so it may be asked about a null pointer or an
// endpoint that was deregistered.
bool registered(const A2dpStream* stream)
{
    return std::find(kit.streams.begin(), kit.streams.end(), stream) != kit.streams.end();
}

// The device record the phone's link has in the kit, else the source's own.
BtRemoteDevice* deviceOf(Source& s)
{
    BD_ADDR address{};
    std::memcpy(address.addr, s.addr.data(), 6);
    BtRemoteDevice* linked = ME_FindRemoteDeviceP(&address);
    return linked != nullptr ? linked : &s.ownDev;
}

// A scripted answer of the operation, when one is due.
bool scripted(const char* name, BtStatus& status)
{
    // The call is recorded before the script is looked up, so calls answered by a script count as
    // well. With a status set for 2 times, the first call leaves 1, the second erases the entry,
    // and the third call runs the real operation.
    recordCall(name);
    auto it = kit.answers.find(name);
    if (it == kit.answers.end() || it->second.second == 0) {
        return false;
    }
    status = it->second.first;
    if (--it->second.second == 0) {
        kit.answers.erase(it);
    }
    return true;
}

// Hands an event to the host, synchronously. `parms` is a reference so that the caller can read
// afterwards which error was filled in, as startLater() does. Without a registered endpoint and
// callback nothing is reported, and a scripted error stays for the next report.
void report(A2dpStream* stream, Source* s, A2dpCallbackParms& parms)
{
    if (stream == nullptr || !registered(stream) || stream->callback == nullptr) {
        return;
    }
    auto err = kit.eventErrors.find(parms.event);
    if (err != kit.eventErrors.end()) {
        parms.error = err->second;
        // Erased before the callback runs, so an equal event raised from inside the callback does
        // not get the error again.
        kit.eventErrors.erase(err);
    }
    if (s != nullptr) {
        parms.remDev = deviceOf(*s);
        parms.channel = &s->channel;
    }
    stream->callback(stream, &parms);
}

// `hciError`: the HCI reason of a link that went with the stream.
void reportEvent(A2dpStream* stream, Source* s, U8 event, BtStatus status = BT_STATUS_SUCCESS, U8 hciError = 0)
{
    A2dpCallbackParms parms{};
    parms.event = event;
    parms.status = status;
    // Both fields get the HCI reason; 0 means that no link went down with the stream.
    parms.discReason = hciError;
    parms.errCode = hciError;
    report(stream, s, parms);
}

// The stream the phone prefers for a codec type: the registered one of the lowest priority value.
A2dpStream* preferredStream(U8 codecType)
{
    // Among equal priorities the one registered first wins, since only a strictly lower value
    // replaces it. The result is null when no endpoint has this codec type.
    A2dpStream* best = nullptr;
    for (A2dpStream* st : kit.streams) {
        if (st->localCodec != nullptr && st->localCodec->codecType == codecType &&
            (best == nullptr || st->priority < best->priority)) {
            best = st;
        }
    }
    return best;
}

// Brings signalling up once; further calls while it is up report nothing. Without an endpoint of
// its own the event goes to the preferred SBC endpoint.
void signallingUp(Source& s, A2dpStream* stream)
{
    if (s.channel.state == 1) {
        return;
    }
    s.channel.state = 1;
    // Looked up again here, because the phone's link may have appeared after the source was
    // created with its own record.
    s.channel.remDev = deviceOf(s);
    reportEvent(stream != nullptr ? stream : preferredStream(AVDTP_CODEC_TYPE_SBC), &s, A2VDP_EVENT_AVDTP_CONNECT);
}

// Dropping the queue along with the timer matters: queuePackets() takes an empty queue as the sign
// to start a new clock, and a queue left full without a timer would not move again.
void stopPace(Source& s)
{
    EvmCancelTimer(&s.pace);
    s.queued.clear();
}

// Ends the phone's stream and tells the host. The fields are copied and cleared before any report,
// because the host may open a new stream from inside the callback, and clearing afterwards would
// wipe that one out.
void closed(Source& s, U16 reason, U8 hciError = 0)
{
    A2dpStream* stream = s.stream;
    A2dpStream* asked = s.asked;
    stopPace(s);
    s.stream = nullptr;
    s.asked = nullptr;
    s.awaitsLink = false;
    if (stream == nullptr) {
        // A phone whose open was refused closes its side too; the endpoint stays another's.
        if (asked != nullptr && registered(asked)) {
            reportEvent(asked, &s, A2VDP_EVENT_STREAM_CLOSED, static_cast<BtStatus>(reason), hciError);
        }
        return;
    }
    // The endpoint is released before the report, so a host that asks for the configured codec in
    // its callback already gets null.
    stream->state = kStateNone;
    stream->remDev = nullptr;
    reportEvent(stream, &s, A2VDP_EVENT_STREAM_CLOSED, static_cast<BtStatus>(reason), hciError);
}

// Delivers a packet to the host at once, whatever the endpoint's state. The data pointer refers to
// a local copy and is valid until the callback returns.
void sendNow(Source& s, const U8* packet, U16 length)
{
    if (s.stream == nullptr) {
        return;
    }
    std::vector<U8> copy(packet, packet + length);
    A2dpCallbackParms parms{};
    parms.event = A2VDP_EVENT_STREAM_DATA_IND;
    parms.len = length;
    parms.p.data = copy.data();
    ++s.packetsSent;
    report(s.stream, &s, parms);
}

// The time from now until the next packet is due on the stream's clock.
U32 untilNextPacket(const Source& s)
{
    // Reckoned from the whole sum. At 44100 Hz with 640 frames a packet, the second packet is due
    // after 640000 / 44100 = 14 ms and the fourth after 1920000 / 44100 = 43 ms, where adding up
    // rounded steps of 14 would give 42. The lower bound of 1 avoids a division by zero.
    const uint64_t dueAfterStart = s.pacedFrames * 1000u / std::max<U32>(1, s.paceRate);
    // The difference is cut to 32 bits, so it stays right when the millisecond counter wraps
    // between start and now.
    const uint64_t elapsed = static_cast<U32>(OS_GetSystemTime() - s.paceStartMs);
    // A late packet gets a delay of 0, so the stream catches up with its clock.
    return dueAfterStart > elapsed ? static_cast<U32>(dueAfterStart - elapsed) : 0;
}

// Sends one packet and arms the timer for the next. One packet per tick keeps the order and lets a
// suspend or close take effect between packets.
void paceTick(EvmTimer* timer)
{
    auto* s = static_cast<Source*>(timer->context);
    if (s->queued.empty()) {
        return;
    }
    // Taken off the queue before it is sent, because the host's callback may deregister the
    // endpoint, which clears the queue.
    std::pair<std::vector<U8>, U32> packet = std::move(s->queued.front());
    s->queued.pop_front();
    sendNow(*s, packet.first.data(), static_cast<U16>(packet.first.size()));
    // Added before the next delay is computed, since the next packet is due when this one has
    // played out.
    s->pacedFrames += packet.second;
    // Tested after the callback: if the host emptied the queue there, no timer is armed.
    if (!s->queued.empty()) {
        startTimer(s->pace, untilNextPacket(*s), paceTick, s);
    }
}

// A media packet around SBC frames: RTP header, then the payload header with the frame count.
std::vector<U8> mediaPacket(Source& s, const U8* frames, size_t length, U8 count, U32 samples)
{
    // 12 bytes of RTP header without contributing sources, plus the one byte of SBC payload
    // header.
    std::vector<U8> p(13 + length);
    // RTP version 2 in the top two bits, with no padding, no extension and no contributing
    // sources.
    p[0] = 0x80;
    p[1] = kRtpPayloadType;
    p[2] = static_cast<U8>(s.sequence >> 8);
    p[3] = static_cast<U8>(s.sequence);
    // The highest byte goes first: a timestamp of 640 becomes 00 00 02 80.
    for (int i = 0; i < 4; ++i) {
        p[4 + i] = static_cast<U8>(s.timestamp >> (24 - 8 * i));
    }
    // Bytes 8 to 11 are the SSRC, the same for all packets built here.
    p[8] = 0x51;
    p[9] = 0x4B;
    p[10] = 0x53;
    p[11] = 0x01;
    // The frame count sits in the low four bits; the fragmentation bits above stay 0, as each
    // packet holds whole frames.
    p[12] = static_cast<U8>(count & 0x0F);
    std::memcpy(p.data() + 13, frames, length);
    // Number and timestamp advance when a packet is built, not when it leaves. Packets that
    // stopPace() drops therefore show up as a gap in what the host receives later. The timestamp
    // counts samples per channel.
    ++s.sequence;
    s.timestamp += samples;
    return p;
}

// The encoder settings of an SBC configuration.
void encoderFor(const U8* cfg, SbcEncoder& enc)
{
    // A configuration sets one bit per property. For example 0x21 0x15 means 44.1 kHz and joint
    // stereo, then 16 blocks, 8 subbands and loudness allocation. A value that matches none of the
    // tested bits falls to the last choice: 48 kHz, joint stereo, 16 blocks, 8 subbands, SNR.
    const U8 f = cfg[0] & 0xF0;
    enc.sampleFreq = f == 0x80 ? SBC_CHNL_SAMPLE_FREQ_16
                     : f == 0x40 ? SBC_CHNL_SAMPLE_FREQ_32
                     : f == 0x20 ? SBC_CHNL_SAMPLE_FREQ_44_1
                                 : SBC_CHNL_SAMPLE_FREQ_48;
    const U8 m = cfg[0] & 0x0F;
    enc.channelMode = m == 0x8 ? SBC_CHNL_MODE_MONO
                      : m == 0x4 ? SBC_CHNL_MODE_DUAL_CHNL
                      : m == 0x2 ? SBC_CHNL_MODE_STEREO
                                 : SBC_CHNL_MODE_JOINT_STEREO;
    // Dual channel, stereo and joint stereo all carry two channels.
    enc.numChannels = m == 0x8 ? 1 : 2;
    const U8 b = cfg[1] & 0xF0;
    enc.numBlocks = b == 0x80 ? 4 : b == 0x40 ? 8 : b == 0x20 ? 12 : 16;
    enc.numSubBands = (cfg[1] & 0x0C) == 0x08 ? 4 : 8;
    enc.allocMethod = (cfg[1] & 0x03) == 0x01 ? SBC_ALLOC_METHOD_LOUDNESS : SBC_ALLOC_METHOD_SNR;
    // The fourth byte is the highest bitpool of the configuration; the encoder works at that
    // limit, and the lowest one in the third byte is not used.
    enc.bitPool = cfg[3];
}

U32 rateOf(U8 code)
{
    // Indexed by the encoder's sample frequency code, so the order must follow the
    // SBC_CHNL_SAMPLE_FREQ values. The mask keeps the index inside the table.
    static const U32 rates[] = {16000, 32000, 44100, 48000};
    return rates[code & 3];
}

// Queues the packets, each with the PCM frames it carries; paced ones leave at the stream's
// rate, the others one per pass.
void queuePackets(Source& s, std::vector<std::pair<std::vector<U8>, U32>> packets, U32 rate, bool paced)
{
    if (!paced) {
        for (auto& p : packets) {
            const Addr addr = s.addr;
            // Each packet keeps the address and not the source, and looks it up without creating
            // it: a phone forgotten before the pass gets no packet and does not come back.
            hfLater([addr, packet = std::move(p.first)] {
                auto it = kit.sources.find(addr);
                if (it != kit.sources.end()) {
                    sendNow(*it->second, packet.data(), static_cast<U16>(packet.size()));
                }
            });
        }
        return;
    }
    // Read before the new packets are added. If some are still waiting, the timer is already
    // armed, and the new ones follow on the running clock with its rate.
    const bool idle = s.queued.empty();
    for (auto& p : packets) {
        s.queued.push_back(std::move(p));
    }
    if (idle) {
        // A new run of packets: its clock starts with its first packet, now.
        s.paceRate = rate;
        s.paceStartMs = OS_GetSystemTime();
        s.pacedFrames = 0;
        startTimer(s.pace, 0, paceTick, &s);
    }
}

// Runs a phone's step in a later pass. The address is copied, since the caller's bytes may be gone
// by then, and the source is created if the phone is new. The lock is held during the step,
// including host callbacks, which may call functions here that take it again.
void later(const U8* addr, std::function<void(Source&)> work)
{
    const Addr a = addrOf(addr);
    hfLater([a, work] {
        StackLock lock;
        work(source(a));
    });
}

// The phone starts its stream in the next pass; the host may act on the new state inside its
// callback already.
void startLater(A2dpStream* stream)
{
    hfLater([stream] {
        Source* src = sourceOf(stream);
        // Checked in the pass itself, as the stream may have closed since the request. A stream
        // that is already streaming passes too and is reported as started once more.
        if (src == nullptr || (stream->state != kStateOpen && stream->state != kStateStreaming)) {
            return;
        }
        stream->state = kStateStreaming;
        A2dpCallbackParms parms{};
        parms.event = A2VDP_EVENT_STREAM_STARTED;
        report(stream, src, parms);
        // An error scripted for the event means that the start failed, so the stream goes back to
        // open, unless the callback has already moved it to another state.
        if (parms.error != 0 && stream->state == kStateStreaming) {
            stream->state = kStateOpen;
        }
    });
}

// The host's open of the source's stream, on the phone's link: signalling comes up and the
// phone tells its codec, in the next pass.
void openOnLink(Source& s)
{
    // The caller has set `s.stream` already; the later pass compares against it.
    A2dpStream* stream = s.stream;
    stream->remDev = deviceOf(s);
    const Addr addr = s.addr;
    hfLater([stream, addr] {
        auto it = kit.sources.find(addr);
        // Between request and pass the host may have deregistered the endpoint, or the phone may
        // have closed or been forgotten; the open then ends silently.
        if (it == kit.sources.end() || !registered(stream) || it->second->stream != stream) {
            return;
        }
        Source& src = *it->second;
        signallingUp(src, stream);
        // The host is shown a copy in `offered`, so what it does with the codec information leaves
        // the phone's capabilities as they are.
        std::memcpy(src.offered, src.caps, 4);
        src.offeredCodec = {AVDTP_CODEC_TYPE_SBC, 4, src.offered};
        A2dpCallbackParms parms{};
        parms.event = A2VDP_EVENT_CODEC_INFO;
        parms.len = 4;
        parms.p.codec = &src.offeredCodec;
        report(stream, &src, parms);
        // Comes after the codec information, so the host knows the capabilities when it is asked
        // for a configuration. It answers with A2VdpSetStreamConfigWithDelay, which leads to
        // startOpen() again.
        reportEvent(stream, &src, A2VDP_EVENT_GET_CONFIG_IND);
    });
}

BtStatus startOpen(A2dpStream* stream, Source& s)
{
    // Covers both an endpoint just configured by A2VdpSetStreamConfigWithDelay and one that
    // A2VdpCloseStream left idle. The phone already holds it, so no link or capabilities are
    // needed.
    if (stream->state == kStateConfigured && s.stream == stream) {
        // An idle stream opens with its configuration.
        hfLater([stream] {
            Source* src = sourceOf(stream);
            if (src != nullptr && registered(stream)) {
                stream->state = kStateOpen;
                reportEvent(stream, src, A2VDP_EVENT_STREAM_OPEN);
            }
        });
        return BT_STATUS_PENDING;
    }
    // The phone already has a stream, or an open on its way; it carries one at a time.
    if (s.stream != nullptr) {
        return BT_STATUS_IN_PROGRESS;
    }
    // The stream needs its phone's link: one that is going down takes no new channel, and a
    // phone without one is paged first; the open goes on once the page brought the link up.
    BD_ADDR address{};
    std::memcpy(address.addr, s.addr.data(), 6);
    const ServiceLink link = linkForService(address);
    if (link == ServiceLink::Busy) {
        return BT_STATUS_BUSY;
    }
    // Set only after the busy case is ruled out, so a refused open leaves the phone free for
    // another try.
    s.stream = stream;
    if (link == ServiceLink::Paging) {
        // From here mediaLinkUp() continues the open, or mediaPageFailed() ends it.
        s.awaitsLink = true;
        return BT_STATUS_PENDING;
    }
    openOnLink(s);
    return BT_STATUS_PENDING;
}

// Forgets the phones' sources; the host's endpoints stay registered, without a stream.
void forgetSources()
{
    // The timers hold pointers to the sources, so they are cancelled before the sources are
    // destroyed.
    for (auto& [addr, src] : kit.sources) {
        EvmCancelTimer(&src->pace);
    }
    for (A2dpStream* stream : kit.streams) {
        stream->state = kStateNone;
        stream->remDev = nullptr;
    }
    kit.sources.clear();
    kit.answers.clear();
    kit.eventErrors.clear();
    kit.openers.clear();
}

// The codec elements a phone offers: none without bytes.
std::vector<U8> offeredElements(const U8* elements, U8 length)
{
    // At most 16 bytes are taken, the size of Source::offered into which they are copied later.
    return elements != nullptr ? std::vector<U8>(elements, elements + std::min<U8>(length, 16)) : std::vector<U8>{};
}

// The phone's stream closes and its signalling goes (with the link of `hciError`, when not 0).
void disconnectSource(Source& s, U16 reason, U8 hciError = 0)
{
    // Chosen before closed() clears `s.stream`, so that both events reach the same endpoint.
    A2dpStream* stream = s.stream != nullptr ? s.stream : preferredStream(AVDTP_CODEC_TYPE_SBC);
    closed(s, reason, hciError);
    // Without signalling there is nothing to report as disconnected; the host got at most the
    // close of the stream.
    if (s.channel.state != 1) {
        return;
    }
    s.channel.state = 0;
    reportEvent(stream, &s, A2VDP_EVENT_AVDTP_DISCONNECT, static_cast<BtStatus>(reason), hciError);
}

} // namespace

// A null address means all phones. A phone with neither stream, pending request nor signalling
// causes no event.
void mediaLinksLost(const U8* addr, U16 reason, U8 hciError)
{
    for (auto& entry : kit.sources) {
        if (addr == nullptr || std::memcmp(entry.first.data(), addr, 6) == 0) {
            disconnectSource(*entry.second, reason, hciError);
        }
    }
}

void mediaLinkUp(const U8* addr)
{
    auto it = kit.sources.find(addrOf(addr));
    // Only an open that waited for its page continues here; links that come up for other reasons
    // change nothing.
    if (it == kit.sources.end() || !it->second->awaitsLink) {
        return;
    }
    Source& s = *it->second;
    // Cleared first, so that a second notice of the same link does not start the open again.
    s.awaitsLink = false;
    if (s.stream != nullptr && registered(s.stream)) {
        openOnLink(s);
    }
}

void mediaPageFailed(const U8* addr, U8 hciError)
{
    auto it = kit.sources.find(addrOf(addr));
    if (it == kit.sources.end() || !it->second->awaitsLink) {
        return;
    }
    it->second->awaitsLink = false;
    // The host learns of the failed page as a closed stream, with the HCI reason of the page.
    closed(*it->second, kL2capLinkDisconnected, hciError);
}

void resetMedia()
{
    // The sources go first, because forgetSources() also resets the state of the endpoints in the
    // list that is cleared next.
    forgetSources();
    kit.streams.clear();
}

} // namespace stackkit

using namespace stackkit;

extern "C" {

BOOL A2VDP_Init(void)
{
    recordCall("A2VDP_Init");
    return TRUE;
}

// Makes an endpoint known to the kit. The registration record is only read here, but the endpoint
// and the codec it names are kept as pointers and must live until the endpoint is deregistered.
BtStatus A2VDP_Register(A2dpStream* stream, const A2dpRegistration* registration)
{
    BtStatus status = BT_STATUS_SUCCESS;
    if (scripted("A2VDP_Register", status)) {
        return status;
    }
    StackLock lock;
    if (stream == nullptr || registration == nullptr || registration->callback == nullptr ||
        registration->codec == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    // A second registration is refused before any field is written, so a running stream keeps its
    // state and callback.
    if (registered(stream)) {
        return BT_STATUS_IN_PROGRESS;
    }
    stream->callback = registration->callback;
    stream->context = registration->context;
    stream->localCodec = registration->codec;
    stream->state = kStateNone;
    stream->remDev = nullptr;
    stream->l2capCid = kit.nextCid++;
    kit.streams.push_back(stream);
    return BT_STATUS_SUCCESS;
}

BtStatus A2VDP_Deregister(A2dpStream* stream)
{
    BtStatus status = BT_STATUS_SUCCESS;
    if (scripted("A2VDP_Deregister", status)) {
        return status;
    }
    StackLock lock;
    auto it = std::find(kit.streams.begin(), kit.streams.end(), stream);
    if (it == kit.streams.end()) {
        return BT_STATUS_NOT_FOUND;
    }
    // The phone's stream is dropped without a close event: the host is giving up the callback that
    // would receive it.
    if (Source* s = sourceOf(stream)) {
        stopPace(*s);
        s->stream = nullptr;
    }
    kit.streams.erase(it);
    return BT_STATUS_SUCCESS;
}

BtStatus A2VDP_SetStreamPriority(A2dpStream* stream, U8 priority)
{
    recordCall("A2VDP_SetStreamPriority");
    StackLock lock;
    if (!registered(stream)) {
        return BT_STATUS_NOT_FOUND;
    }
    // A lower value is preferred; it affects the next choice by preferredStream(), not a stream
    // that already exists.
    stream->priority = priority;
    return BT_STATUS_SUCCESS;
}

BtStatus A2DP_AddContentProtection(A2dpStream* stream, AvdtpContentProt* cp)
{
    BtStatus status = BT_STATUS_SUCCESS;
    if (scripted("A2DP_AddContentProtection", status)) {
        return status;
    }
    return stream != nullptr && cp != nullptr ? BT_STATUS_SUCCESS : BT_STATUS_INVALID_PARM;
}

BtStatus A2VDP_OpenStreamPrioritized(const U8* address)
{
    BtStatus status = BT_STATUS_SUCCESS;
    if (scripted("A2VDP_OpenStreamPrioritized", status)) {
        return status;
    }
    StackLock lock;
    if (address == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    auto it = kit.sources.find(addrOf(address));
    A2dpStream* stream = preferredStream(AVDTP_CODEC_TYPE_SBC);
    // The phone must be known already; asking for it here does not create it.
    if (it == kit.sources.end() || stream == nullptr) {
        return BT_STATUS_NO_CONNECTION;
    }
    return startOpen(stream, *it->second);
}

BtStatus A2VDP_OpenStream(A2dpStream* stream, const U8* address)
{
    BtStatus status = BT_STATUS_SUCCESS;
    if (scripted("A2VDP_OpenStream", status)) {
        return status;
    }
    StackLock lock;
    if (address == nullptr || !registered(stream)) {
        return BT_STATUS_INVALID_PARM;
    }
    auto it = kit.sources.find(addrOf(address));
    if (it == kit.sources.end()) {
        return BT_STATUS_NO_CONNECTION;
    }
    return startOpen(stream, *it->second);
}

// The host's answer to a phone's open request. The phone comes from kit.openers, where
// STACKKIT_MediaOpen put it, and not from the endpoint, which another phone may hold. Each request
// takes one answer; a further one fails.
static BtStatus openRsp(const char* name, A2dpStream* stream, U8 error, U8 category, U16 delay)
{
    BtStatus status = BT_STATUS_SUCCESS;
    if (scripted(name, status)) {
        return status;
    }
    StackLock lock;
    auto opener = kit.openers.find(stream);
    if (opener == kit.openers.end()) {
        return BT_STATUS_FAILED;
    }
    Source& s = source(opener->second);
    kit.openers.erase(opener);
    if (error != 0) {
        s.lastError = error;
        s.lastCategory = category;
        ++s.refusals;
        // A refusal frees the endpoint only when the refused phone holds it. If another phone's
        // stream runs there, that stream goes on untouched.
        if (s.stream == stream && stream->state == kStateOpening) {
            s.stream = nullptr;
            stream->state = kStateNone;
            stream->remDev = nullptr;
        }
        return BT_STATUS_SUCCESS;
    }
    // Accepting is not possible for a phone that does not hold the endpoint, for example while
    // another phone's stream is on it.
    if (s.stream != stream || stream->state != kStateOpening) {
        return BT_STATUS_IN_PROGRESS;
    }
    stream->sinkDelay = delay;
    const U8 length = std::min<U8>(s.offeredCodec.elemLen, sizeof stream->cfgElements);
    // The phone's offer becomes the stream's configuration now; the open state and its event
    // follow in the next pass.
    std::memcpy(stream->cfgElements, s.offered, length);
    stream->cfgCodec = {s.offeredCodec.codecType, length, stream->cfgElements};
    hfLater([stream] {
        Source* src = sourceOf(stream);
        if (src != nullptr && registered(stream) && stream->state == kStateOpening) {
            stream->state = kStateOpen;
            reportEvent(stream, src, A2VDP_EVENT_STREAM_OPEN);
        }
    });
    return BT_STATUS_PENDING;
}

BtStatus A2VdpOpenStreamRsp(A2dpStream* stream, U8 error, U8 category, AvdtpContentProt*)
{
    return openRsp("A2VdpOpenStreamRsp", stream, error, category, 0);
}

BtStatus A2VdpOpenStreamRspWithDelay(A2dpStream* stream, U8 error, U8 category, U16 delay)
{
    return openRsp("A2VdpOpenStreamRspWithDelay", stream, error, category, delay);
}

BtStatus A2VdpSetStreamConfigWithDelay(A2dpStream* stream, const AvdtpCodec* codec, AvdtpContentProt*, U16 delay)
{
    BtStatus status = BT_STATUS_SUCCESS;
    if (scripted("A2VdpSetStreamConfigWithDelay", status)) {
        return status;
    }
    StackLock lock;
    // The endpoint must be bound to a phone already, which startOpen() does before the host is
    // asked for a configuration.
    Source* s = sourceOf(stream);
    if (s == nullptr || codec == nullptr || codec->elements == nullptr || codec->elemLen > sizeof stream->cfgElements) {
        return BT_STATUS_INVALID_PARM;
    }
    if (stream->state != kStateNone && stream->state != kStateConfigured) {
        return BT_STATUS_IN_PROGRESS;
    }
    // memmove, because the host may pass back the codec from A2VDP_GetConfiguredCodec, whose
    // elements are this same buffer.
    std::memmove(stream->cfgElements, codec->elements, codec->elemLen);
    stream->cfgCodec = {codec->codecType, codec->elemLen, stream->cfgElements};
    stream->sinkDelay = delay;
    stream->state = kStateConfigured;
    // With the state now configured, startOpen() takes its first branch and the stream opens in
    // the next pass.
    return startOpen(stream, *s);
}

BtStatus A2DP_ReconfigStreamRsp(A2dpStream* stream, U8 error, U8 category)
{
    BtStatus status = BT_STATUS_SUCCESS;
    if (scripted("A2DP_ReconfigStreamRsp", status)) {
        return status;
    }
    StackLock lock;
    Source* s = sourceOf(stream);
    if (s == nullptr) {
        return BT_STATUS_FAILED;
    }
    // On refusal the old configuration stays in force; the phone just notes the error.
    if (error != 0) {
        s->lastError = error;
        s->lastCategory = category;
        ++s->refusals;
        return BT_STATUS_SUCCESS;
    }
    const U8 length = std::min<U8>(s->offeredCodec.elemLen, sizeof stream->cfgElements);
    // The new elements were left in `offered` by STACKKIT_MediaReconfigure. The codec type stays
    // as it was.
    std::memcpy(stream->cfgElements, s->offered, length);
    stream->cfgCodec.elemLen = length;
    return BT_STATUS_SUCCESS;
}

BtStatus A2VDP_StartStream(A2dpStream* stream)
{
    BtStatus status = BT_STATUS_SUCCESS;
    if (scripted("A2VDP_StartStream", status)) {
        return status;
    }
    StackLock lock;
    if (sourceOf(stream) == nullptr || stream->state != kStateOpen) {
        return BT_STATUS_FAILED;
    }
    startLater(stream);
    return BT_STATUS_PENDING;
}

BtStatus A2VDP_StartStreamRsp(A2dpStream* stream, U8 error)
{
    BtStatus status = BT_STATUS_SUCCESS;
    if (scripted("A2VDP_StartStreamRsp", status)) {
        return status;
    }
    StackLock lock;
    Source* s = sourceOf(stream);
    if (s == nullptr) {
        return BT_STATUS_FAILED;
    }
    // A refused start leaves the stream open. This answer has no category, so an older one is
    // cleared.
    if (error != 0) {
        s->lastError = error;
        s->lastCategory = 0;
        ++s->refusals;
        return BT_STATUS_SUCCESS;
    }
    startLater(stream);
    return BT_STATUS_PENDING;
}

BtStatus A2VDP_SuspendStream(A2dpStream* stream)
{
    BtStatus status = BT_STATUS_SUCCESS;
    if (scripted("A2VDP_SuspendStream", status)) {
        return status;
    }
    StackLock lock;
    if (sourceOf(stream) == nullptr || stream->state != kStateStreaming) {
        return BT_STATUS_FAILED;
    }
    hfLater([stream] {
        Source* src = sourceOf(stream);
        if (src != nullptr && stream->state == kStateStreaming) {
            A2dpCallbackParms parms{};
            parms.event = A2VDP_EVENT_STREAM_SUSPENDED;
            // A scripted error stands for a phone that refuses to suspend: the stream keeps
            // playing and its queue stays. The entry is only looked at here; report() below passes
            // it on and erases it.
            auto err = kit.eventErrors.find(parms.event);
            if (err == kit.eventErrors.end()) {
                stopPace(*src);
                stream->state = kStateOpen;
            }
            report(stream, src, parms);
        }
    });
    return BT_STATUS_PENDING;
}

BtStatus A2VdpCloseStream(A2dpStream* stream, BOOL close)
{
    BtStatus status = BT_STATUS_SUCCESS;
    if (scripted("A2VdpCloseStream", status)) {
        return status;
    }
    StackLock lock;
    // The null test has to come first: sourceOf(nullptr) would find a phone that has no stream.
    if (stream == nullptr || sourceOf(stream) == nullptr) {
        return BT_STATUS_NO_CONNECTION;
    }
    hfLater([stream, close] {
        Source* src = sourceOf(stream);
        if (src == nullptr) {
            return;
        }
        // TRUE releases the endpoint and reports the stream closed. FALSE keeps phone and
        // configuration and reports the stream idle, so a later open needs no new negotiation.
        if (close) {
            closed(*src, 0);
            return;
        }
        stopPace(*src);
        stream->state = kStateConfigured;
        reportEvent(stream, src, A2VDP_EVENT_STREAM_IDLE);
    });
    return BT_STATUS_PENDING;
}

BtStatus A2DP_SecurityControlRsp(A2dpStream* stream, const U8* data, U16 length, U8)
{
    recordCall("A2DP_SecurityControlRsp");
    return stream != nullptr && (data != nullptr || length == 0) ? BT_STATUS_SUCCESS : BT_STATUS_INVALID_PARM;
}

BtStatus A2VDP_SetSinkDelay(A2dpStream* stream, U16 delay)
{
    recordCall("A2VDP_SetSinkDelay");
    StackLock lock;
    if (!registered(stream)) {
        return BT_STATUS_INVALID_PARM;
    }
    stream->sinkDelay = delay;
    return BT_STATUS_SUCCESS;
}

AvdtpCodec* A2VDP_GetConfiguredCodec(A2dpStream* stream)
{
    StackLock lock;
    // The pointer leads into the endpoint itself, so its contents change when the stream is
    // configured anew.
    return registered(stream) && stream->state != kStateNone ? &stream->cfgCodec : nullptr;
}

BtRemoteDevice* A2VDP_GetRemoteDevice(A2dpStream* stream)
{
    StackLock lock;
    return registered(stream) ? stream->remDev : nullptr;
}

U16 A2DP_GetLocalL2capChannelId(A2dpStream* stream)
{
    return stream != nullptr ? stream->l2capCid : 0;
}

// Answers the length of the RTP header, which is the offset of the payload, or 0 when the packet
// is refused. For packets built by mediaPacket() it is 12, and the SBC payload header follows at
// that offset.
U16 AVDTP_ParseMediaHeader(AvdtpMediaHeader* header, const U8* packet, U16 length)
{
    if (header == nullptr || packet == nullptr || length < 12 || (packet[0] >> 6) != 2) {
        return 0;
    }
    header->version = static_cast<U8>(packet[0] >> 6);
    header->padding = static_cast<U8>((packet[0] >> 5) & 1);
    header->marker = static_cast<U8>(packet[1] >> 7);
    header->payloadType = static_cast<U8>(packet[1] & 0x7F);
    header->sequenceNumber = static_cast<U16>((packet[2] << 8) | packet[3]);
    header->timestamp = (U32{packet[4]} << 24) | (U32{packet[5]} << 16) | (U32{packet[6]} << 8) | packet[7];
    header->ssrc = (U32{packet[8]} << 24) | (U32{packet[9]} << 16) | (U32{packet[10]} << 8) | packet[11];
    header->csrcCount = static_cast<U8>(packet[0] & 0x0F);
    U32 used = 12;
    // Each contributing source adds 4 bytes: with two of them the header grows from 12 to 20. A
    // list that runs past the packet is refused.
    for (U8 i = 0; i < header->csrcCount; ++i, used += 4) {
        if (used + 4 > length) {
            return 0;
        }
        header->csrcList[i] = (U32{packet[used]} << 24) | (U32{packet[used + 1]} << 16) |
                              (U32{packet[used + 2]} << 8) | packet[used + 3];
    }
    if ((packet[0] & 0x10) != 0) {
        // The extension: a 16-bit profile field, then its length in 32-bit words.
        if (used + 4 > length) {
            return 0;
        }
        // The length word does not count the extension's own first 4 bytes: a value of 2 adds 4 +
        // 8 = 12 bytes.
        used += 4 + 4 * ((U32{packet[used + 2]} << 8) | packet[used + 3]);
    }
    // An extension may claim up to 65535 words, more than the 16-bit result can express; such a
    // header answers 0.
    return used <= 0xFFFF ? static_cast<U16>(used) : 0;
}

BtStatus AVDTP_Disconnect(AvdtpChannel* channel)
{
    BtStatus status = BT_STATUS_SUCCESS;
    if (scripted("AVDTP_Disconnect", status)) {
        return status;
    }
    StackLock lock;
    for (auto& [addr, s] : kit.sources) {
        // The channel is recognised by its address inside the source, so it must be the pointer
        // that the events handed out.
        if (&s->channel == channel && channel->state == 1) {
            const Addr a = addr;
            // STACKKIT_MediaDisconnect queues its work again, so the events come one pass later
            // than this step.
            hfLater([a] { STACKKIT_MediaDisconnect(a.data(), 0x13); });
            return BT_STATUS_PENDING;
        }
    }
    return BT_STATUS_NO_CONNECTION;
}

void STACKKIT_MediaReset(void)
{
    StackLock lock;
    forgetSources();
}

void STACKKIT_MediaSetCapabilities(const U8 addr[6], const U8 caps[4])
{
    StackLock lock;
    // Takes effect at once, without waiting for a pass, and is shown to the host at its next open.
    std::memcpy(source(addrOf(addr)).caps, caps, 4);
}

void STACKKIT_MediaConnect(const U8 addr[6])
{
    later(addr, [](Source& s) {
        if (phoneLinkForChannel(s.addr.data())) {
            signallingUp(s, nullptr);
        }
    });
}

void STACKKIT_MediaOpen(const U8 addr[6], U8 codecType, const U8* elements, U8 length)
{
    // Copied now, since the caller's buffer may be gone when the step runs.
    std::vector<U8> info = offeredElements(elements, length);
    later(addr, [codecType, info](Source& s) {
        if (!phoneLinkForChannel(s.addr.data())) {
            return;
        }
        A2dpStream* stream = preferredStream(codecType);
        // Signalling comes up even when no endpoint fits the codec; the phone then simply asks for
        // nothing.
        signallingUp(s, stream);
        if (stream == nullptr) {
            return;
        }
        std::copy(info.begin(), info.end(), s.offered);
        s.offeredCodec = {codecType, static_cast<U8>(info.size()), s.offered};
        // Another phone's stream keeps the endpoint; the host's answer goes to this phone.
        Source* holder = sourceOf(stream);
        if (holder == nullptr || holder == &s) {
            s.stream = stream;
            stream->state = kStateOpening;
            stream->remDev = deviceOf(s);
        }
        // Noted before the report, because the host may answer from inside its callback. If two
        // phones ask for the same endpoint, the later request is the one answered.
        kit.openers[stream] = s.addr;
        // Remembered apart from `stream`, so that closed() can still report the close of a phone
        // whose request was refused.
        s.asked = stream;
        A2dpCallbackParms parms{};
        parms.event = A2VDP_EVENT_STREAM_OPEN_IND;
        parms.len = static_cast<U16>(info.size());
        parms.p.codec = &s.offeredCodec;
        report(stream, &s, parms);
    });
}

void STACKKIT_MediaReconfigure(const U8 addr[6], const U8* elements, U8 length)
{
    std::vector<U8> info = offeredElements(elements, length);
    later(addr, [info](Source& s) {
        if (s.stream == nullptr) {
            return;
        }
        std::copy(info.begin(), info.end(), s.offered);
        // The phone may change the elements but not the codec type. The stream's own configuration
        // stays until the host accepts with A2DP_ReconfigStreamRsp.
        s.offeredCodec = {s.stream->cfgCodec.codecType, static_cast<U8>(info.size()), s.offered};
        A2dpCallbackParms parms{};
        parms.event = A2VDP_EVENT_STREAM_RECONFIG_IND;
        parms.len = static_cast<U16>(info.size());
        parms.p.codec = &s.offeredCodec;
        report(s.stream, &s, parms);
    });
}

void STACKKIT_MediaStart(const U8 addr[6])
{
    later(addr, [](Source& s) {
        // Only asks the host; the stream starts after A2VDP_StartStreamRsp accepts.
        if (s.stream != nullptr && s.stream->state == kStateOpen) {
            reportEvent(s.stream, &s, A2VDP_EVENT_STREAM_START_IND);
        }
    });
}

void STACKKIT_MediaSuspend(const U8 addr[6])
{
    later(addr, [](Source& s) {
        if (s.stream != nullptr && s.stream->state == kStateStreaming) {
            // Packets still waiting are discarded, so nothing of the old run is played after a
            // restart.
            stopPace(s);
            s.stream->state = kStateOpen;
            reportEvent(s.stream, &s, A2VDP_EVENT_STREAM_SUSPENDED);
        }
    });
}

void STACKKIT_MediaClose(const U8 addr[6], U16 reason)
{
    later(addr, [reason](Source& s) { closed(s, reason); });
}

void STACKKIT_MediaDisconnect(const U8 addr[6], U16 reason)
{
    later(addr, [reason](Source& s) { disconnectSource(s, reason); });
}

void STACKKIT_MediaSendPacket(const U8 addr[6], const U8* packet, U16 length)
{
    // The bytes are passed on as given, with no header added or checked, so malformed packets can
    // be sent too.
    std::vector<U8> bytes(packet, packet + length);
    later(addr, [bytes](Source& s) { sendNow(s, bytes.data(), static_cast<U16>(bytes.size())); });
}

void STACKKIT_MediaPlaySbc(const U8 addr[6], const U8* frames, U32 length, U8 framesPerPacket, BOOL paced)
{
    std::vector<U8> bytes(frames, frames + length);
    later(addr, [bytes, framesPerPacket, paced](Source& s) {
        // All four codec elements are needed to know the rate, so a stream that is not configured
        // plays nothing.
        if (s.stream == nullptr || s.stream->cfgCodec.elemLen < 4) {
            return;
        }
        // Nothing is encoded here; the settings serve to find the sample rate for the pacing.
        SbcEncoder enc{};
        encoderFor(s.stream->cfgElements, enc);
        // Each frame's own header gives its length and samples: an encoder may use any bitpool
        // up to the configuration's maximum. The stream ends before anything that is no whole
        // SBC frame.
        const U32 per = std::max<U8>(1, framesPerPacket);
        std::vector<std::pair<std::vector<U8>, U32>> packets;
        size_t at = 0;
        while (at < bytes.size()) {
            size_t length = 0;
            U32 count = 0;
            U32 samples = 0;
            size_t frameLen = 0;
            U32 frameSamples = 0;
            // Collects up to `per` whole frames. Twelve frames at five per packet give packets of
            // 5, 5 and 2.
            while (count < per && sbcFrameAt(bytes.data() + at + length, bytes.size() - at - length, &frameLen,
                                             &frameSamples)) {
                length += frameLen;
                samples += frameSamples;
                ++count;
            }
            if (count == 0) {
                break;
            }
            // The same sample count advances the RTP timestamp and the pace clock, so both follow
            // the frames' own headers.
            packets.emplace_back(mediaPacket(s, bytes.data() + at, length, static_cast<U8>(count), samples), samples);
            at += length;
        }
        queuePackets(s, std::move(packets), rateOf(enc.sampleFreq), paced != FALSE);
    });
}

void STACKKIT_MediaPlayPcm(const U8 addr[6], const int16_t* pcm, U32 frames, U8 framesPerPacket, BOOL paced)
{
    // The samples are not copied, only the pointer: the caller's buffer must stay valid until the
    // step has run.
    later(addr, [pcm, frames, framesPerPacket, paced](Source& s) {
        if (s.stream == nullptr || s.stream->cfgCodec.elemLen < 4) {
            return;
        }
        SbcEncoder enc{};
        encoderFor(s.stream->cfgElements, enc);
        SBC_InitEncoder(&enc);
        // With 16 blocks and 8 subbands an SBC frame holds 128 samples per channel.
        const U32 samplesPerFrame = U32{enc.numBlocks} * enc.numSubBands;
        const U32 per = std::max<U8>(1, framesPerPacket);
        std::vector<std::pair<std::vector<U8>, U32>> packets;
        // Samples that do not fill a whole SBC frame are left out. With 1000 samples per channel,
        // 128 per frame and 5 frames per packet, the packets hold 5 and 2 frames, and the last 104
        // samples are dropped.
        for (U32 at = 0; at + samplesPerFrame <= frames;) {
            // The loop condition leaves room for at least one frame, so `take` is not 0 and the
            // loop moves on.
            const U32 take = std::min(per, (frames - at) / samplesPerFrame);
            std::vector<U8> out(take * SBC_MAX_FRAME_LEN);
            // The length is in bytes of interleaved 16-bit samples: 5 frames of 128 in stereo make
            // 5 * 128 * 2 * 2 = 2560.
            SbcPcmData data{enc.sampleFreq, enc.numChannels,
                            static_cast<U16>(take * samplesPerFrame * enc.numChannels * 2),
                            const_cast<int16_t*>(pcm + size_t{at} * enc.numChannels)};
            U16 consumed = 0;
            U16 written = 0;
            SBC_EncodeFrames(&enc, &data, &consumed, out.data(), &written, static_cast<U16>(out.size()));
            packets.emplace_back(mediaPacket(s, out.data(), written, static_cast<U8>(take), take * samplesPerFrame),
                                 take * samplesPerFrame);
            at += take * samplesPerFrame;
        }
        queuePackets(s, std::move(packets), rateOf(enc.sampleFreq), paced != FALSE);
    });
}

BOOL STACKKIT_MediaGetState(const U8 addr[6], STACKKIT_MediaState* state)
{
    StackLock lock;
    auto it = kit.sources.find(addrOf(addr));
    // Asking about an unknown phone answers FALSE and does not create it.
    if (it == kit.sources.end() || state == nullptr) {
        return FALSE;
    }
    const Source& s = *it->second;
    *state = STACKKIT_MediaState{};
    state->signalling = s.channel.state == 1;
    if (s.stream != nullptr) {
        const U8 st = s.stream->state;
        // An endpoint that still waits for the host's answer is shown as having no stream.
        state->stream = st == kStateOpening ? STACKKIT_MEDIA_NONE : st;
        std::memcpy(state->config, s.stream->cfgElements, 4);
        state->sinkDelay = s.stream->sinkDelay;
    }
    state->lastError = s.lastError;
    state->lastCategory = s.lastCategory;
    state->refusals = s.refusals;
    state->packetsSent = s.packetsSent;
    // One for each waiting packet of a paced run. Unpaced packets wait in the pass queue and are
    // not counted.
    state->framesQueued = static_cast<U32>(s.queued.size());
    return TRUE;
}

void STACKKIT_MediaAnswer(const char* name, BtStatus status, U32 times)
{
    StackLock lock;
    if (name != nullptr) {
        // Replaces an earlier script of the same name; with `times` 0 the entry is not due, which
        // switches the script off.
        kit.answers[name] = {status, times};
    }
}

void STACKKIT_MediaEventError(U8 event, U8 error)
{
    StackLock lock;
    // Holds for one report of the event; setting it again before that replaces the error.
    kit.eventErrors[event] = error;
}

} // extern "C"
