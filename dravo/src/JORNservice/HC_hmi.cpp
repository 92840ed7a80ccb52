#include "dravo/src/JORNservice/HC_hmi.h"

#include "dravo/src/DravoLog.h"

#include <mutex>

CIPChmi* CIPChmi::s_hmiInstance = nullptr;

CIPChmi* CIPChmi::GetInstance()
{
    static std::once_flag once;
    std::call_once(once, [] { s_hmiInstance = new CIPChmi(); });
    return s_hmiInstance;
}

void CIPChmi::receive_message(char* /*data*/, unsigned int length)
{
    HC_LOG(plumex::kTraceVerbose, "[HMI] message of %u bytes is not handled\n", length);
}
