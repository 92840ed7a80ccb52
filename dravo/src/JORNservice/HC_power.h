#pragma once

#include "dravo/src/JORNservice/HC_service.h"

// The power manager's endpoint (IPC id 63).
class CIPCPower : public CIPCService {
public:
    static CIPCPower* GetInstance();
    void receive_message(char* data, unsigned int length) override;

private:
    CIPCPower() = default;
    static CIPCPower* s_powerInstance;
};
