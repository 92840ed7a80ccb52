// The storage of one device list.
#include "tarq/storage/QlmStorage.h"

#include <cerrno>
#include <fcntl.h>

#include "tarq/runtime/config/QlmConfig.h"
#include "tarq/storage/DeviceListAccess.h"
#include "tarq/storage/DeviceListSemaphore.h"
#include "tarq/storage/StorageLog.h"

namespace {

DltContext VOSK_DSTR;

template <typename... Values>
void dstrLog(DltLogLevelType level, const char* operation, Values... values)
{
    tarq::storage::storageLog(VOSK_DSTR, "[DSTR]", level, operation, values...);
}

using tarq::storage::kErr;
using tarq::storage::kWarn;

} // namespace

QlmStorage::QlmStorage()
    : mSemaName(QlmConfig::mSEMAPHORE),
      mpSema(nullptr),
      mSemaFlag(O_CREAT | O_RDWR),
      mSemaMode(tarq::storage::kDeviceListSemaphoreMode),
      mSemaValue(1)
{
    vosk::VoskLogWrapper::instance(true)->registerContext(VOSK_DSTR, "DSTR", "vosk_storage");
    dstrLog(DLT_LOG_DEBUG, __func__, "constructor");
    sem_t* sema = sem_open(mSemaName.c_str(), mSemaFlag, mSemaMode, mSemaValue);
    if (sema == SEM_FAILED) {
        dstrLog(DLT_LOG_ERROR, __func__, kErr, "sem_open() failed! errno:", errno);
        return;
    }
    mpSema = sema;
    dstrLog(DLT_LOG_DEBUG, __func__, "sem_open() successed ~");
    int errnum = 0;
    if (!tarq::storage::restrictSemaphoreAccess(mSemaName, errnum)) {
        dstrLog(DLT_LOG_ERROR, __func__, kErr, "Restricting the semaphore's access failed! errno:", errnum);
    }
}

QlmStorage::~QlmStorage()
{
    dstrLog(DLT_LOG_DEBUG, __func__, "destructor");
    if (mpSema != nullptr) {
        if (sem_close(mpSema) != 0) {
            dstrLog(DLT_LOG_ERROR, __func__, kErr, "sem_close() failed! errno:", errno);
        }
        if (sem_unlink(mSemaName.c_str()) != 0) {
            dstrLog(DLT_LOG_ERROR, __func__, kErr, "sem_unlink() failed! errno:", errno);
        }
        mpSema = nullptr;
    }
    vosk::VoskLogWrapper::instance(true)->unregisterContext(VOSK_DSTR);
}

bool QlmStorage::writeKnown(std::list<DEVICE>&, bool)
{
    dstrLog(DLT_LOG_ERROR, __func__, kErr, "Default writeKnown() was called !");
    return false;
}

bool QlmStorage::writeDiscovered(std::list<DEVICE>&)
{
    dstrLog(DLT_LOG_ERROR, __func__, kErr, "Default writeDiscovered() was called !");
    return false;
}

bool QlmStorage::readKnown(std::list<DEVICE>&)
{
    dstrLog(DLT_LOG_ERROR, __func__, kErr, "Default readKnown() was called !");
    return false;
}

bool QlmStorage::deleteDiscovered()
{
    dstrLog(DLT_LOG_ERROR, __func__, kErr, "Default deleteDiscovered() was called !");
    return false;
}

bool QlmStorage::deleteKnown()
{
    dstrLog(DLT_LOG_INFO, __func__, "Default deleteKnown was called!");
    return true;
}

bool QlmStorage::getFileSizeKnown(int&)
{
    dstrLog(DLT_LOG_ERROR, __func__, kErr, "Default getFileSizeKnown() was called !");
    return false;
}

bool QlmStorage::release(DEVICE_LIST_TYPE&)
{
    dstrLog(DLT_LOG_ERROR, __func__, kErr, "Default release() was called !");
    return false;
}

bool QlmStorage::doRead(std::list<DEVICE>& _deviceList)
{
    dstrLog(DLT_LOG_DEBUG, __func__);
    return readKnown(_deviceList);
}

bool QlmStorage::doWrite(DEVICE_LIST_TYPE& _listType, std::list<DEVICE>& _deviceList, bool _syncToFile)
{
    dstrLog(DLT_LOG_DEBUG, __func__);
    switch (_listType) {
    case DLIST_KNOWN:
        return writeKnown(_deviceList, _syncToFile);
    case DLIST_DISCOVERED:
        return writeDiscovered(_deviceList);
    default:
        return true;
    }
}

bool QlmStorage::doRelease(DEVICE_LIST_TYPE& _listType)
{
    dstrLog(DLT_LOG_DEBUG, __func__);
    return release(_listType);
}

bool QlmStorage::doGetFileSize(int& _size)
{
    dstrLog(DLT_LOG_DEBUG, __func__);
    return getFileSizeKnown(_size);
}

bool QlmStorage::doDelete(const DEVICE_LIST_TYPE& _listType)
{
    dstrLog(DLT_LOG_DEBUG, __func__, "_listType :", _listType);
    switch (_listType) {
    case DLIST_KNOWN:
        return deleteKnown();
    case DLIST_DISCOVERED:
        return deleteDiscovered();
    default:
        dstrLog(DLT_LOG_WARN, __func__, kWarn, "Unexpected DEVICE_LIST_TYPE!!");
        return false;
    }
}

bool QlmStorage::semaAcquire()
{
    dstrLog(DLT_LOG_DEBUG, __func__);
    if (mpSema == nullptr) {
        dstrLog(DLT_LOG_ERROR, __func__, kErr, "mpSema is invalid!");
        return false;
    }
    // Only the daemon holds storage objects, so a lock left by a dead client is recovered.
    const tarq::storage::SemaphoreWait wait = tarq::storage::waitDeviceListSemaphore(mpSema, true);
    tarq::storage::reportSemaphoreWait(
        wait, [](DltLogLevelType level, auto... values) { dstrLog(level, "semaAcquire", values...); });
    if (!wait.acquired) {
        return false;
    }
    dstrLog(DLT_LOG_DEBUG, __func__, "Acquied success");
    return true;
}

void QlmStorage::semaRelease()
{
    dstrLog(DLT_LOG_DEBUG, __func__);
    if (sem_post(mpSema) != 0) {
        dstrLog(DLT_LOG_ERROR, __func__, kErr, "sem_post() failed! errno:", errno);
    } else {
        dstrLog(DLT_LOG_DEBUG, __func__, "Released success");
    }
}
