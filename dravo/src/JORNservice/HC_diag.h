#pragma once

#include "dravo/src/JORNservice/HC_service.h"

// The diagnostic gateway's endpoint (IPC id 59): the vehicle coding; it sends nothing.
class CIPCdiag : public CIPCService {
public:
    static CIPCdiag* GetInstance();
    void receive_message(char* data, unsigned int length) override;

private:
    CIPCdiag() = default;
    static CIPCdiag* s_diagInstance;
};
