// The storage of one device list.
#include "tarq/storage/QlmStorage.h"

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
{
    vosk::VoskLogWrapper::instance(true)->registerContext(VOSK_DSTR, "DSTR", "vosk_storage");
    TARQ_LOG(VOSK_DSTR, DLT_LOG_DEBUG, "constructor");
}

QlmStorage::~QlmStorage()
{
    TARQ_LOG(VOSK_DSTR, DLT_LOG_DEBUG, "destructor");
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
