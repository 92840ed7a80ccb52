// The HiCar service's shared-memory entry, the HiCar protocol version.
#include "dravo/src/JORNservice/HC_shm.h"

#include "common/IpcPeerId.h"
#include "dravo/src/DravoLog.h"

#include <vector>

namespace {

// Keeps one shared-memory block holding the version text: a write fills the whole block and then
// synchronises it, and a change notice leads to a re-read and another synchronisation. Each
// library call that reads, writes, registers or synchronises runs under mMutex, which is not
// recursive, so methods call each other only after releasing it.
constexpr ssmID::e_SsmID kVersionBlock = ssmID::e_SSM_HICAR_VERSION;

unsigned int blockSize()
{
    return shm::get_table_index(kVersionBlock)->size;
}

} // namespace

CShardMemory* CShardMemory::s_shmInstance = nullptr;

CShardMemory* CShardMemory::GetInstance()
{
    static std::once_flag once;
    std::call_once(once, [] { s_shmInstance = new CShardMemory(); });
    return s_shmInstance;
}

CShardMemory::CShardMemory()
{
    // Registered before the first read, so a change made in between still raises a notice.
    notify_shm();
    // The spare zero byte ends the text even when it fills the block completely.
    std::vector<char> buffer(blockSize() + 1, 0);
    read_shm(buffer.data());
}

int CShardMemory::notify_shm()
{
    std::lock_guard<std::mutex> lock(mMutex);
    const int result = mSsm.set_notify(kVersionBlock, IPC_PEER_HICAR);
    HC_LOG(plumex::kTraceInfo, "[HC][shm] set_notify :%d\n", result);
    return result;
}

int CShardMemory::read_shm(char* buffer)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const int result = mSsm.read_ssm(kVersionBlock, buffer);
    // The precision stops the log at the block's size, as the caller's buffer may have no
    // terminator.
    HC_LOG(plumex::kTraceInfo, "[HC][shm] read_ssm :%d, data:%.*s\n", result, static_cast<int>(blockSize()),
           result < 0 ? "" : buffer);
    return result;
}

int CShardMemory::write_shm(const std::string& text)
{
    if (text.empty()) {
        // The engine has no SDK version outside a connection; the block keeps the one it has.
        return 0;
    }
    int result = 0;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // The whole block is written, so nothing of a longer earlier text stays behind it.
        mText = text.substr(0, blockSize());
        std::vector<char> block(blockSize(), 0);
        mText.copy(block.data(), block.size());
        result = mSsm.write_ssm(kVersionBlock, block.data(), static_cast<unsigned int>(block.size()));
        HC_LOG(plumex::kTraceInfo, "[HC][shm] write_ssm :%d\n", result);
    }
    if (result >= 0) {
        // Only after a successful write, and outside the block above because sync_data locks
        // mMutex itself.
        sync_data();
    }
    return result;
}

int CShardMemory::sync_data()
{
    std::lock_guard<std::mutex> lock(mMutex);
    const int result = mSsm.sync_data(kVersionBlock);
    HC_LOG(plumex::kTraceInfo, "[HC][shm] shm sync data :%d\n", result);
    return result;
}

int CShardMemory::update_lsm_data()
{
    std::vector<char> buffer(blockSize() + 1, 0);
    if (read_shm(buffer.data()) < 0) {
        return -1;
    }
    HC_LOG(plumex::kTraceInfo, "[HC][shm] update_lsm_data:%s  \n", buffer.data());
    sync_data();
    return 0;
}
