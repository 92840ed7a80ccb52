#include "dravo/src/JORNservice/HC_diag.h"

#include "dravo/src/DravoLog.h"

#include <mutex>

CIPCdiag* CIPCdiag::s_diagInstance = nullptr;

CIPCdiag* CIPCdiag::GetInstance()
{
    static std::once_flag once;
    std::call_once(once, [] { s_diagInstance = new CIPCdiag(); });
    return s_diagInstance;
}

void CIPCdiag::receive_message(char* /*data*/, unsigned int length)
{
    HC_LOG(plumex::kTraceVerbose, "[DIAG] message of %u bytes is not handled\n", length);
}
