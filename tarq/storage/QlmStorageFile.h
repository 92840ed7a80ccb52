#pragma once
// A stand-alone storage with the known-list operation names that keeps nothing.

#include <list>
#include <string>

#include "common/Device.h"

// A stand-alone storage with the known-list operation names that keeps nothing and accepts
// every call. No list creates it.
class QlmStorageFile {
public:
    // "[SFILE][operation] ": the start of the lines of the file storage (TARQ_LOG).
    static std::string tag(const char* operation);

    QlmStorageFile();
    virtual ~QlmStorageFile();

    QlmStorageFile(const QlmStorageFile&) = delete;
    QlmStorageFile& operator=(const QlmStorageFile&) = delete;

    virtual bool writeKnown(std::list<DEVICE>& _deviceList, bool _syncToFile);
    virtual bool readKnown(std::list<DEVICE>& _deviceList);
    virtual bool getFileSizeKnown(int& _size);
    virtual bool release(DEVICE_LIST_TYPE& _listType);
};
