#pragma once

#include "dravo/src/JORNservice/HC_service.h"

#include <atomic>

// The projection service's endpoint (IPC id 40). It keeps the HiCar session as the head unit
// sees it; the other endpoints read it through its accessors.
class CIPChmi : public CIPCService {
public:
    static CIPChmi* GetInstance();
    void receive_message(char* data, unsigned int length) override;

    // True while a HiCar session runs.
    bool getHCsessionStatus() const { return mSessionActive.load(); }
    // Ends the phone's call; the call operations come with the call handling.
    void hangup_call() {}

private:
    CIPChmi() = default;
    static CIPChmi* s_hmiInstance;

    std::atomic<bool> mSessionActive{false};
};
