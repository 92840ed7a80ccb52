#include "dravo/src/JORNservice/HC_power.h"

#include "dravo/src/DravoLog.h"

#include <mutex>

CIPCPower* CIPCPower::s_powerInstance = nullptr;

CIPCPower* CIPCPower::GetInstance()
{
    static std::once_flag once;
    std::call_once(once, [] { s_powerInstance = new CIPCPower(); });
    return s_powerInstance;
}

void CIPCPower::receive_message(char* /*data*/, unsigned int length)
{
    HC_LOG(plumex::kTraceVerbose, "[Power] message of %u bytes is not handled\n", length);
}
