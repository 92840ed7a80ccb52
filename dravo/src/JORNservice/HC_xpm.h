#pragma once

// The engineering menu's endpoint of the HiCar service.

#include "dravo/src/JORNservice/HC_service.h"

#include <mutex>
#include <string>

// The engineering menu's endpoint (IPC id 6003): it publishes the HiCar protocol version in
// shared memory and re-reads the entry when the menu reports a change of it. It sends nothing.
class CIPCxpm : public CIPCService {
public:
    static CIPCxpm* GetInstance();
    // A change notice: the changed entry's name as text, terminated or not.
    void receive_message(char* data, unsigned int length) override;

    void writeHiCarProtocolVer(const std::string& version);

private:
    CIPCxpm();
    static CIPCxpm* s_xpmInstance;

    // Guards mVersion: written by the thread that publishes the version; a leaf, released before
    // the shared memory is written.
    std::mutex mMutex;
    std::string mVersion;
};
