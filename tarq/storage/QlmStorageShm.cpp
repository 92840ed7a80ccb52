// Storage of the discovered list.
#include "tarq/storage/QlmStorageShm.h"

#include "tarq/runtime/config/QlmConfig.h"
#include "tarq/storage/DevShmMetaInfo.h"
#include "tarq/storage/StorageLog.h"

namespace {

DltContext VOSK_SSHM;

using tarq::storage::kErr;

} // namespace

std::string QlmStorageShm::tag(const char* operation)
{
    return tarq::storage::linePrefix("[SSHM]", operation);
}

QlmStorageShm::QlmStorageShm()
    : mShm(nullptr),
      mKnownDevInfo(),
      mDiscoveredDevInfo(describeObject(QlmConfig::mDISCOVERED_DEVICES_SHM, kDiscoveredRecordsCapacity,
                                        DEV_SHM_DISCOVERED_RECORDS)),
      mDiscoveredDevMetaInfo(describeObject(QlmConfig::mDISCOVERED_DEVICES_META_SHM, sizeof(DevShmMetaInfo),
                                            DEV_SHM_DISCOVERED_META))
{
    vosk::VoskLogWrapper::instance(true)->registerContext(VOSK_SSHM, "SSHM", "vosk_storage_shm");
    TARQ_LOG(VOSK_SSHM, DLT_LOG_DEBUG, "constructor");
    if (!composeDevShmInfoOnBoot_l()) {
        TARQ_LOG(VOSK_SSHM, DLT_LOG_ERROR, kErr, "composeDevShmInfoOnBoot_l() failed!");
    }
}

QlmStorageShm::~QlmStorageShm()
{
    TARQ_LOG(VOSK_SSHM, DLT_LOG_DEBUG, "destructor");
    mShm.reset();
    vosk::VoskLogWrapper::instance(true)->unregisterContext(VOSK_SSHM);
}

bool QlmStorageShm::composeDevShmInfoOnBoot_l()
{
    TARQ_LOG(VOSK_SSHM, DLT_LOG_DEBUG);
    mShm = std::make_unique<QlmSharedMemory>(false);
    if (!mShm->shmComposeDeviceInfoOnBoot(mDiscoveredDevInfo, SHM_OPEN_RWCREATE)) {
        TARQ_LOG(VOSK_SSHM, DLT_LOG_ERROR, kErr, "shmComposeDeviceInfoOnBoot(DISCOVERD, RWCREATE) failed!");
        return false;
    }
    TARQ_LOG(VOSK_SSHM, DLT_LOG_DEBUG, "mDiscoveredDevInfo is successfully composed ~ ");
    if (!mShm->shmComposeDeviceInfoOnBoot(mDiscoveredDevMetaInfo, SHM_OPEN_RWCREATE)) {
        TARQ_LOG(VOSK_SSHM, DLT_LOG_ERROR, kErr, "shmComposeDeviceInfoOnBoot(DISCOVERD META INFO, RWCREATE) failed!");
        return false;
    }
    TARQ_LOG(VOSK_SSHM, DLT_LOG_DEBUG, "mDiscoveredDevInfo is successfully composed ~ ");
    return true;
}

bool QlmStorageShm::writeDiscovered(std::list<DEVICE>& _deviceList)
{
    TARQ_LOG(VOSK_SSHM, DLT_LOG_DEBUG, "[S]");
    if (mDiscoveredDevInfo.address == nullptr || mDiscoveredDevMetaInfo.address == nullptr) {
        TARQ_LOG(VOSK_SSHM, DLT_LOG_ERROR, kErr,
                 "mDiscoveredDevInfo.address or  mDiscoveredDevMetaInfo.address is nullptr! Return !");
        return false;
    }
    TARQ_LOG(VOSK_SSHM, DLT_LOG_DEBUG, "_deviceList.size():", static_cast<unsigned long>(_deviceList.size()));
    const bool ok = mShm->shmWriteDiscoverd(mDiscoveredDevMetaInfo, mDiscoveredDevInfo, &_deviceList);
    if (!ok) {
        TARQ_LOG(VOSK_SSHM, DLT_LOG_ERROR, kErr, "mShm->shmWriteDiscoverd() failed!");
    }
    TARQ_LOG(VOSK_SSHM, DLT_LOG_DEBUG, "[E]", " written size: ", mDiscoveredDevInfo.written_size, ", ret:", ok);
    return ok;
}

bool QlmStorageShm::deleteDiscovered()
{
    TARQ_LOG(VOSK_SSHM, DLT_LOG_DEBUG);
    return mShm->shmResetDiscoverd(mDiscoveredDevMetaInfo, mDiscoveredDevInfo);
}

bool QlmStorageShm::release(DEVICE_LIST_TYPE& _listType)
{
    TARQ_LOG(VOSK_SSHM, DLT_LOG_DEBUG, "_listType:", _listType);
    switch (_listType) {
    case DLIST_DISCOVERED:
        if (!mShm->shmClose(mDiscoveredDevInfo)) {
            return false;
        }
        return mShm->shmClose(mDiscoveredDevMetaInfo);
    case DLIST_KNOWN:
        return mShm->shmClose(mKnownDevInfo);
    default:
        TARQ_LOG(VOSK_SSHM, DLT_LOG_ERROR, kErr, "Unexpected type.");
        return false;
    }
}

bool QlmStorageShm::writeKnown(std::list<DEVICE>&, bool _syncToFile)
{
    TARQ_LOG(VOSK_SSHM, DLT_LOG_INFO, "[S] (_syncToFile:", _syncToFile, ")");
    TARQ_LOG(VOSK_SSHM, DLT_LOG_ERROR, kErr, "mKnownDevInfo.address is nullptr! Return!");
    return false;
}

bool QlmStorageShm::readKnown(std::list<DEVICE>&)
{
    TARQ_LOG(VOSK_SSHM, DLT_LOG_DEBUG);
    TARQ_LOG(VOSK_SSHM, DLT_LOG_ERROR, kErr, "(mKnownDevInfo.address == nullptr) is true!");
    return false;
}

bool QlmStorageShm::getFileSizeKnown(int&)
{
    TARQ_LOG(VOSK_SSHM, DLT_LOG_DEBUG);
    TARQ_LOG(VOSK_SSHM, DLT_LOG_ERROR, kErr, "(mShm && (mKnownDevInfo.fd > 0)) is false. Return !");
    return false;
}

bool QlmStorageShm::deleteKnown()
{
    TARQ_LOG(VOSK_SSHM, DLT_LOG_INFO);
    std::list<DEVICE> emptySlots(kKnownDevicesSlots, DEVICE {});
    if (!writeKnown(emptySlots, true)) {
        TARQ_LOG(VOSK_SSHM, DLT_LOG_ERROR, kErr, "(mQlmStorage->doWrite() is false!");
        return false;
    }
    return true;
}
