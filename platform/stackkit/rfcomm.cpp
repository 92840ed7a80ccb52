// The kit's RFCOMM between the host's channels and the phones' ports. A port is one data link
// connection over a phone's ACL link. Flow control is credit based in both directions: a side
// sends a frame only while it holds a credit of the other, and the host gives the phone its
// credits back itself (RF_AdvanceCredit) once it has used what it received. The host's channels
// hear of everything in stack passes; the kit's state has a lock of its own, never held while a
// callback runs, so the host may call in with its own locks held. A phone that opens a server
// channel whose security record asks for authorization waits for the host's answer first.

#include "kit_record.h"
#include "phone_model.h"

#include <stackkit/kit_control.h>
#include <stackkit/rfcomm.h>
#include <stackkit/rfcomm_control.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace stackkit {
namespace {

// Keeps two tables under rfMutex, the host's channels and the ports, tied together by port ids, so
// that a job run later finds out for itself whether its port still exists. Calls that open,
// answer, close or send check the state, return at once and leave the change to a job that inPass
// runs in the next stack pass. Jobs collect Reports, which deliver turns into callbacks after the
// lock is released. A port goes from opening to open through openPort and ends closed, staying in
// the list so that its result can be read. Data waits in a queue per direction, from which
// flushHost and flushPhone move what the credits allow.
constexpr U8 kLastServerChannel = 30;
constexpr U16 kDefaultPhoneFrameSize = RF_MAX_FRAME_SIZE;
// Credits a phone gives the host at the open, before any that STACKKIT_RfPhoneGrantCredits adds.
constexpr U16 kDefaultPhoneCredits = 7;

// One connection attempt and what came of it. It outlives its channel's interest in it, so the
// counters and closeReason can be read after the close.
struct Port {
    // Ids start at 1, so 0 in a Channel means no port.
    U32 id = 0;
    U8 addr[6]{};
    U8 serverChannel = 0;
    bool phoneOpened = false;
    U8 state = STACKKIT_RF_OPENING;
    // Set from the start when the host opens; null for a phone's open until offerToServer has
    // picked a channel.
    RfChannel* channel = nullptr;
    // 0 until openPort settles it.
    U16 frameSize = 0;
    // Frames the phone may still send; the host adds to them with RF_AdvanceCredit.
    U16 phoneCredits = 0;
    // Packets the host may still have delivered; the phone's side adds to them.
    U16 hostCredits = 0;
    bool hold = false;
    // Every byte the phone took from the host since the open; reading it through
    // STACKKIT_RfPhoneReceived removes nothing.
    std::vector<U8> received;
    U32 receivedFrames = 0;
    // Lengths as RF_SendData accepted them, including packets that still wait or were dropped by a
    // close.
    std::vector<U16> sentPackets;
    std::deque<std::vector<U8>> outgoing; // the phone's frames waiting for credits
    std::deque<BtPacket*> queued;         // the host's packets waiting for credits
    U16 closeReason = 0;
    // A phone's open that the host is asked to authorize; once allowed it is not asked again.
    bool authorizing = false;
    bool authorized = false;
};

// What the kit knows of one of the host's channels.
struct Channel {
    bool server = false;
    U8 serviceId = 0;
    bool reserved = false;
    // Becomes the port's phoneCredits when a connection opens.
    U8 credit = 0;
    U32 port = 0;    // the connection being opened or open
    U32 request = 0; // an open request that came while the channel was taken
};

// One callback to make once the kit's lock is released.
struct Report {
    RfChannel* channel;
    RfCallbackParms parms{};
    // Owned by the report so that the bytes live through the callback; deliver sets the pointer in
    // parms once the list has stopped growing.
    std::vector<U8> data;
    // The phone whose remote device the event carries; looked up once the kit's lock is released,
    // as the phones' lock comes before it.
    bool withDevice = false;
    U8 addr[6]{};
};

// Not recursive. Code that holds it must not call linkedDevice, which takes the phones' lock, as
// that lock comes first.
std::mutex rfMutex;
// Keyed by the host's own channel object, which must stay in place while it is listed here.
std::map<RfChannel*, Channel> channels;
std::vector<std::unique_ptr<Port>> ports;
// The key is address and server channel; the value 0 accepts the host's open, another value is the
// close reason it gets.
std::map<std::vector<U8>, U16> phoneServers;
U16 phoneFrameSize = kDefaultPhoneFrameSize;
U16 phoneInitialCredits = kDefaultPhoneCredits;
// Not set back by resetRfcomm, so a job left from before a reset cannot hit a newer port with the
// same id.
U32 nextPortId = 1;

Port* portById(U32 id)
{
    for (auto& p : ports) {
        if (p->id == id) {
            return p.get();
        }
    }
    return nullptr;
}

Channel* channelOf(RfChannel* channel)
{
    const auto found = channels.find(channel);
    return found == channels.end() ? nullptr : &found->second;
}

// The open or opening port of a channel.
Port* connectionOf(RfChannel* channel)
{
    // A waiting request is not returned, so closing, sending and credits concern the channel's own
    // connection alone.
    Channel* c = channelOf(channel);
    return c == nullptr ? nullptr : portById(c->port);
}

// Seven bytes: the six of the address, then the server channel.
std::vector<U8> serverKey(const U8 addr[6], U8 serverChannel)
{
    std::vector<U8> key(addr, addr + 6);
    key.push_back(serverChannel);
    return key;
}

BtRemoteDevice* linkedDevice(const U8 addr[6])
{
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    PhoneSim* phone = findPhone(addr);
    // Null while the link is going down, so no new connection starts on it.
    return phone != nullptr && phone->link == LinkState::Up ? &phone->dev : nullptr;
}

void deliver(std::vector<Report>& reports)
{
    // Callbacks run in the order in which the job added them. Their parms and data are valid
    // during the call, as the list is freed afterwards.
    for (Report& r : reports) {
        if (!r.data.empty()) {
            r.parms.data = r.data.data();
            r.parms.dataLen = static_cast<U16>(r.data.size());
        }
        if (r.withDevice) {
            // The link may have gone since the job ran; the event then carries a null device.
            r.parms.remDev = linkedDevice(r.addr);
        }
        r.channel->callback(r.channel, &r.parms);
    }
}

// Runs `work` in the next stack pass under the kit's lock, then makes the callbacks it asked for.
void inPass(std::function<void(std::vector<Report>&)> work)
{
    using Job = std::function<void(std::vector<Report>&)>;
    // The event manager passes a plain pointer, so the job moves to the heap. One of the two
    // functions frees it: the first after running it, the second when it is dropped unrun.
    postOwnedWork(
        [](void* context) {
            std::unique_ptr<Job> job(static_cast<Job*>(context));
            // Declared outside the locked block, as the callbacks need it after rfMutex is
            // released.
            std::vector<Report> reports;
            {
                std::lock_guard<std::mutex> lock(rfMutex);
                (*job)(reports);
            }
            deliver(reports);
        },
        [](void* context) { delete static_cast<Job*>(context); }, new Job(std::move(work)));
}

Report& report(std::vector<Report>& reports, RfChannel* channel, U8 event)
{
    reports.push_back(Report{channel, {}, {}});
    reports.back().parms.event = event;
    // The reference is good until the next report is added, since the list may then move its
    // elements.
    return reports.back();
}

void withDevice(Report& r, const Port& port)
{
    r.withDevice = true;
    std::memcpy(r.addr, port.addr, sizeof r.addr);
}

// The host's packets go out while the phone's credits last; a phone that does not hold its
// credits gives one back for every frame it takes.
void flushHost(Port& port, std::vector<Report>& reports)
{
    // With hostCredits 2, hold set and three packets queued, two are delivered and the third waits
    // for a grant. Without hold the credit comes back within the round, so a single credit empties
    // the queue; with none, even that phone needs a grant first.
    while (port.state == STACKKIT_RF_OPEN && port.hostCredits > 0 && !port.queued.empty()) {
        BtPacket* packet = port.queued.front();
        port.queued.pop_front();
        --port.hostCredits;
        // The bytes are copied before the packet is reported as handled, since the host may reuse
        // it from then on.
        port.received.insert(port.received.end(), packet->data, packet->data + packet->dataLen);
        ++port.receivedFrames;
        if (!port.hold) {
            ++port.hostCredits;
        }
        Report& r = report(reports, port.channel, RFEVENT_PACKET_HANDLED);
        r.parms.status = BT_STATUS_SUCCESS;
        r.parms.packet = packet;
    }
}

void flushPhone(Port& port, std::vector<Report>& reports)
{
    // With one credit and three frames waiting, one frame is reported and two stay until
    // RF_AdvanceCredit.
    while (port.state == STACKKIT_RF_OPEN && port.phoneCredits > 0 && !port.outgoing.empty()) {
        --port.phoneCredits;
        report(reports, port.channel, RFEVENT_DATA_IND).data = std::move(port.outgoing.front());
        port.outgoing.pop_front();
    }
}

void openPort(Port& port, Channel& channel, std::vector<Report>& reports)
{
    port.state = STACKKIT_RF_OPEN;
    // The smaller limit wins: a host maximum of 500 and a phone size of 300 give frames of at most
    // 300 bytes.
    port.frameSize = std::min(port.channel->maxFrameSize, phoneFrameSize);
    // The credits cross over: what the host offered is what the phone may send, and the other way
    // round.
    port.phoneCredits = channel.credit;
    port.hostCredits = phoneInitialCredits;
    withDevice(report(reports, port.channel, RFEVENT_OPEN), port);
}

// Ends a port: the host's packets still queued are dropped, its channel is free again.
void closePort(Port& port, U16 reason, U8 errCode, std::vector<Report>& reports)
{
    // Several causes can close one port, such as the host's close and a lost link; the first sets
    // the reason and later ones report nothing.
    if (port.state == STACKKIT_RF_CLOSED) {
        return;
    }
    // Read before the state changes: a port that never opened gets RFEVENT_CLOSED without the
    // indication before it.
    const bool wasOpen = port.state == STACKKIT_RF_OPEN;
    port.state = STACKKIT_RF_CLOSED;
    port.closeReason = reason;
    port.outgoing.clear();
    RfChannel* host = port.channel;
    Channel* channel = channelOf(host);
    // True for a phone's open that no channel was offered yet; it ends without a callback.
    if (channel == nullptr) {
        return;
    }
    if (wasOpen) {
        report(reports, host, RFEVENT_CLOSE_IND);
    }
    // Packets without a credit go back to the host as failed before RFEVENT_CLOSED, so it has them
    // all again when the channel is free.
    for (BtPacket* packet : port.queued) {
        Report& r = report(reports, host, RFEVENT_PACKET_HANDLED);
        r.parms.status = BT_STATUS_FAILED;
        r.parms.packet = packet;
    }
    port.queued.clear();
    if (channel->request == port.id) {
        channel->request = 0;
    } else if (channel->port == port.id) {
        channel->port = 0;
        // The next waiting request is the channel's own now.
        std::swap(channel->port, channel->request);
    }
    Report& r = report(reports, host, RFEVENT_CLOSED);
    r.parms.closeReason = reason;
    r.parms.errCode = errCode;
    if (!channel->server && channel->port == 0) {
        // A client entry lives for one connection; without this the host could not open the same
        // channel object again. A server channel stays registered. The pointer `channel` is
        // invalid after this.
        channels.erase(host);
    }
}

void offerToServer(U32 id, std::vector<Report>& reports);

// The host allowed the phone's open, which goes on to the server channel, or refused it.
void authorizationAnswered(U32 id, bool allowed, std::vector<Report>& reports)
{
    Port* port = portById(id);
    // The link may have gone or the phone may have closed while the host decided, and a second
    // answer finds authorizing already cleared.
    if (port == nullptr || !port->authorizing || port->state != STACKKIT_RF_OPENING) {
        return;
    }
    port->authorizing = false;
    if (!allowed) {
        // No channel was attached yet, so the refusal shows in the port's state and the host gets
        // no callback.
        port->state = STACKKIT_RF_CLOSED;
        port->closeReason = RF_CLOSE_REFUSED;
        return;
    }
    // Must be set before the port is offered again, or the same security record would ask once
    // more.
    port->authorized = true;
    offerToServer(id, reports);
}

// Runs once for a phone's open, and again after the host has allowed it. The channel is chosen
// anew each time, since it is not held while the host decides.
void offerToServer(U32 id, std::vector<Report>& reports)
{
    Port* port = portById(id);
    if (port == nullptr || port->state != STACKKIT_RF_OPENING) {
        return;
    }
    // A free channel of the number first; else one that is taken, whose host decides.
    RfChannel* chosen = nullptr;
    for (auto& [host, c] : channels) {
        // Passes over reserved channels and those that already have a request waiting, as a
        // channel holds one request at most.
        if (!c.server || c.serviceId != port->serverChannel || c.reserved || c.request != 0) {
            continue;
        }
        if (c.port == 0) {
            chosen = host;
            break;
        }
        // Remembers the first taken channel but keeps looking: of two channels with number 5, the
        // free one wins even if it comes second.
        if (chosen == nullptr) {
            chosen = host;
        }
    }
    // Checked before authorization, so the host is not asked about a number that nothing serves.
    if (chosen == nullptr) {
        port->state = STACKKIT_RF_CLOSED;
        port->closeReason = RF_CLOSE_NO_SERVICE;
        return;
    }
    BtSecurityRecord record{};
    if (!port->authorized && securityRecordOf(SEC_PROTOCOL_RFCOMM, port->serverChannel, &record) &&
        (record.level & BSL_AUTHORIZATION_IN) != 0) {
        port->authorizing = true;
        // The answer arrives with the phones' lock held and is therefore posted as another pass.
        // It also must not take rfMutex here, which this job still holds.
        askAuthorization(port->addr, record, [id](bool allowed) {
            inPass([id, allowed](std::vector<Report>& reports) { authorizationAnswered(id, allowed, reports); });
        });
        return;
    }
    // Taken channels get the new id as their request, free ones as their port; the host hears the
    // same event and answers with RF_RespondChannel.
    Channel& c = channels[chosen];
    port->channel = chosen;
    (c.port == 0 ? c.port : c.request) = id;
    withDevice(report(reports, chosen, RFEVENT_OPEN_IND), *port);
}

bool serviceIdUsed(U8 id)
{
    // Counts reserved channels too, as they keep their number; client channels do not count.
    return std::any_of(channels.begin(), channels.end(),
                       [id](const auto& entry) { return entry.second.server && entry.second.serviceId == id; });
}

// Phone ports the host's channels no longer know are forgotten when the kit resets only; a test
// reads them after they closed.
template <typename Work>
void onPort(U32 id, Work work)
{
    // Captures the id, not the port, as a reset may free the port before the pass; the work is
    // then skipped.
    inPass([id, work](std::vector<Report>& reports) {
        if (Port* port = portById(id)) {
            work(*port, reports);
        }
    });
}

} // namespace

// Does not wait for a pass: the host's close callbacks run before it returns, with `reason` as
// their error code.
void rfcommLinkDown(const U8 addr[6], U8 reason)
{
    std::vector<Report> reports;
    {
        std::lock_guard<std::mutex> lock(rfMutex);
        for (auto& port : ports) {
            if (std::memcmp(port->addr, addr, 6) != 0) {
                continue;
            }
            // Ports closed earlier keep their channel pointer and come through here too; closePort
            // returns at once for them.
            if (port->channel != nullptr) {
                closePort(*port, RF_CLOSE_LINK_LOST, reason, reports);
            } else if (port->authorizing) {
                // The host never saw this open: only the phone's port ends.
                port->authorizing = false;
                port->state = STACKKIT_RF_CLOSED;
                port->closeReason = RF_CLOSE_LINK_LOST;
            }
        }
    }
    deliver(reports);
}

void rfcommForgetClosedPorts()
{
    std::lock_guard<std::mutex> lock(rfMutex);
    // A closed port that a channel still refers to by id is kept, so that the channel's lookup
    // does not lose it.
    const auto known = [](U32 id) {
        return std::any_of(channels.begin(), channels.end(),
                           [id](const auto& entry) { return entry.second.port == id || entry.second.request == id; });
    };
    ports.erase(std::remove_if(ports.begin(), ports.end(),
                               [&](const std::unique_ptr<Port>& port) {
                                   return port->state == STACKKIT_RF_CLOSED && !known(port->id);
                               }),
                ports.end());
}

// Forgets everything without callbacks, queued packets included. Ports go, so jobs already posted
// for them find nothing.
void resetRfcomm()
{
    std::lock_guard<std::mutex> lock(rfMutex);
    channels.clear();
    ports.clear();
    phoneServers.clear();
    phoneFrameSize = kDefaultPhoneFrameSize;
    phoneInitialCredits = kDefaultPhoneCredits;
}

} // namespace stackkit

using namespace stackkit;

extern "C" {

BtStatus RF_RegisterServerChannel(RfChannel* channel, RfService* service, U8 credit)
{
    recordCall("RF_RegisterServerChannel");
    if (channel == nullptr || service == nullptr || channel->callback == nullptr ||
        channel->maxFrameSize < RF_MIN_FRAME_SIZE || channel->maxFrameSize > RF_MAX_FRAME_SIZE) {
        return BT_STATUS_INVALID_PARM;
    }
    std::lock_guard<std::mutex> lock(rfMutex);
    // One channel object can stand for one registration or one client connection at a time.
    if (channelOf(channel) != nullptr) {
        return BT_STATUS_IN_PROGRESS;
    }
    // A serviceId of 0 asks for a new number, which is written back to the service. Another value
    // adds a channel to a number already in use, so that it can serve several connections.
    U8 id = service->serviceId;
    if (id == 0) {
        // Takes the lowest free number: with 1 and 2 in use it stops at 3. With all 30 in use it
        // ends at 31, which the next check turns into no resources.
        for (id = 1; id <= kLastServerChannel && serviceIdUsed(id); ++id) {
        }
        if (id > kLastServerChannel) {
            return BT_STATUS_NO_RESOURCES;
        }
    } else if (!serviceIdUsed(id)) {
        return BT_STATUS_INVALID_PARM;
    }
    Channel c;
    c.server = true;
    c.serviceId = id;
    c.credit = credit;
    channels[channel] = c;
    service->serviceId = id;
    return BT_STATUS_SUCCESS;
}

BtStatus RF_DeregisterServerChannel(RfChannel* channel, RfService* service)
{
    recordCall("RF_DeregisterServerChannel");
    std::lock_guard<std::mutex> lock(rfMutex);
    Channel* c = channelOf(channel);
    if (c == nullptr || !c->server || service == nullptr || c->serviceId != service->serviceId) {
        return BT_STATUS_NOT_FOUND;
    }
    // The connection and any waiting request must end first, since their ports refer to this
    // channel.
    if (c->port != 0 || c->request != 0) {
        return BT_STATUS_IN_PROGRESS;
    }
    channels.erase(channel);
    return BT_STATUS_SUCCESS;
}

BtStatus RF_ReserveChannel(RfChannel* channel, BOOL reserve)
{
    recordCall("RF_ReserveChannel");
    std::lock_guard<std::mutex> lock(rfMutex);
    Channel* c = channelOf(channel);
    if (c == nullptr || !c->server) {
        return BT_STATUS_NOT_FOUND;
    }
    // Affects later offers alone; a connection or request the channel already has goes on.
    c->reserved = reserve != FALSE;
    return BT_STATUS_SUCCESS;
}

BtStatus RF_RespondChannel(RfChannel* channel, BOOL accept)
{
    recordCall("RF_RespondChannel");
    std::lock_guard<std::mutex> lock(rfMutex);
    Channel* c = channelOf(channel);
    if (c == nullptr) {
        return BT_STATUS_NOT_FOUND;
    }
    // A waiting request is answered before the channel's own connection, as it is the newer open.
    const U32 asking = c->request != 0 ? c->request : c->port;
    Port* port = portById(asking);
    if (port == nullptr || !port->phoneOpened || port->state != STACKKIT_RF_OPENING) {
        return BT_STATUS_FAILED;
    }
    // A channel serves one connection: a request that came while it was taken can only be refused.
    if (accept && asking == c->request) {
        return BT_STATUS_BUSY;
    }
    // Works on the id that was asking at the call, so the answer cannot reach another port, and
    // checks the state again because the port may have closed before the pass.
    inPass([channel, asking, accept](std::vector<Report>& reports) {
        Channel* c = channelOf(channel);
        Port* port = portById(asking);
        if (c == nullptr || port == nullptr || port->state != STACKKIT_RF_OPENING) {
            return;
        }
        if (accept) {
            openPort(*port, *c, reports);
        } else {
            closePort(*port, RF_CLOSE_REFUSED, 0, reports);
        }
    });
    return BT_STATUS_PENDING;
}

BtStatus RF_OpenClientChannel(BtRemoteDevice* remDev, U8 serverChannel, RfChannel* channel, U8 credit)
{
    recordCall("RF_OpenClientChannel");
    if (channel == nullptr || channel->callback == nullptr || channel->maxFrameSize < RF_MIN_FRAME_SIZE ||
        channel->maxFrameSize > RF_MAX_FRAME_SIZE || serverChannel == 0 || serverChannel > kLastServerChannel) {
        return BT_STATUS_INVALID_PARM;
    }
    // Done before rfMutex is taken, as linkedDevice needs the phones' lock. The pointer must be
    // the very device of the link that is up now.
    if (remDev == nullptr || linkedDevice(remDev->bdAddr.addr) != remDev) {
        return BT_STATUS_NO_CONNECTION;
    }
    std::lock_guard<std::mutex> lock(rfMutex);
    if (channelOf(channel) != nullptr) {
        return BT_STATUS_IN_PROGRESS;
    }
    auto port = std::make_unique<Port>();
    port->id = nextPortId++;
    std::memcpy(port->addr, remDev->bdAddr.addr, 6);
    port->serverChannel = serverChannel;
    port->channel = channel;
    Channel c;
    c.credit = credit;
    c.port = port->id;
    // The entry is made at the call, not in the pass, so a second open of the same channel is
    // refused meanwhile.
    channels[channel] = c;
    const U32 id = port->id;
    ports.push_back(std::move(port));
    onPort(id, [](Port& port, std::vector<Report>& reports) {
        Channel* c = channelOf(port.channel);
        if (c == nullptr || port.state != STACKKIT_RF_OPENING) {
            return;
        }
        // The phone's answer is looked up in the pass, so it may still be set after the call.
        // Without one the open ends as no service.
        const auto answer = phoneServers.find(serverKey(port.addr, port.serverChannel));
        if (answer == phoneServers.end()) {
            closePort(port, RF_CLOSE_NO_SERVICE, 0, reports);
        } else if (answer->second != 0) {
            closePort(port, answer->second, 0, reports);
        } else {
            openPort(port, *c, reports);
        }
    });
    return BT_STATUS_PENDING;
}

BtStatus RF_CloseChannel(RfChannel* channel)
{
    recordCall("RF_CloseChannel");
    std::lock_guard<std::mutex> lock(rfMutex);
    // Finds opens not yet answered as well; closing one of those stops its posted job from opening
    // it.
    Port* port = connectionOf(channel);
    if (port == nullptr || port->state == STACKKIT_RF_CLOSED) {
        return BT_STATUS_NO_CONNECTION;
    }
    onPort(port->id, [](Port& port, std::vector<Report>& reports) { closePort(port, RF_CLOSE_LOCAL, 0, reports); });
    return BT_STATUS_PENDING;
}

BtStatus RF_SendData(RfChannel* channel, BtPacket* packet)
{
    recordCall("RF_SendData");
    std::lock_guard<std::mutex> lock(rfMutex);
    Port* port = connectionOf(channel);
    if (port == nullptr || port->state != STACKKIT_RF_OPEN) {
        return BT_STATUS_NO_CONNECTION;
    }
    // One packet is one frame, so the host has to split its data to the agreed size itself.
    if (packet == nullptr || packet->data == nullptr || packet->dataLen == 0 || packet->dataLen > port->frameSize) {
        return BT_STATUS_INVALID_PARM;
    }
    port->sentPackets.push_back(packet->dataLen);
    // The pointer is queued, not the bytes: the packet must stay untouched until
    // RFEVENT_PACKET_HANDLED returns it.
    port->queued.push_back(packet);
    onPort(port->id, flushHost);
    return BT_STATUS_PENDING;
}

BtStatus RF_AdvanceCredit(RfChannel* channel, U8 credit)
{
    recordCall("RF_AdvanceCredit");
    std::lock_guard<std::mutex> lock(rfMutex);
    Port* port = connectionOf(channel);
    if (port == nullptr || port->state != STACKKIT_RF_OPEN) {
        return BT_STATUS_NO_CONNECTION;
    }
    // The credits count at once, while the frames they release are reported in the next pass.
    // Hence success rather than pending.
    port->phoneCredits = static_cast<U16>(port->phoneCredits + credit);
    onPort(port->id, flushPhone);
    return BT_STATUS_SUCCESS;
}

U16 RF_FrameSize(RfChannel* channel)
{
    recordCall("RF_FrameSize");
    std::lock_guard<std::mutex> lock(rfMutex);
    Port* port = connectionOf(channel);
    // 0 stands for a channel without an open connection.
    return port != nullptr && port->state == STACKKIT_RF_OPEN ? port->frameSize : 0;
}

void STACKKIT_RfSetPhoneDefaults(U16 frameSize, U16 initialCredits)
{
    std::lock_guard<std::mutex> lock(rfMutex);
    // Read when a port opens, so open ports keep their values. The size must be at least 1, as
    // STACKKIT_RfPhoneSend steps through its data by it.
    phoneFrameSize = frameSize;
    phoneInitialCredits = initialCredits;
}

void STACKKIT_RfSetPhoneServer(const U8 addr[6], U8 serverChannel, U16 answer)
{
    std::lock_guard<std::mutex> lock(rfMutex);
    // A second call for the same phone and channel replaces the first answer.
    phoneServers[serverKey(addr, serverChannel)] = answer;
}

U32 STACKKIT_RfPhoneOpen(const U8 addr[6], U8 serverChannel)
{
    // 0 means the phone has no link that is up. Other failures, such as no service or a refusal,
    // show later in the port's state under the returned id.
    if (linkedDevice(addr) == nullptr) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(rfMutex);
    auto port = std::make_unique<Port>();
    port->id = nextPortId++;
    std::memcpy(port->addr, addr, 6);
    port->serverChannel = serverChannel;
    port->phoneOpened = true;
    const U32 id = port->id;
    ports.push_back(std::move(port));
    inPass([id](std::vector<Report>& reports) { offerToServer(id, reports); });
    return id;
}

U32 STACKKIT_RfPhoneLastPort(const U8 addr[6])
{
    std::lock_guard<std::mutex> lock(rfMutex);
    // Ports are appended as they open, so searching from the end finds the newest one, closed or
    // not.
    for (auto p = ports.rbegin(); p != ports.rend(); ++p) {
        if (std::memcmp((*p)->addr, addr, 6) == 0) {
            return (*p)->id;
        }
    }
    return 0;
}

BOOL STACKKIT_RfPhonePort(U32 id, STACKKIT_RfPortState* state)
{
    std::lock_guard<std::mutex> lock(rfMutex);
    const Port* port = portById(id);
    if (port == nullptr || state == nullptr) {
        return FALSE;
    }
    state->state = port->state;
    state->serverChannel = port->serverChannel;
    state->phoneOpened = port->phoneOpened ? TRUE : FALSE;
    state->frameSize = port->frameSize;
    state->phoneCredits = port->phoneCredits;
    state->headUnitCredits = port->hostCredits;
    state->receivedBytes = static_cast<U32>(port->received.size());
    state->receivedFrames = port->receivedFrames;
    state->closeReason = port->closeReason;
    return TRUE;
}

void STACKKIT_RfPhoneSend(U32 id, const U8* data, U32 length)
{
    // Copied because the data is sent in a later pass, when the caller's buffer may be gone.
    std::vector<U8> bytes(data, data + length);
    onPort(id, [bytes](Port& port, std::vector<Report>& reports) {
        if (port.state != STACKKIT_RF_OPEN) {
            return;
        }
        // With a frame size of 100, 250 bytes become frames of 100, 100 and 50. They queue behind
        // earlier ones and leave as credits allow.
        for (size_t at = 0; at < bytes.size(); at += port.frameSize) {
            const size_t n = std::min<size_t>(port.frameSize, bytes.size() - at);
            port.outgoing.emplace_back(bytes.begin() + static_cast<long>(at),
                                       bytes.begin() + static_cast<long>(at + n));
        }
        flushPhone(port, reports);
    });
}

void STACKKIT_RfPhoneSendFrame(U32 id, const U8* data, U16 length)
{
    std::vector<U8> bytes(data, data + length);
    onPort(id, [bytes](Port& port, std::vector<Report>& reports) {
        if (port.state == STACKKIT_RF_OPEN) {
            // Unlike STACKKIT_RfPhoneSend, this sends without a credit too, at any length, and
            // ahead of frames still waiting in outgoing.
            if (port.phoneCredits > 0) {
                --port.phoneCredits;
            }
            report(reports, port.channel, RFEVENT_DATA_IND).data = bytes;
        }
    });
}

void STACKKIT_RfPhoneHoldCredits(U32 id, BOOL hold)
{
    std::lock_guard<std::mutex> lock(rfMutex);
    if (Port* port = portById(id)) {
        // Concerns frames taken from now on. Ending the hold does not give back credits already
        // kept; that takes STACKKIT_RfPhoneGrantCredits.
        port->hold = hold != FALSE;
    }
}

void STACKKIT_RfPhoneGrantCredits(U32 id, U16 credits)
{
    onPort(id, [credits](Port& port, std::vector<Report>& reports) {
        if (port.state == STACKKIT_RF_OPEN) {
            port.hostCredits = static_cast<U16>(port.hostCredits + credits);
            // The new credits may release packets that were waiting, so the queue is tried in the
            // same pass.
            flushHost(port, reports);
        }
    });
}

void STACKKIT_RfPhoneClose(U32 id)
{
    // Also ends a port that waits for authorization; the host's later answer then finds it closed
    // and is ignored.
    onPort(id, [](Port& port, std::vector<Report>& reports) { closePort(port, RF_CLOSE_REMOTE, 0, reports); });
}

U32 STACKKIT_RfPhoneReceived(U32 id, U8* data, U32 capacity)
{
    std::lock_guard<std::mutex> lock(rfMutex);
    const Port* port = portById(id);
    if (port == nullptr) {
        return 0;
    }
    const size_t n = std::min<size_t>(capacity, port->received.size());
    if (data != nullptr && n > 0) {
        std::memcpy(data, port->received.data(), n);
    }
    // The total received, not the number copied: with 10 bytes received and a capacity of 4, it
    // copies 4 and returns 10.
    return static_cast<U32>(port->received.size());
}

U32 STACKKIT_RfSentPackets(U32 id, U16* lengths, U32 capacity)
{
    std::lock_guard<std::mutex> lock(rfMutex);
    const Port* port = portById(id);
    if (port == nullptr) {
        return 0;
    }
    // With null lengths nothing is copied and the return value still gives the count, so a caller
    // can size its array first.
    for (U32 i = 0; lengths != nullptr && i < capacity && i < port->sentPackets.size(); ++i) {
        lengths[i] = port->sentPackets[i];
    }
    return static_cast<U32>(port->sentPackets.size());
}

BOOL STACKKIT_RfServerRegistered(U8 serverChannel)
{
    std::lock_guard<std::mutex> lock(rfMutex);
    // True for reserved channels as well, unlike STACKKIT_RfServerOffered.
    return serviceIdUsed(serverChannel) ? TRUE : FALSE;
}

BOOL STACKKIT_RfServerOffered(U8 serverChannel)
{
    std::lock_guard<std::mutex> lock(rfMutex);
    // Looks at registration and reservation alone: a channel busy with a connection still counts
    // as offered.
    return std::any_of(channels.begin(), channels.end(),
                       [serverChannel](const auto& entry) {
                           return entry.second.server && entry.second.serviceId == serverChannel &&
                                  !entry.second.reserved;
                       })
               ? TRUE
               : FALSE;
}

} // extern "C"
