#pragma once

// The shared-memory block of the CarLife protocol version.

#include "platform/shm/SsmInterface.h"

// Makes sure at start-up that the shared-memory block of the CarLife protocol version exists:
// a block nobody has written yet gets the version "2.0".
class CarLifeJORNFromSHM {
public:
    // The block's area and the version written into it.
    static constexpr unsigned int kAreaBytes = 64;
    static constexpr const char* kProtocolVersion = "2.0";

    CarLifeJORNFromSHM() = default;

    void checkVersion();
    // The library's results (negative on failure).
    int readSharedMemory();
    int writeSharedMemory(const char* data, unsigned int length);
    int syncData();
    void resetLSMData();

private:
    ssmInterface mSsm;
};
