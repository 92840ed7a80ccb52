#pragma once

#include <list>

#include "common/Device.h"

// What a device list needs of its storage back end: writing the whole list.
// The known list is given a database back end and the discovered list a
// shared-memory back end; the media list has none and lives in memory only.
class DeviceListStorage {
public:
    virtual ~DeviceListStorage() = default;

    // Writes every record of the list; answers whether the store succeeded.
    virtual bool doWrite(DEVICE_LIST_TYPE& type, std::list<DEVICE>& devices, bool sync) = 0;
};
