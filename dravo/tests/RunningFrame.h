#pragma once

#include "dravo/src/JORNservice/HC_service.h"
#include "dravo/src/JORNservice/HC_xpm.h"

namespace dravo::test {

// The service's endpoint runs once per test process; every fixture that needs it asks here. As
// at the service's start, the protocol version is in shared memory before the endpoint runs.
inline bool runServiceFrame()
{
    static const bool running = [] {
        CIPCxpm::GetInstance();
        return CIPCframe::GetInstance()->run();
    }();
    return running;
}

} // namespace dravo::test
