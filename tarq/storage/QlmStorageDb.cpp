// Storage of the known list: the SQLite device store.
#include "tarq/storage/QlmStorageDb.h"

#include <cerrno>
#include <sys/stat.h>

#include "tarq/runtime/config/QlmConfig.h"
#include "tarq/storage/StorageLog.h"

namespace {

DltContext VOSK_SDB;

} // namespace

std::string QlmStorageDb::tag(const char* operation)
{
    return tarq::storage::linePrefix("[SDB]", operation);
}

QlmStorageDb::QlmStorageDb()
{
    vosk::VoskLogWrapper::instance(true)->registerContext(VOSK_SDB, "SDB", "vosk_storage_db");
    TARQ_LOG(VOSK_SDB, DLT_LOG_DEBUG, "constructor");
    mDeviceProvider = std::make_unique<tarq::QlmDeviceProvider>();
}

QlmStorageDb::~QlmStorageDb()
{
    TARQ_LOG(VOSK_SDB, DLT_LOG_INFO, "destructor");
    vosk::VoskLogWrapper::instance(true)->unregisterContext(VOSK_SDB);
    mDeviceProvider.reset();
}

bool QlmStorageDb::writeKnown(std::list<DEVICE>& _deviceList, bool _syncToFile)
{
    TARQ_LOG(VOSK_SDB, DLT_LOG_DEBUG, "_syncToFile:", _syncToFile);
    if (!_syncToFile) {
        // The database keeps its content until the next write that asks for it.
        return true;
    }
    return mDeviceProvider->setDeviceList(DLIST_KNOWN, _deviceList);
}

bool QlmStorageDb::readKnown(std::list<DEVICE>& _deviceList)
{
    TARQ_LOG(VOSK_SDB, DLT_LOG_DEBUG);
    _deviceList.clear();
    return mDeviceProvider->getDeviceList(DLIST_KNOWN, _deviceList);
}

bool QlmStorageDb::deleteKnown()
{
    TARQ_LOG(VOSK_SDB, DLT_LOG_DEBUG);
    return mDeviceProvider->resetProvider();
}

bool QlmStorageDb::getFileSizeKnown(int& _size)
{
    const std::string& pathName = QlmConfig::mDB_PATH;
    struct stat buffer {};
    if (stat(pathName.c_str(), &buffer) != 0) {
        TARQ_LOG(VOSK_SDB, DLT_LOG_ERROR, tarq::storage::kErr, "stat(", pathName, ") &buffer) != 0. errno:", errno);
        return false;
    }
    _size = static_cast<int>(buffer.st_size);
    TARQ_LOG(VOSK_SDB, DLT_LOG_DEBUG, "pathName:", pathName, " buffer.st_size:", static_cast<long>(buffer.st_size));
    return true;
}

bool QlmStorageDb::release(DEVICE_LIST_TYPE& _listType)
{
    TARQ_LOG(VOSK_SDB, DLT_LOG_INFO, "_listType:", _listType);
    return true;
}
