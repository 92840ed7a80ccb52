#pragma once

#include "dravo/src/JORNservice/HC_service.h"

// The engineering menu's endpoint (IPC id 6003); it sends nothing.
class CIPCxpm : public CIPCService {
public:
    static CIPCxpm* GetInstance();
    void receive_message(char* data, unsigned int length) override;

private:
    CIPCxpm() = default;
    static CIPCxpm* s_xpmInstance;
};
