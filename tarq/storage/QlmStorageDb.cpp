// Storage of the known list: the SQLite device store.
#include "tarq/storage/QlmStorageDb.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tarq/runtime/config/QlmConfig.h"
#include "tarq/storage/StorageLog.h"

namespace {

DltContext VOSK_SDB;

// Present while the database holds every known list the daemon announced. A write the store
// refused removes it (a removal needs no free space) and the next write it takes puts it back,
// so a start that misses it knows that the last run ended with changes it could not store.
std::string allStoredMarkerPath()
{
    return QlmConfig::mDB_PATH + ".stored";
}

void markAllStored(bool stored)
{
    const std::string path = allStoredMarkerPath();
    if (!stored) {
        ::unlink(path.c_str());
        return;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0640);
    if (fd >= 0) {
        ::close(fd);
    }
}

bool isMarkedAllStored()
{
    struct stat status {};
    return ::stat(allStoredMarkerPath().c_str(), &status) == 0;
}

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
    const bool written = mDeviceProvider->setDeviceList(DLIST_KNOWN, _deviceList);
    if (written != isMarkedAllStored()) {
        markAllStored(written);
    }
    return written;
}

bool QlmStorageDb::readKnown(std::list<DEVICE>& _deviceList)
{
    TARQ_LOG(VOSK_SDB, DLT_LOG_DEBUG);
    _deviceList.clear();
    const bool read = mDeviceProvider->getDeviceList(DLIST_KNOWN, _deviceList);
    if (read && !mLastRunChecked) {
        mLastRunChecked = true;
        if (!isMarkedAllStored() && !_deviceList.empty()) {
            TARQ_LOG(VOSK_SDB, DLT_LOG_WARN, tarq::storage::kWarn,
                     "The last run ended with changes of the known list that the store refused; they are lost. "
                     "The list is the one it last stored: ", static_cast<unsigned long>(_deviceList.size()), " devices.");
        }
        // What is read now is what this run announces: all of it is stored.
        markAllStored(true);
    }
    return read;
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
