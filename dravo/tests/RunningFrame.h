#pragma once

#include "dravo/src/JORNservice/HC_service.h"

namespace dravo::test {

// The service's endpoint runs once per test process; every fixture that needs it asks here.
inline bool runServiceFrame()
{
    static const bool running = CIPCframe::GetInstance()->run();
    return running;
}

} // namespace dravo::test
