#pragma once

// The adapter of the CAN gateway's vehicle signals (IPC id 57).

#include <cstdint>

// The CAN gateway's vehicle signals (IPC id 57). The service only logs the day/night mode;
// nothing is stored or forwarded.
class CarLifeJORNFromCAN {
public:
    // The day/night mode signal.
    static constexpr uint32_t kDayNightSignal = 0x5F003;
    // A signal packet: 5 bytes of the gateway's own, the signal id (big-endian) and one value
    // byte.
    static constexpr unsigned int kSignalIdOffset = 5;
    static constexpr unsigned int kValueOffset = 9;
    static constexpr unsigned int kSignalBytes = 10;

    static CarLifeJORNFromCAN* getInstance();

    // One packet of `length` bytes; a packet shorter than a signal is dropped with a log line.
    void receive_message(const char* packet, unsigned int length);

private:
    CarLifeJORNFromCAN() = default;
};
