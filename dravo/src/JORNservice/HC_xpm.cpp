// The engineering menu's endpoint of the HiCar service.
#include "dravo/src/JORNservice/HC_xpm.h"

#include "dravo/src/DravoLog.h"
#include "dravo/src/JORNservice/HC_shm.h"

#include <cstring>

namespace {

// The HiCar protocol version that the service speaks, until the engine's SDK names its own.
constexpr char kProtocolVersion[] = "1.0.0.302";

} // namespace

CIPCxpm* CIPCxpm::s_xpmInstance = nullptr;

CIPCxpm* CIPCxpm::GetInstance()
{
    static std::once_flag once;
    std::call_once(once, [] { s_xpmInstance = new CIPCxpm(); });
    return s_xpmInstance;
}

CIPCxpm::CIPCxpm()
{
    CShardMemory::GetInstance();
    writeHiCarProtocolVer(kProtocolVersion);
}

void CIPCxpm::receive_message(char* data, unsigned int length)
{
    int32_t word = 0;
    if (!readMessageId("[XPM]", data, length, word)) {
        return;
    }
    // The notice's text ends at its terminator or at the packet's end.
    const std::string name(data, strnlen(data, length));
    HC_LOG(plumex::kTraceInfo, "[XPM]===receive_message=== %d\n", word);
    HC_LOG(plumex::kTraceInfo, "[HC]event_handler PID_XPM str:%s\n", name.c_str());
    if (name == shm::get_table_index(ssmID::e_SSM_HICAR_VERSION)->name) {
        CShardMemory::GetInstance()->update_lsm_data();
    }
}

void CIPCxpm::writeHiCarProtocolVer(const std::string& version)
{
    HC_LOG(plumex::kTraceInfo, "[HC]ver:%s\n", version.c_str());
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!version.empty()) {
            mVersion = version;
        }
    }
    CShardMemory::GetInstance()->write_shm(version);
}
