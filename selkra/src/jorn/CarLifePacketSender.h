#pragma once

// The sender of every packet of the service to one peer.

#include "platform/jorn/Interface.h"

#include <cstdint>

// Every packet the service sends: the signed 32-bit message id, then its payload, from a
// zero-filled buffer of 4096 bytes, so bytes a sender does not set go out as zero.
class CarLifePacketSender {
public:
    static constexpr unsigned int kMaxPayload = 4092;

    // `logText` names the peer in the line logged before each send; it takes the id.
    CarLifePacketSender(unsigned short destination, const char* logText);

    // Set once at start-up, before the frame receives.
    void setJornInterface(jorn::Interface* interface) { mInterface = interface; }

    // Nothing goes out without an interface or with a payload above kMaxPayload.
    void send_message(int id, const void* payload, unsigned int length) const;

    // A record of the packet layouts, whose first field is the id.
    template <typename Record>
    void sendRecord(const Record& record) const
    {
        send_message(record.id, reinterpret_cast<const char*>(&record) + sizeof(int32_t),
                     sizeof(Record) - sizeof(int32_t));
    }

private:
    const unsigned short mDestination;
    const char* const mLogText;
    jorn::Interface* mInterface = nullptr;
};
