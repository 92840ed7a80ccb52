// The serial port's machine: the port job that connects, sends and hands data on, the RFCOMM
// callback that moves the port with the kit's channel events, and the flush that gives every
// buffer back when a port leaves its connection. Callbacks and API calls only change the port
// and schedule its job, which runs on the job queue of the port's priority.

#include <stackkit/remote.h>

#include <quenta/qjosal.h>
#include <quenta/qjosal_heap.h>
#include <quenta/qjutils.h>
#include <quenta/quenta.h>

#include "quenta/runtime/qjfree.h"
#include "quenta/spp/qjspp_internal.h"

#include <cstring>

namespace quenta::spp {
namespace {

// Per run a port hands at most this many records to its I/O interface and reads at most this
// many chunks from it, so that one busy port cannot hold its job queue.
constexpr int kIoPerRun = 3;
// The I/O interface is read only while fewer packets than this wait for confirmation.
constexpr size_t kIoSentLimit = 3;
// A yield, not a sleep: the confirmations come in on other threads.
constexpr uint32_t kIoYieldMs = 0;

const char* statusText(BtStatus status)
{
    return QUENTAUTILS_QuentaStatus2String(QJUTILS_ConvertBlueSdkStatus(status));
}

RfChannel* openChannel(Port& port)
{
    // The value of incoming is set in opened() from the channel the kit reported, so until a phone
    // has opened the server channel this picks the client channel.
    return port.incoming ? &port.serverChannel : &port.clientChannel;
}

void dataSent(Port& port, void* buffer, uint16_t length, bool delivered)
{
    // The event carries the application's own pointer, so raising it also hands the buffer back;
    // delivered becomes 1 or 0 in the record.
    QJSPP_DataSent record{port.id, length, buffer, static_cast<uint16_t>(delivered ? 1 : 0)};
    generate(QUENTA_EVENT_SERVICE_DATA_SENT, kFidSend, &record, sizeof record);
}

void dumpUnsent(Port& port, const Unsent& buffer)
{
    SPP_LOG(QJLOG_LEVEL_WARNING, "Dumping send data, no valid RFCOMM channel");
    dataSent(port, buffer.buffer, buffer.length, false);
}

// Hands one packet to the kit; FALSE when the kit refused it (the packet is taken back).
bool sendPacket(Port& port, const uint8_t* data, uint16_t length, void* appBuffer, uint16_t appLength,
                uint8_t* ioChunk = nullptr)
{
    auto packet = std::make_unique<SentPacket>();
    packet->packet.data = data;
    packet->packet.dataLen = length;
    packet->appBuffer = appBuffer;
    packet->appLength = appLength;
    packet->ioChunk = ioChunk;
    SentPacket* raw = packet.get();
    // The packet is queued before the kit gets it, because packetHandled() looks for it in
    // port.sent and the confirmation may come before RF_SendData returns. The raw pointer stays
    // valid while the queue moves its unique_ptr.
    port.sent.push_back(std::move(packet));
    RfChannel* channel = openChannel(port);
    const BtStatus status = unlocked([&] { return RF_SendData(channel, &raw->packet); });
    if (status == BT_STATUS_PENDING || status == BT_STATUS_SUCCESS) {
        return true;
    }
    SPP_LOG(QJLOG_LEVEL_ERROR, "RF_SendData failed: %d", status);
    // Searched by address instead of taking the last entry, since the queue may have changed
    // during the unlocked call. On false an I/O chunk is left to sendIoData(), which frees it.
    for (auto p = port.sent.begin(); p != port.sent.end(); ++p) {
        if (p->get() == raw) {
            port.sent.erase(p);
            break;
        }
    }
    return false;
}

// The first buffer of the send queue, cut into frames when it is longer than one; TRUE when the
// job should run again for the next one.
bool sendApiData(Port& port)
{
    if (port.unsent.empty()) {
        return false;
    }
    const Unsent buffer = port.unsent.front();
    port.unsent.pop_front();
    // Checked before cutting: a frame size of 0, which flush() leaves behind, would give pieces of
    // 0 bytes that never move the position on.
    if (port.frameSize == 0 || port.state != QJSPP_PORT_CONNECTED) {
        dumpUnsent(port, buffer);
        return !port.unsent.empty();
    }
    const auto* bytes = static_cast<const uint8_t*>(buffer.buffer);
    for (uint16_t at = 0; at < buffer.length;) {
        // With a frame size of 127, a buffer of 300 bytes goes out as 127, 127 and 46 bytes. Only
        // the last piece carries the application's buffer, so the whole buffer gets one sent
        // event, with length 300.
        const uint16_t piece = std::min<uint16_t>(port.frameSize, static_cast<uint16_t>(buffer.length - at));
        const bool last = at + piece == buffer.length;
        if (!sendPacket(port, bytes + at, piece, last ? buffer.buffer : nullptr, buffer.length)) {
            dumpUnsent(port, buffer);
            // True even when nothing is left in the queue; the next run then finds it empty and
            // stops.
            return true;
        }
        at = static_cast<uint16_t>(at + piece);
    }
    return !port.unsent.empty();
}

// Reads what the application's I/O interface has to send; TRUE when it stopped early.
bool sendIoData(Port& port)
{
    // The port reads only after the interface has announced input through inputReady(). A handle
    // of 0 means that the interface is not open.
    if (!port.inputReady || port.io == nullptr || port.io->read == nullptr || port.ioHandle == 0) {
        return false;
    }
    // Cleared before the reads, so that an announcement made during an unlocked read sets it again
    // and is not lost.
    port.inputReady = false;
    for (int n = 0; n < kIoPerRun; ++n) {
        // This counts the application's packets too, as both kinds share port.sent. The flag is
        // set again so that the reading resumes, in the next run or when packetHandled() schedules
        // the job.
        if (port.sent.size() >= kIoSentLimit) {
            port.inputReady = true;
            return true;
        }
        auto* chunk = static_cast<uint8_t*>(QJOSAL_Malloc(port.frameSize));
        // Without memory nothing has been read yet, so the input stays with the interface and a
        // later run tries again.
        if (chunk == nullptr) {
            port.inputReady = true;
            return true;
        }
        const QJSPP_IoInterface* io = port.io;
        const uint32_t handle = port.ioHandle;
        void* context = reinterpret_cast<void*>(static_cast<uintptr_t>(port.context));
        const uint16_t frame = port.frameSize;
        const uint16_t got = unlocked([&] { return io->read(handle, context, chunk, frame); });
        // Nothing read ends the round with the flag clear: the interface has to call inputReady()
        // again for more. A length above the frame cannot fit the chunk and is treated the same
        // way.
        if (got == 0 || got > frame) {
            QJOSAL_Free(chunk);
            return false;
        }
        // The chunk is the port's own: it is freed when the kit is done with it.
        if (!sendPacket(port, chunk, got, nullptr, 0, chunk)) {
            QJOSAL_Free(chunk);
            return false;
        }
    }
    // The run's share is used up without an empty read, so more input may be waiting and the next
    // run goes on from here.
    port.inputReady = true;
    return true;
}

// Writes received frames to the I/O interface and returns one credit to the phone for each, so the
// phone can send no faster than the interface takes data.
void deliverIo(Port& port)
{
    if (!port.outputPending) {
        return;
    }
    // Cleared first, because dataReceived() schedules the job only when it finds this flag clear;
    // a frame arriving during a write then gets its own run.
    port.outputPending = false;
    U8 credits = 0;
    for (int n = 0; n < kIoPerRun && !port.received.empty(); ++n) {
        // Copied and taken off the queue before the unlocked write, so that a flush() in the
        // meantime does not free the same data.
        const Received r = port.received.front();
        port.received.pop_front();
        const QJSPP_IoInterface* io = port.io;
        const uint32_t handle = port.ioHandle;
        void* context = reinterpret_cast<void*>(static_cast<uintptr_t>(port.context));
        unlocked([&] { io->write(handle, context, r.data, r.length); });
        QJOSAL_Free(r.data);
        ++credits;
    }
    // With 5 frames waiting, the first run writes 3 and returns 3 credits, the second writes 2 and
    // returns 2. The port's own count goes up by the same number, since dataReceived() checks
    // frames against it.
    if (credits > 0) {
        port.phoneCredits = static_cast<uint16_t>(port.phoneCredits + credits);
        RF_AdvanceCredit(openChannel(port), credits);
    }
    if (!port.received.empty()) {
        port.outputPending = true;
    }
}

void openIo(Port& port)
{
    // An interface without an open function never counts as started, so deliverIo() and the close
    // call are skipped for it.
    if (port.io == nullptr || port.io->open == nullptr || port.ioStarted) {
        return;
    }
    SPP_LOG(QJLOG_LEVEL_INFO, "I/O open attempt - port state: %d", static_cast<int>(port.state));
    // Bit 0 stands for a write function and bit 1 for a read function: 1 is output only, 2 input
    // only, 3 both.
    const uint32_t mode = (port.io->write != nullptr ? 1u : 0u) | (port.io->read != nullptr ? 2u : 0u);
    const QJSPP_IoInterface* io = port.io;
    const QUENTA_ServiceId id = port.id;
    void* context = reinterpret_cast<void*>(static_cast<uintptr_t>(port.context));
    const uint32_t handle = unlocked([&] { return io->open(id, mode, 0, inputReady, context); });
    SPP_LOG(QJLOG_LEVEL_INFO, "I/O open handle: %08X", handle);
    port.ioHandle = handle;
    // Handle 0 is a failed open. It is not tried again on this connection, as runConnected() comes
    // here only in its first run.
    port.ioStarted = handle != 0;
}

void closeIo(Port& port)
{
    if (!port.ioStarted) {
        return;
    }
    SPP_LOG(QJLOG_LEVEL_INFO, "I/O close handle: %08X", port.ioHandle);
    const QJSPP_IoInterface* io = port.io;
    const uint32_t handle = port.ioHandle;
    // The port forgets the handle before the interface is closed, so an inputReady() call that
    // comes in during the close no longer matches this port.
    port.ioStarted = false;
    port.ioHandle = 0;
    port.inputReady = false;
    port.outputPending = false;
    if (io->close != nullptr) {
        unlocked([&] { io->close(handle); });
    }
}

// TRUE when the ACL link to the port's remote is up; keeps its remote device.
bool aclUp(Port& port)
{
    BD_ADDR address{};
    // Only as many bytes as the kit's address holds are copied; the port's address has a further
    // byte behind them, which opened() fills.
    std::memcpy(address.addr, port.remote.addr, sizeof address.addr);
    port.remDev = unlocked([&] { return ME_FindRemoteDeviceP(&address); });
    return port.remDev != nullptr;
}

// Ends a connect before RFCOMM is asked when it was cancelled or the link is gone; TRUE when it did.
bool connectEnded(Port& port)
{
    // A cancelled connect ends with an OK status under the disconnect's function id, a lost link
    // with NO_CONNECTION under the connect's. flush() also clears the request, so it cannot end
    // the next connect.
    if (port.disconnectRequested) {
        port.state = QJSPP_PORT_IDLE;
        flush(port);
        disconnected(port, QJSTATUS_OK, kFidDisconnect);
        // The job runs once more, now in the idle state, where portJob() gives the server
        // channel's reservation back.
        return true;
    }
    if (!aclUp(port)) {
        port.state = QJSPP_PORT_IDLE;
        disconnected(port, QJSTATUS_NO_CONNECTION, kFidConnect);
        return true;
    }
    return false;
}

bool runConnectRequested(Port& port)
{
    // The server channel is reserved while the port connects as a client, and stays so until the
    // job runs in the idle state.
    reserveServer(port, true);
    if (connectEnded(port)) {
        return true;
    }
    // A channel number that is already known makes the SDP query unnecessary.
    if (port.remoteChannel != 0) {
        port.state = QJSPP_PORT_SDP_DONE;
        return true;
    }
    // A started query needs no further run, because its handler schedules the job. A failed start
    // needs one, to act on the state it left.
    return !startQuery(port);
}

bool runSdpDone(Port& port)
{
    // Asked again because the query took time: the link may have dropped or a disconnect may have
    // been requested since.
    if (connectEnded(port)) {
        return true;
    }
    // Set before the call, as opened() and closed() use this state to tell that their event
    // answers the application's connect.
    port.state = QJSPP_PORT_RFCOMM_CONNECTING;
    BtRemoteDevice* remDev = port.remDev;
    const uint8_t channel = port.remoteChannel;
    const U8 credit = port.settings.rxCredit;
    const BtStatus status =
        unlocked([&] { return RF_OpenClientChannel(remDev, channel, &port.clientChannel, credit); });
    SPP_LOG(QJLOG_LEVEL_INFO, "RF_OpenClientChannel for service %d returned %s", port.id.id, statusText(status));
    // Only PENDING leads on, and the kit's open or closed event then moves the port. Other results
    // end the connect here.
    if (status == BT_STATUS_PENDING) {
        return false;
    }
    port.state = QJSPP_PORT_IDLE;
    disconnected(port, QJSTATUS_ERROR, kFidConnect);
    return true;
}

bool runConnected(Port& port)
{
    // Done once per connection; flush() resets the flag for the next one.
    if (!port.openSeen) {
        port.openSeen = true;
        SPP_LOG(QJLOG_LEVEL_INFO, "Port connected (state %d) for service %d", static_cast<int>(port.state), port.id.id);
        SPP_LOG(QJLOG_LEVEL_INFO, "SPP frame size: %d", port.frameSize);
        openIo(port);
        // A disconnect requested while RFCOMM was still connecting has had to wait until now,
        // since the job does nothing in that state. Returning true runs the job again to close the
        // channel.
        if (port.disconnectRequested) {
            port.disconnectRequested = false;
            port.state = QJSPP_PORT_DISCONNECTING;
            return true;
        }
    }
    bool again = sendApiData(port);
    if (sendIoData(port)) {
        // Yield before the next read, so that the confirmations come in.
        unlocked([] { QJOSAL_TaskDelay(kIoYieldMs); });
        again = true;
    }
    // Received frames stay queued while the interface is not open, as there is no handle to write
    // them to.
    if (port.ioStarted) {
        deliverIo(port);
        again = again || port.outputPending;
    }
    return again;
}

bool runDisconnecting(Port& port)
{
    RfChannel* channel = openChannel(port);
    const BtStatus status = unlocked([&] { return RF_CloseChannel(channel); });
    SPP_LOG(QJLOG_LEVEL_INFO, "RF_CloseChannel for service %d returned %s", port.id.id, statusText(status));
    // The state stays at disconnecting until the kit reports the channel closed and closed()
    // finishes the work.
    return false;
}

} // namespace

void schedule(Port& port)
{
    // The port's allocator holds one job: a job already waiting runs for this change too.
    QJJOBQ_QueueJob(&port.allocator, 0, portJob, &port);
}

void reserveServer(Port& port, bool reserve)
{
    // Asking for the state the port already has does nothing, so a port counts at most once in its
    // record's busy number.
    if (!port.server || port.reserved == reserve) {
        return;
    }
    const BtStatus status = RF_ReserveChannel(&port.serverChannel, reserve ? TRUE : FALSE);
    if (status != BT_STATUS_SUCCESS) {
        SPP_LOG(QJLOG_LEVEL_ERROR,
                reserve ? "Failed to reserve server channel for SPP instance %d: %s"
                        : "Failed to de-reserve server channel for SPP instance %d: %s",
                port.id.id, statusText(status));
        // The reserved flag keeps its old value, so the next call tries again.
        return;
    }
    port.reserved = reserve;
    // A record shared by 2 ports stays published while 1 is busy and is withdrawn when both are;
    // checkRecordState() compares the two counts.
    port.record->busy = reserve ? port.record->busy + 1 : port.record->busy - 1;
    checkRecordState(*port.record);
}

void disconnected(Port& port, uint32_t status, uint32_t fid, uint8_t linkReason, uint16_t closeReason)
{
    QJSPP_Disconnected record{};
    record.id = port.id;
    record.status = status;
    record.linkReason = linkReason;
    record.closeReason = closeReason;
    // flush() leaves the remote address alone, so callers may flush the port first and still
    // report whom it was connected to.
    record.remote = port.remote;
    generate(QUENTA_EVENT_SERVICE_DISCONNECTED, fid, &record, sizeof record);
}

// Empties the three queues and resets what belongs to one connection. It leaves the port's state
// to the caller, and changes neither the remote address nor the server reservation.
void flush(Port& port)
{
    for (const Received& r : port.received) {
        QJOSAL_Free(r.data);
    }
    port.received.clear();
    for (const auto& packet : port.sent) {
        quenta::freeOptional(packet->ioChunk);
        // Packets without an application buffer, such as I/O chunks or the earlier pieces of a cut
        // buffer, raise no event. Sent packets are reported before unsent buffers, which keeps the
        // order in which they were queued.
        if (packet->appBuffer != nullptr) {
            SPP_LOG(QJLOG_LEVEL_WARNING, "No confirmation of this data sent");
            dataSent(port, packet->appBuffer, packet->appLength, false);
        }
    }
    port.sent.clear();
    while (!port.unsent.empty()) {
        dumpUnsent(port, port.unsent.front());
        port.unsent.pop_front();
    }
    // With 0 here, a later connect looks the channel up by SDP again unless it is given one.
    port.remoteChannel = 0;
    port.disconnectRequested = false;
    port.frameSize = 0;
    port.phoneCredits = 0;
    port.openSeen = false;
    closeIo(port);
}

Boolean portJob(void* param)
{
    std::lock_guard<std::recursive_mutex> held(module().lock);
    auto* port = static_cast<Port*>(param);
    SPP_LOG(QJLOG_LEVEL_VERBOSE, "Service id %d, port state: %d", port->id.id, static_cast<int>(port->state));
    switch (port->state) {
    case QJSPP_PORT_CONNECT_REQUESTED:
        return runConnectRequested(*port) ? TRUE : FALSE;
    case QJSPP_PORT_SDP_QUERY:
        if (port->disconnectRequested) {
            SPP_LOG(QJLOG_LEVEL_INFO, "Disconnect during SDP query for service %d, wait for SDP to complete",
                    port->id.id);
        }
        // A running query is not broken off: stackHandler() sees the disconnect request when the
        // query's step ends and finishes the connect there.
        return FALSE;
    case QJSPP_PORT_SDP_DONE:
        return runSdpDone(*port) ? TRUE : FALSE;
    case QJSPP_PORT_CONNECTED:
        return runConnected(*port) ? TRUE : FALSE;
    case QJSPP_PORT_DISCONNECTING:
        return runDisconnecting(*port) ? TRUE : FALSE;
    case QJSPP_PORT_IDLE:
        // The paths that end a connection lead here by running or scheduling the job, and this is
        // where a reservation made for a connect is released.
        reserveServer(*port, false);
        return FALSE;
    default:
        // While RFCOMM is connecting there is nothing to run; the kit's next channel event decides
        // how the port goes on.
        return FALSE;
    }
}

void inputReady(uint32_t handle)
{
    std::lock_guard<std::recursive_mutex> held(module().lock);
    if (module().inits == 0) {
        SPP_LOG(QJLOG_LEVEL_ERROR, "Module not initialized");
        return;
    }
    for (auto& p : module().ports) {
        // The interface knows only its handle, so the port is found by it. A handle that no
        // started port has is ignored.
        if (p->ioStarted && p->ioHandle == handle) {
            p->inputReady = true;
            schedule(*p);
        }
    }
}

namespace {

// The disconnected event's status for the kit's close reason.
uint32_t closeStatus(uint16_t reason)
{
    // Reasons 0 and 1 count as a regular end. The ranges below are exact: 133 gives NOT_ALLOWED,
    // while 134 falls through to the general error.
    if (reason <= 1) {
        return QJSTATUS_OK;
    }
    if (reason == 2) {
        return QJSTATUS_REMOTE_TIMEOUT;
    }
    if (reason == 3) {
        return QJSTATUS_NO_CONNECTION;
    }
    if (reason == 4 || reason == 5 || reason == 67 || (reason >= 129 && reason <= 133)) {
        return QJSTATUS_NOT_ALLOWED;
    }
    if (reason == 66) {
        return QJSTATUS_NOT_SUPPORTED;
    }
    if (reason == 68) {
        return QJSTATUS_REMOTE_FAILURE;
    }
    return QJSTATUS_ERROR;
}

void openRequest(Port& port, RfChannel* channel)
{
    // Only an idle port accepts, so a phone cannot take over a port that is connected or in the
    // middle of its own connect.
    if (port.server && channel == &port.serverChannel && port.state == QJSPP_PORT_IDLE) {
        // Changed before the answer, so a second request is rejected from here on. It also makes
        // opened() report the connection without the connect's function id.
        port.state = QJSPP_PORT_CONNECTED;
        SPP_LOG(QJLOG_LEVEL_INFO, "Accepting channel");
        unlocked([&] { return RF_RespondChannel(channel, TRUE); });
        return;
    }
    SPP_LOG(QJLOG_LEVEL_INFO, "Rejecting channel - already connected or incorrect");
    // Remembered before the refusal, because the refused channel gets a closed event too, and
    // closed() must not take it for the end of the port's real connection.
    port.rejected = channel;
    unlocked([&] { return RF_RespondChannel(channel, FALSE); });
}

void opened(Port& port, RfChannel* channel, const RfCallbackParms& parms)
{
    SPP_LOG(QJLOG_LEVEL_INFO, "Channel opened");
    if (parms.remDev != nullptr) {
        std::memcpy(port.remote.addr, parms.remDev->bdAddr.addr, 6);
        port.remote.addr[6] = 0x20;
    }
    port.remDev = parms.remDev;
    port.incoming = port.server && channel == &port.serverChannel;
    // Read before the state is overwritten on the next line: only a connect the application asked
    // for is reported under the connect's function id.
    const uint32_t fid = port.state == QJSPP_PORT_RFCOMM_CONNECTING ? kFidConnect : kFidNone;
    port.state = QJSPP_PORT_CONNECTED;
    port.frameSize = RF_FrameSize(channel);
    // The phone starts with the configured number of credits. With 4, a fifth frame is dropped if
    // no credit has been returned by then.
    port.phoneCredits = port.settings.rxCredit;
    QJSPP_Connected record{port.id, port.remote};
    generate(QUENTA_EVENT_SERVICE_CONNECTED, fid, &record, sizeof record);
    // The job's first run on this connection opens the I/O interface and acts on a disconnect that
    // was requested meanwhile.
    schedule(port);
}

void closed(Port& port, RfChannel* channel, const RfCallbackParms& parms)
{
    if (port.rejected == channel) {
        SPP_LOG(QJLOG_LEVEL_INFO, "Rejected channel captured");
        port.rejected = nullptr;
        return;
    }
    SPP_LOG(QJLOG_LEVEL_INFO, "Channel closed");
    // The state still tells who ended the channel: a disconnect that was asked for, a connect that
    // failed, or otherwise neither. It has to be read before it becomes idle.
    const uint32_t fid = port.state == QJSPP_PORT_DISCONNECTING   ? kFidDisconnect
                         : port.state == QJSPP_PORT_RFCOMM_CONNECTING ? kFidConnect
                                                                       : kFidNone;
    port.state = QJSPP_PORT_IDLE;
    schedule(port);
    // Flushed before the disconnected event, so the application gets the sent events for its
    // outstanding buffers first.
    flush(port);
    disconnected(port, closeStatus(parms.closeReason), fid, parms.errCode, parms.closeReason);
}

// One frame from the phone. It used one of the phone's credits: a frame without one, or longer
// than the agreed frame size, breaks the flow control and is dropped.
void dataReceived(Port& port, RfChannel* channel, const RfCallbackParms& parms)
{
    if (port.state != QJSPP_PORT_CONNECTED || parms.dataLen == 0 || parms.data == nullptr) {
        return;
    }
    if (port.phoneCredits == 0) {
        SPP_LOG(QJLOG_LEVEL_WARNING, "Dropped %d bytes the remote sent without a credit", parms.dataLen);
        return;
    }
    --port.phoneCredits;
    // A frame that is too long takes the same path as failed memory: no copy is made and the frame
    // is dropped.
    auto* data = parms.dataLen <= port.frameSize ? static_cast<uint8_t*>(QJOSAL_Malloc(parms.dataLen)) : nullptr;
    if (data == nullptr) {
        SPP_LOG(QJLOG_LEVEL_WARNING, "Dropped %d bytes received (frame size %d)", parms.dataLen, port.frameSize);
        // The dropped frame's credit goes back at once, in the port's count and to the phone;
        // otherwise each drop would narrow the flow for the rest of the connection.
        ++port.phoneCredits;
        RF_AdvanceCredit(channel, 1);
        return;
    }
    std::memcpy(data, parms.data, parms.dataLen);
    port.received.push_back(Received{parms.dataLen, data});
    if (port.io != nullptr) {
        // One scheduled job serves the frames that arrive before it runs, so only the first of
        // them schedules it.
        if (!port.outputPending) {
            port.outputPending = true;
            schedule(port);
        }
        return;
    }
    // Without an I/O interface the event points at the queued buffer itself, not at a copy. No
    // credit is returned here, and flush() frees the buffer if it is still queued then.
    QJSPP_Data record{port.id, parms.dataLen, data};
    generate(QUENTA_EVENT_SERVICE_DATA, kFidNone, &record, sizeof record);
}

void packetHandled(Port& port, const RfCallbackParms& parms)
{
    // Packets are taken off in sending order up to the confirmed one. With A, B and C waiting and
    // B confirmed, A is reported as not delivered, B by its status, and C stays queued.
    while (!port.sent.empty()) {
        std::unique_ptr<SentPacket> packet = std::move(port.sent.front());
        port.sent.pop_front();
        const bool handled = &packet->packet == parms.packet;
        if (!handled) {
            SPP_LOG(QJLOG_LEVEL_WARNING, "Lost packet handled %d", packet->packet.dataLen);
        }
        quenta::freeOptional(packet->ioChunk);
        if (packet->appBuffer != nullptr) {
            dataSent(port, packet->appBuffer, packet->appLength, handled && parms.status == BT_STATUS_SUCCESS);
        }
        if (handled) {
            break;
        }
    }
    // A confirmation makes room below the I/O limit, so input that sendIoData() had left waiting
    // can be read now.
    if (port.inputReady || !port.unsent.empty()) {
        schedule(port);
    }
}

} // namespace

void rfCallback(RfChannel* channel, const RfCallbackParms* parms)
{
    std::lock_guard<std::recursive_mutex> held(module().lock);
    Port* port = portOfChannel(channel);
    // Events for a channel that belongs to no port are ignored.
    if (port == nullptr || parms == nullptr) {
        return;
    }
    switch (parms->event) {
    case RFEVENT_OPEN_IND:
        openRequest(*port, channel);
        break;
    case RFEVENT_OPEN:
        opened(*port, channel, *parms);
        break;
    case RFEVENT_CLOSE_IND:
        // Only logged: the port keeps its state and buffers until the closed event arrives.
        SPP_LOG(QJLOG_LEVEL_INFO, "Channel close indication");
        break;
    case RFEVENT_CLOSED:
        closed(*port, channel, *parms);
        break;
    case RFEVENT_DATA_IND:
        dataReceived(*port, channel, *parms);
        break;
    case RFEVENT_PACKET_HANDLED:
        packetHandled(*port, *parms);
        break;
    default:
        break;
    }
}

} // namespace quenta::spp
