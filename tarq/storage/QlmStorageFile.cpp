// The file side of QlmStorage.
#include "tarq/storage/QlmStorageFile.h"

#include "tarq/storage/StorageLog.h"

namespace {

DltContext VOSK_SFILE;

} // namespace

QlmStorageFile::QlmStorageFile()
{
    vosk::VoskLogWrapper::instance(true)->registerContext(VOSK_SFILE, "SFIL", "vosk_storage_shm");
    tarq::storage::storageLog(VOSK_SFILE, "[SFILE]", DLT_LOG_INFO, __func__, "constructor");
}

QlmStorageFile::~QlmStorageFile()
{
    vosk::VoskLogWrapper::instance(true)->unregisterContext(VOSK_SFILE);
}

bool QlmStorageFile::writeKnown(std::list<DEVICE>&, bool)
{
    return true;
}

bool QlmStorageFile::readKnown(std::list<DEVICE>&)
{
    return true;
}

bool QlmStorageFile::getFileSizeKnown(int&)
{
    return true;
}

bool QlmStorageFile::release(DEVICE_LIST_TYPE&)
{
    return true;
}
