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

using tarq::storage::kErr;
using tarq::storage::kWarn;

} // namespace

std::string QlmStorage::tag(const char* operation)
{
    return tarq::storage::linePrefix("[DSTR]", operation);
}

QlmStorage::QlmStorage()
    : mSemaName(QlmConfig::mSEMAPHORE),
      mpSema(nullptr),
      mSemaFlag(O_CREAT | O_RDWR),
      mSemaMode(tarq::storage::kDeviceListSemaphoreMode),
      mSemaValue(1)
{
    vosk::VoskLogWrapper::instance(true)->registerContext(VOSK_DSTR, "DSTR", "vosk_storage");
    TARQ_LOG(VOSK_DSTR, DLT_LOG_DEBUG, "constructor");
    sem_t* sema = sem_open(mSemaName.c_str(), mSemaFlag, mSemaMode, mSemaValue);
    if (sema == SEM_FAILED) {
        TARQ_LOG(VOSK_DSTR, DLT_LOG_ERROR, kErr, "sem_open() failed! errno:", errno);
        return;
    }
    mpSema = sema;
    TARQ_LOG(VOSK_DSTR, DLT_LOG_DEBUG, "sem_open() successed ~");
    int errnum = 0;
    if (!tarq::storage::restrictSemaphoreAccess(mSemaName, errnum)) {
        TARQ_LOG(VOSK_DSTR, DLT_LOG_ERROR, kErr, "Restricting the semaphore's access failed! errno:", errnum);
    }
}

QlmStorage::~QlmStorage()
{
    TARQ_LOG(VOSK_DSTR, DLT_LOG_DEBUG, "destructor");
    if (mpSema != nullptr) {
        if (sem_close(mpSema) != 0) {
            TARQ_LOG(VOSK_DSTR, DLT_LOG_ERROR, kErr, "sem_close() failed! errno:", errno);
        }
        if (sem_unlink(mSemaName.c_str()) != 0) {
            TARQ_LOG(VOSK_DSTR, DLT_LOG_ERROR, kErr, "sem_unlink() failed! errno:", errno);
        }
        mpSema = nullptr;
    }
    vosk::VoskLogWrapper::instance(true)->unregisterContext(VOSK_DSTR);
}

bool QlmStorage::writeKnown(std::list<DEVICE>&, bool)
{
    TARQ_LOG(VOSK_DSTR, DLT_LOG_ERROR, kErr, "Default writeKnown() was called !");
    return false;
}

bool QlmStorage::writeDiscovered(std::list<DEVICE>&)
{
    TARQ_LOG(VOSK_DSTR, DLT_LOG_ERROR, kErr, "Default writeDiscovered() was called !");
    return false;
}

bool QlmStorage::readKnown(std::list<DEVICE>&)
{
    TARQ_LOG(VOSK_DSTR, DLT_LOG_ERROR, kErr, "Default readKnown() was called !");
    return false;
}

bool QlmStorage::deleteDiscovered()
{
    TARQ_LOG(VOSK_DSTR, DLT_LOG_ERROR, kErr, "Default deleteDiscovered() was called !");
    return false;
}

bool QlmStorage::deleteKnown()
{
    TARQ_LOG(VOSK_DSTR, DLT_LOG_INFO, "Default deleteKnown was called!");
    return true;
}

bool QlmStorage::getFileSizeKnown(int&)
{
    TARQ_LOG(VOSK_DSTR, DLT_LOG_ERROR, kErr, "Default getFileSizeKnown() was called !");
    return false;
}

bool QlmStorage::release(DEVICE_LIST_TYPE&)
{
    TARQ_LOG(VOSK_DSTR, DLT_LOG_ERROR, kErr, "Default release() was called !");
    return false;
}

bool QlmStorage::doRead(std::list<DEVICE>& _deviceList)
{
    TARQ_LOG(VOSK_DSTR, DLT_LOG_DEBUG);
    return readKnown(_deviceList);
}

bool QlmStorage::doWrite(DEVICE_LIST_TYPE& _listType, std::list<DEVICE>& _deviceList, bool _syncToFile)
{
    TARQ_LOG(VOSK_DSTR, DLT_LOG_DEBUG);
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
    TARQ_LOG(VOSK_DSTR, DLT_LOG_DEBUG);
    return release(_listType);
}

bool QlmStorage::doGetFileSize(int& _size)
{
    TARQ_LOG(VOSK_DSTR, DLT_LOG_DEBUG);
    return getFileSizeKnown(_size);
}

bool QlmStorage::doDelete(const DEVICE_LIST_TYPE& _listType)
{
    TARQ_LOG(VOSK_DSTR, DLT_LOG_DEBUG, "_listType :", _listType);
    switch (_listType) {
    case DLIST_KNOWN:
        return deleteKnown();
    case DLIST_DISCOVERED:
        return deleteDiscovered();
    default:
        TARQ_LOG(VOSK_DSTR, DLT_LOG_WARN, kWarn, "Unexpected DEVICE_LIST_TYPE!!");
        return false;
    }
}

bool QlmStorage::semaAcquire()
{
    TARQ_LOG(VOSK_DSTR, DLT_LOG_DEBUG);
    if (mpSema == nullptr) {
        TARQ_LOG(VOSK_DSTR, DLT_LOG_ERROR, kErr, "mpSema is invalid!");
        return false;
    }
    // Only the daemon holds storage objects, so a lock left by a dead client is recovered.
    const tarq::storage::SemaphoreWait wait = tarq::storage::waitDeviceListSemaphore(mpSema, true);
    tarq::storage::reportSemaphoreWait(wait, [](DltLogLevelType level, auto... values) {
        TARQ_LOG_AS(VOSK_DSTR, level, "semaAcquire", values...);
    });
    if (!wait.acquired) {
        return false;
    }
    TARQ_LOG(VOSK_DSTR, DLT_LOG_DEBUG, "Acquied success");
    return true;
}

void QlmStorage::semaRelease()
{
    TARQ_LOG(VOSK_DSTR, DLT_LOG_DEBUG);
    if (sem_post(mpSema) != 0) {
        TARQ_LOG(VOSK_DSTR, DLT_LOG_ERROR, kErr, "sem_post() failed! errno:", errno);
    } else {
        TARQ_LOG(VOSK_DSTR, DLT_LOG_DEBUG, "Released success");
    }
}
