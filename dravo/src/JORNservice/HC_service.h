#pragma once

// The HiCar service's IPC endpoint, which routes each packet to its peer's endpoint.

#include "platform/jorn/Frame.h"

#include <cstdint>

// The HiCar service's one IPC endpoint (id 1020): every packet sent to the service arrives in
// event_handler and goes, by its sender's IPC id, to that peer's endpoint object.
class CIPCframe : public frame::Frame {
public:
    explicit CIPCframe(unsigned short id);
    ~CIPCframe() override;

    void event_handler(unsigned long source, unsigned int length, char* data) override;

    // The process's frame, made (with id 1020) on the first call, on whichever thread asks first.
    static CIPCframe* GetInstance();

private:
    // The hook run once after the frame is made; the endpoints are made on first use instead.
    void create_service_module() {}

    static CIPCframe* s_CIPCframe;
};

// The endpoint of one peer process. The endpoints are process-wide singletons made on first use
// and never destroyed; each checks the length of a packet before it reads a field of it.
class CIPCService {
public:
    virtual ~CIPCService() = default;
    // One whole packet from the peer; length counts every byte of it.
    virtual void receive_message(char* data, unsigned int length) = 0;

protected:
    // The message id at the head of a peer's packet; false, with a line naming `peer` (as the
    // endpoint's log lines do, "[BT]"), for a packet too short to hold one.
    static bool readMessageId(const char* peer, const char* data, unsigned int length, std::int32_t& id);
    // Sends one packet to the peer, synchronously on the caller's thread; a null buffer is
    // logged with nullLog and not sent, and without an interface nothing is sent.
    static void sendTo(unsigned short destination, const char* nullLog, const char* buf, int length);
};
