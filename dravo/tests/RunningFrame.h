#pragma once

#include "dravo/src/JORNservice/HC_service.h"
#include "dravo/src/JORNservice/HC_xpm.h"
#include "dravo/src/SomeIPservice/HC_someipclient.h"

namespace dravo::test {

// The service's endpoint runs once per test process; every fixture that needs it asks here. As
// at the service's start, the protocol version is in shared memory before the endpoint runs.
inline bool runServiceFrame()
{
    static const bool running = [] {
        // No vehicle services run beside the tests' frame: the SOME/IP search that the first
        // session starts ends at once, instead of pausing between its passes on a thread that
        // would outlive the program's end. Its own cases turn it on again.
        HCSomeIPClient::GetInstance()->setStopFinding(true);
        CIPCxpm::GetInstance();
        return CIPCframe::GetInstance()->run();
    }();
    return running;
}

} // namespace dravo::test
