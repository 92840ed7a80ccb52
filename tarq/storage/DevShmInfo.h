#pragma once
// One process's view of one device-list object.

#include <cstdint>
#include <string>

// How an object of the device lists is opened: creating it (daemon), read-write, or read-only
// (client readers).
enum SHM_OPEN_MODE_TYPE : int32_t {
    SHM_OPEN_RWCREATE = 0,
    SHM_OPEN_RW = 1,
    SHM_OPEN_RD = 2
};

// Kind of object a descriptor names.
enum DEV_SHM_OBJECT_TYPE : int32_t {
    DEV_SHM_KNOWN_DEVICES_FILE = 0,
    DEV_SHM_DISCOVERED_RECORDS = 1,
    DEV_SHM_NONE = 2,
    DEV_SHM_REGULAR_FILE = 3,
    DEV_SHM_DISCOVERED_META = 4
};

// One process's view of one device-list object: its descriptor, its mapping and what was
// last written. The caller fills name, size and type before composing it and keeps the
// record for as long as the object is used.
struct DevShmInfo {
    int32_t fd = -1;
    uint64_t size = 0;            // nominal size, set by the caller
    int32_t written_size = -1;    // bytes of the last successful write, -1 for none
    int32_t resized_size = 0;     // current length of this process's mapping
    void* address = nullptr;      // start of the mapping
    bool existed = false;         // a create-exclusive open found the object already there
    std::string name;             // file path, or shared-memory name beginning with "/"
    int32_t type = DEV_SHM_NONE;
};

// A descriptor as its owner sets it up before composing: nothing open, mapped or written.
inline DevShmInfo describeObject(const std::string& name, uint64_t size, int32_t type)
{
    DevShmInfo info;
    info.size = size;
    info.name = name;
    info.type = type;
    return info;
}

inline bool isSharedMemoryObject(int32_t type)
{
    return type == DEV_SHM_DISCOVERED_RECORDS || type == DEV_SHM_DISCOVERED_META;
}

inline bool isRegularFileObject(int32_t type)
{
    return type == DEV_SHM_KNOWN_DEVICES_FILE || type == DEV_SHM_REGULAR_FILE;
}
