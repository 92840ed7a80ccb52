// Storage of the discovered list.
#include "tarq/storage/QlmStorageShm.h"

#include "tarq/runtime/config/QlmConfig.h"
#include "tarq/storage/DevShmMetaInfo.h"
#include "tarq/storage/StorageLog.h"

namespace {

DltContext VOSK_SSHM;

template <typename... Values>
void sshmLog(DltLogLevelType level, const char* operation, Values... values)
{
    tarq::storage::storageLog(VOSK_SSHM, "[SSHM]", level, operation, values...);
}

using tarq::storage::kErr;

} // namespace

QlmStorageShm::QlmStorageShm()
    : mShm(nullptr),
      mKnownDevInfo(),
      mDiscoveredDevInfo(describeObject(QlmConfig::mDISCOVERED_DEVICES_SHM, kDiscoveredRecordsNominalSize,
                                        DEV_SHM_DISCOVERED_RECORDS)),
      mDiscoveredDevMetaInfo(describeObject(QlmConfig::mDISCOVERED_DEVICES_META_SHM, sizeof(DevShmMetaInfo),
                                            DEV_SHM_DISCOVERED_META))
{
    vosk::VoskLogWrapper::instance(true)->registerContext(VOSK_SSHM, "SSHM", "vosk_storage_shm");
    sshmLog(DLT_LOG_DEBUG, __func__, "constructor");
    if (!composeDevShmInfoOnBoot_l()) {
        sshmLog(DLT_LOG_ERROR, __func__, kErr, "composeDevShmInfoOnBoot_l() failed!");
    }
}

QlmStorageShm::~QlmStorageShm()
{
    sshmLog(DLT_LOG_DEBUG, __func__, "destructor");
    mShm.reset();
    vosk::VoskLogWrapper::instance(true)->unregisterContext(VOSK_SSHM);
}

bool QlmStorageShm::composeDevShmInfoOnBoot_l()
{
    sshmLog(DLT_LOG_DEBUG, __func__);
    mShm = std::make_unique<QlmSharedMemory>(false);
    if (!mShm->shmComposeDeviceInfoOnBoot(mDiscoveredDevInfo, SHM_OPEN_RWCREATE)) {
        sshmLog(DLT_LOG_ERROR, __func__, kErr, "shmComposeDeviceInfoOnBoot(DISCOVERD, RWCREATE) failed!");
        return false;
    }
    sshmLog(DLT_LOG_DEBUG, __func__, "mDiscoveredDevInfo is successfully composed ~ ");
    if (!mShm->shmComposeDeviceInfoOnBoot(mDiscoveredDevMetaInfo, SHM_OPEN_RWCREATE)) {
        sshmLog(DLT_LOG_ERROR, __func__, kErr,
                "shmComposeDeviceInfoOnBoot(DISCOVERD META INFO, RWCREATE) failed!");
        return false;
    }
    sshmLog(DLT_LOG_DEBUG, __func__, "mDiscoveredDevInfo is successfully composed ~ ");
    return true;
}

bool QlmStorageShm::writeDiscovered(std::list<DEVICE>& _deviceList)
{
    sshmLog(DLT_LOG_DEBUG, __func__, "[S]");
    if (mDiscoveredDevInfo.address == nullptr || mDiscoveredDevMetaInfo.address == nullptr) {
        sshmLog(DLT_LOG_ERROR, __func__, kErr,
                "mDiscoveredDevInfo.address or  mDiscoveredDevMetaInfo.address is nullptr! Return !");
        return false;
    }
    sshmLog(DLT_LOG_DEBUG, __func__, "_deviceList.size():", static_cast<unsigned long>(_deviceList.size()));
    // The semaphore is taken inside: taking it here as well would wait on ourselves.
    const bool ok = mShm->shmWriteDiscoverd(mDiscoveredDevMetaInfo, mDiscoveredDevInfo, &_deviceList);
    if (!ok) {
        sshmLog(DLT_LOG_ERROR, __func__, kErr, "mShm->shmWriteDiscoverd() failed!");
    }
    sshmLog(DLT_LOG_DEBUG, __func__, "[E]", " written size: ", mDiscoveredDevInfo.written_size, ", ret:", ok);
    return ok;
}

bool QlmStorageShm::deleteDiscovered()
{
    sshmLog(DLT_LOG_DEBUG, __func__);
    if (!semaAcquire()) {
        sshmLog(DLT_LOG_ERROR, __func__, kErr, "semaAcquire() failed! Return!");
        return false;
    }
    bool ok = mShm->shmEraseData(mDiscoveredDevInfo);
    if (ok) {
        ok = mShm->shmResetMetaInfoCount(mDiscoveredDevMetaInfo);
    }
    semaRelease();
    return ok;
}

bool QlmStorageShm::release(DEVICE_LIST_TYPE& _listType)
{
    sshmLog(DLT_LOG_DEBUG, __func__, "_listType:", _listType);
    switch (_listType) {
    case DLIST_DISCOVERED:
        if (!mShm->shmClose(mDiscoveredDevInfo)) {
            return false;
        }
        return mShm->shmClose(mDiscoveredDevMetaInfo);
    case DLIST_KNOWN:
        return mShm->shmClose(mKnownDevInfo);
    default:
        sshmLog(DLT_LOG_ERROR, __func__, kErr, "Unexpected type.");
        return false;
    }
}

bool QlmStorageShm::writeKnown(std::list<DEVICE>&, bool _syncToFile)
{
    sshmLog(DLT_LOG_INFO, __func__, "[S] (_syncToFile:", _syncToFile, ")");
    sshmLog(DLT_LOG_ERROR, __func__, kErr, "mKnownDevInfo.address is nullptr! Return!");
    return false;
}

bool QlmStorageShm::readKnown(std::list<DEVICE>&)
{
    sshmLog(DLT_LOG_DEBUG, __func__);
    sshmLog(DLT_LOG_ERROR, __func__, kErr, "(mKnownDevInfo.address == nullptr) is true!");
    return false;
}

bool QlmStorageShm::getFileSizeKnown(int&)
{
    sshmLog(DLT_LOG_DEBUG, __func__);
    sshmLog(DLT_LOG_ERROR, __func__, kErr, "(mShm && (mKnownDevInfo.fd > 0)) is false. Return !");
    return false;
}

bool QlmStorageShm::deleteKnown()
{
    sshmLog(DLT_LOG_INFO, __func__);
    std::list<DEVICE> emptySlots(kKnownDevicesSlots, DEVICE {});
    if (!writeKnown(emptySlots, true)) {
        sshmLog(DLT_LOG_ERROR, __func__, kErr, "(mQlmStorage->doWrite() is false!");
        return false;
    }
    return true;
}
