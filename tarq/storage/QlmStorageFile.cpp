// The file side of QlmStorage.
#include "tarq/storage/QlmStorageFile.h"

#include "tarq/storage/StorageLog.h"

namespace {

DltContext VOSK_SFILE;

} // namespace

std::string QlmStorageFile::tag(const char* operation)
{
    return tarq::storage::linePrefix("[SFILE]", operation);
}

QlmStorageFile::QlmStorageFile()
{
    vosk::VoskLogWrapper::instance(true)->registerContext(VOSK_SFILE, "SFIL", "vosk_storage_shm");
    TARQ_LOG(VOSK_SFILE, DLT_LOG_INFO, "constructor");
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
