#include "dravo/src/JORNservice/HC_bt.h"

#include "dravo/src/DravoLog.h"

#include <mutex>

CIPCbt* CIPCbt::s_btInstance = nullptr;

CIPCbt* CIPCbt::GetInstance()
{
    static std::once_flag once;
    std::call_once(once, [] { s_btInstance = new CIPCbt(); });
    return s_btInstance;
}

void CIPCbt::receive_message(char* /*data*/, unsigned int length)
{
    HC_LOG(plumex::kTraceVerbose, "[BT] message of %u bytes is not handled\n", length);
}
