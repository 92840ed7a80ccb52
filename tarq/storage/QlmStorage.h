#pragma once
// The storage of one device list.

#include <list>
#include <string>

#include "common/Device.h"

// A list talks only to the five dispatchers, which route by list type to the back end's
// operations; the base bodies refuse.
class QlmStorage {
public:
    // "[DSTR][operation] ": the start of the lines of a list's storage (TARQ_LOG).
    static std::string tag(const char* operation);

    QlmStorage();
    virtual ~QlmStorage();

    QlmStorage(const QlmStorage&) = delete;
    QlmStorage& operator=(const QlmStorage&) = delete;

    virtual bool writeKnown(std::list<DEVICE>& _deviceList, bool _syncToFile);
    virtual bool writeDiscovered(std::list<DEVICE>& _deviceList);
    virtual bool readKnown(std::list<DEVICE>& _deviceList);
    virtual bool deleteDiscovered();
    virtual bool deleteKnown();
    virtual bool getFileSizeKnown(int& _size);
    virtual bool release(DEVICE_LIST_TYPE& _listType);

    bool doRead(std::list<DEVICE>& _deviceList);
    bool doWrite(DEVICE_LIST_TYPE& _listType, std::list<DEVICE>& _deviceList, bool _syncToFile);
    bool doRelease(DEVICE_LIST_TYPE& _listType);
    bool doGetFileSize(int& _size);
    bool doDelete(const DEVICE_LIST_TYPE& _listType);
};
