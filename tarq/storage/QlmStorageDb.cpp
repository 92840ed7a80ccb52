// Storage of the known list: the SQLite device store.
#include "tarq/storage/QlmStorageDb.h"

#include <cerrno>
#include <sys/stat.h>

#include "tarq/runtime/config/QlmConfig.h"
#include "tarq/storage/StorageLog.h"

namespace {

DltContext VOSK_SDB;

template <typename... Values>
void sdbLog(DltLogLevelType level, const char* operation, Values... values)
{
    tarq::storage::storageLog(VOSK_SDB, "[SDB]", level, operation, values...);
}

} // namespace

QlmStorageDb::QlmStorageDb()
{
    vosk::VoskLogWrapper::instance(true)->registerContext(VOSK_SDB, "SDB", "vosk_storage_db");
    sdbLog(DLT_LOG_DEBUG, __func__, "constructor");
    mDeviceProvider = std::make_unique<tarq::QlmDeviceProvider>();
}

QlmStorageDb::~QlmStorageDb()
{
    sdbLog(DLT_LOG_INFO, __func__, "destructor");
    vosk::VoskLogWrapper::instance(true)->unregisterContext(VOSK_SDB);
    mDeviceProvider.reset();
}

bool QlmStorageDb::writeKnown(std::list<DEVICE>& _deviceList, bool _syncToFile)
{
    sdbLog(DLT_LOG_DEBUG, __func__, "_syncToFile:", _syncToFile);
    if (!_syncToFile) {
        // The database keeps its content until the next write that asks for it.
        return true;
    }
    return mDeviceProvider->setDeviceList(DLIST_KNOWN, _deviceList);
}

bool QlmStorageDb::readKnown(std::list<DEVICE>& _deviceList)
{
    sdbLog(DLT_LOG_DEBUG, __func__);
    _deviceList.clear();
    return mDeviceProvider->getDeviceList(DLIST_KNOWN, _deviceList);
}

bool QlmStorageDb::deleteKnown()
{
    sdbLog(DLT_LOG_INFO, __func__);
    return mDeviceProvider->resetProvider();
}

bool QlmStorageDb::getFileSizeKnown(int& _size)
{
    const std::string& pathName = QlmConfig::mDB_PATH;
    struct stat buffer {};
    if (stat(pathName.c_str(), &buffer) != 0) {
        sdbLog(DLT_LOG_ERROR, __func__, tarq::storage::kErr, "stat(", pathName, ") &buffer) != 0. errno:", errno);
        return false;
    }
    _size = static_cast<int>(buffer.st_size);
    sdbLog(DLT_LOG_DEBUG, __func__, "pathName:", pathName, " buffer.st_size:", static_cast<long>(buffer.st_size));
    return true;
}

bool QlmStorageDb::release(DEVICE_LIST_TYPE& _listType)
{
    sdbLog(DLT_LOG_INFO, __func__, "_listType:", _listType);
    return true;
}
