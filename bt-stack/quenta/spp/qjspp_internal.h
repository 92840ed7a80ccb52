#pragma once

// What the serial-port service's files share: the ports, the shared SDP records of their server
// parts, the module's lock, and the port machine's entry points. A port changes only under the
// lock; kit calls that may call back and the application's I/O calls are made without it.

#include <stackkit/rfcomm.h>
#include <stackkit/sdp.h>
#include <stackkit/security.h>

#include <quenta/qjjobqueue.h>
#include <quenta/qjlog.h>
#include <quenta/qjspp.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace quenta::spp {

constexpr uint8_t kModule = 61;

#define SPP_LOG(level, ...) QJLOG_Log((level), ::quenta::spp::kModule, __FILE__, __func__, __LINE__, __VA_ARGS__)

// Function ids of the service's events.
constexpr uint32_t kFidCreate = 10;
constexpr uint32_t kFidDelete = 11;
constexpr uint32_t kFidConnect = 12;
constexpr uint32_t kFidDisconnect = 13;
constexpr uint32_t kFidSend = 15;
constexpr uint32_t kFidNone = 65535;

// An SDP record that server parts with the same record share, with their RFCOMM server channel.
// It is published while at least one of them can take a connection.
struct SharedRecord {
    std::vector<uint8_t> custom; // the custom attribute list, empty for the standard record
    RfService rfService{};
    uint32_t users = 0;
    uint32_t busy = 0;
    bool registered = false;
    // The record as published: its attribute list, and the kit's record whose attribute values
    // point into it.
    std::vector<uint8_t> bytes;
    std::vector<SdpAttribute> attributes;
    SdpRecord kitRecord{};
};

struct Received {
    uint16_t length;
    uint8_t* data;
};

struct Unsent {
    void* buffer;
    uint16_t length;
};

// A packet handed to the kit; the last piece of an application buffer carries it.
struct SentPacket {
    BtPacket packet{};
    void* appBuffer = nullptr;
    uint16_t appLength = 0;
    uint8_t* ioChunk = nullptr; // what the port read from the I/O interface
};

struct Port {
    QUENTA_ServiceId id{};
    uint64_t context = 0;
    QJSPP_ServiceSettings settings{};
    std::vector<uint8_t> pattern; // the search pattern's bytes
    uint32_t state = QJSPP_PORT_IDLE;
    bdAddr remote{};
    BtRemoteDevice* remDev = nullptr;
    uint8_t remoteChannel = 0;
    bool incoming = false;
    bool disconnectRequested = false;
    bool openSeen = false;
    uint16_t frameSize = 0;
    // Credits the phone holds of this side: it may send that many frames.
    uint16_t phoneCredits = 0;
    std::deque<Received> received;
    std::deque<Unsent> unsent;
    std::deque<std::unique_ptr<SentPacket>> sent;

    bool server = false;
    RfChannel serverChannel{};
    SharedRecord* record = nullptr;
    bool reserved = false;
    bool client = false;
    RfChannel clientChannel{};
    // What the kit asks of connections of each part; registered for the life of the part.
    BtSecurityRecord serverSecurity{};
    BtSecurityRecord clientSecurity{};
    bool serverSecured = false;
    bool clientSecured = false;
    RfChannel* rejected = nullptr;
    std::vector<uint8_t> query; // the client's SDP request parameters
    SdpQueryToken token{};

    const QJSPP_IoInterface* io = nullptr;
    uint32_t ioHandle = 0;
    bool inputReady = false;
    bool outputPending = false;
    bool ioStarted = false;

    QJJOBQ_Allocator_t allocator{};
    QJJOBQ_Job_t job{};
};

struct Module {
    // The module lock (recursive): the ports, the shared records and the count of starts. Taken by the
    // application's threads, the kit's callbacks and the ports' jobs.
    std::recursive_mutex lock;
    uint32_t inits = 0;
    std::vector<std::unique_ptr<Port>> ports;
    std::vector<std::unique_ptr<SharedRecord>> records;
};

Module& module();

// Runs `work` without the module's lock that the caller holds.
template <typename Work>
auto unlocked(Work work)
{
    struct Relock {
        Relock() { module().lock.unlock(); }
        ~Relock() { module().lock.lock(); }
    } relock;
    return work();
}

Port* portById(QUENTA_ServiceId id);
Port* portOfChannel(const RfChannel* channel);

// The port machine (qjspp_port.cpp).
void schedule(Port& port);
Boolean portJob(void* param);
void rfCallback(RfChannel* channel, const RfCallbackParms* parms);
void inputReady(uint32_t handle);
void generate(uint32_t event, uint32_t fid, void* record, uint16_t length);
void disconnected(Port& port, uint32_t status, uint32_t fid, uint8_t linkReason = 0, uint16_t closeReason = 0);
// Gives back every buffer of a port that leaves its connection, and closes its I/O.
void flush(Port& port);
// A port's server part is busy while it connects out, and free again once idle.
void reserveServer(Port& port, bool reserve);

// Shared records and SDP (qjspp_sdp.cpp).
// Publishes the record while one of its server parts can take a connection, withdraws it while
// none can.
void checkRecordState(SharedRecord& record);
// The standard record's bytes, or the custom record's with the server channel set; empty for a
// custom record that does not parse.
std::vector<uint8_t> buildRecord(const QJSPP_ServiceSettings& settings, const std::vector<uint8_t>& custom,
                                 uint8_t serverChannel);
// Sets the record's bytes and the kit's record over them.
void setRecordBytes(SharedRecord& record, std::vector<uint8_t> bytes);
// Starts the client part's query for the phone's RFCOMM channel (state 2); FALSE when the kit
// refused it, which the port has reported.
bool startQuery(Port& port);
// The length of a custom record's outer sequence with its header, 0 when it is not one.
size_t customRecordLength(const uint8_t* record);
std::vector<uint8_t> buildQuery(const std::vector<uint8_t>& pattern);

} // namespace quenta::spp
