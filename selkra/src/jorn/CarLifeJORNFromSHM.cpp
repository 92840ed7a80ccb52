// Writes the CarLife protocol version block at start-up when nobody has written it.

#include "selkra/src/jorn/CarLifeJORNFromSHM.h"

#include "selkra/src/utils/Log.h"

#include <cstring>

namespace {
constexpr const char* kShmLog = "selkra/src/jorn/CarLifeJORNFromSHM";
constexpr ssmID::e_SsmID kVersionBlock = ssmID::e_SSM_CARLIFE_VERSION;

#define SHM_LOG(level, ...) CARLIFE_LOG(kShmLog, level, __VA_ARGS__)
} // namespace

void CarLifeJORNFromSHM::checkVersion()
{
    if (readSharedMemory() == ssm::kNeverWritten) {
        resetLSMData();
        readSharedMemory();
    }
}

int CarLifeJORNFromSHM::readSharedMemory()
{
    // One byte more than the block, so that the version is always a terminated text.
    char area[kAreaBytes + 1] = {};
    const int result = mSsm.read_ssm(kVersionBlock, area);
    if (result == ssm::kNeverWritten) {
        // A first start: the block is written now (checkVersion), which is no fault.
        SHM_LOG(plumex::kTraceInfo, "[CARLIFE] no carlife protocol version written yet");
    } else if (result < 0) {
        SHM_LOG(plumex::kTraceError, "[CARLIFE] shm read error :%d\n", result);
    } else {
        SHM_LOG(plumex::kTraceInfo, "[CARLIFE] carlife protocol version: %s", area);
    }
    return result;
}

void CarLifeJORNFromSHM::resetLSMData()
{
    char area[kAreaBytes] = {};
    memcpy(area, kProtocolVersion, strlen(kProtocolVersion));
    SHM_LOG(plumex::kTraceInfo, "[CARLIFE] initialize the lsm data");
    writeSharedMemory(area, static_cast<unsigned int>(strlen(kProtocolVersion)));
}

int CarLifeJORNFromSHM::writeSharedMemory(const char* data, unsigned int length)
{
    const int result = mSsm.write_ssm(kVersionBlock, data, length);
    if (result < 0) {
        SHM_LOG(plumex::kTraceError, "[CARLIFE] shm write error :%d\n", result);
        return result;
    }
    SHM_LOG(plumex::kTraceInfo, "[CARLIFE] write data");
    return syncData();
}

int CarLifeJORNFromSHM::syncData()
{
    const int result = mSsm.sync_data(kVersionBlock);
    if (result < 0) {
        SHM_LOG(plumex::kTraceError, "[CARLIFE] shm sync data error :%d\n", result);
    } else {
        SHM_LOG(plumex::kTraceInfo, "[CARLIFE] shm sync data :%d\n", result);
    }
    return result;
}

#undef SHM_LOG
