#include "dravo/src/JORNservice/HC_xpm.h"

#include "dravo/src/DravoLog.h"

#include <mutex>

CIPCxpm* CIPCxpm::s_xpmInstance = nullptr;

CIPCxpm* CIPCxpm::GetInstance()
{
    static std::once_flag once;
    std::call_once(once, [] { s_xpmInstance = new CIPCxpm(); });
    return s_xpmInstance;
}

void CIPCxpm::receive_message(char* /*data*/, unsigned int length)
{
    HC_LOG(plumex::kTraceVerbose, "[XPM] message of %u bytes is not handled\n", length);
}
