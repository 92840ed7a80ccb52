#pragma once

#include "dravo/src/JORNservice/HC_service.h"

// The Bluetooth application's endpoint (IPC id 8); it sends nothing.
class CIPCbt : public CIPCService {
public:
    static CIPCbt* GetInstance();
    void receive_message(char* data, unsigned int length) override;

private:
    CIPCbt() = default;
    static CIPCbt* s_btInstance;
};
