#pragma once
// One process's handle on the device-list objects.

#include <list>
#include <semaphore.h>
#include <string>

#include "common/Device.h"
#include "tarq/storage/DevShmInfo.h"
#include "tarq/storage/DevShmMetaInfo.h"

// One process's handle on the device-list objects: the known-devices file and the
// discovered-device shared memory with its meta block. It opens, sizes, maps, resizes,
// copies, flushes and closes them, alone or under the device-list semaphore.
//
// The daemon builds writer instances, which create the objects and the semaphore and remove
// their names when they go. Client readers build read-only instances, which only open what
// the daemon made and never create, change or remove anything.
class QlmSharedMemory {
public:
    // "[DSHM][operation] ": the start of the lines of the shared memory (TARQ_LOG).
    static std::string tag(const char* operation);

    explicit QlmSharedMemory(bool readOnly);
    virtual ~QlmSharedMemory();

    QlmSharedMemory(const QlmSharedMemory&) = delete;
    QlmSharedMemory& operator=(const QlmSharedMemory&) = delete;

    // Object operations.
    bool shmComposeDeviceInfoOnBoot(DevShmInfo& _info, SHM_OPEN_MODE_TYPE _mode);
    int open_l(DevShmInfo& _info, SHM_OPEN_MODE_TYPE _mode);
    int sys_open_l(DevShmInfo& _info, int _flag, unsigned int _mode, int& errnum);
    void* getMappedAddress_l(int _fd, unsigned long _len, SHM_OPEN_MODE_TYPE _mode);
    bool shmGetSize(DevShmInfo& _info, unsigned long& size);
    bool isInvalidFileDescriptor(DevShmInfo& _info);
    bool shmRemap(DevShmInfo& _info, unsigned long _new_size);
    bool resize_l(DevShmInfo& _info, unsigned long _new_size, SHM_OPEN_MODE_TYPE _mode);
    void* shmGetPtr(DevShmInfo& _info, unsigned long _sizeToAcceess, bool _readOnly);
    bool shmEraseData(DevShmInfo& _info);
    bool shmRead(void* _dest, void* _src, unsigned long _count);
    bool shmWrite(DevShmInfo& _info, const void* _srcBuf, unsigned long _size);
    bool shmLockRead(void* _dest, void* _src, unsigned long _count);
    bool shmLockWrite(DevShmInfo& _info, const void* _srcBuf, unsigned long _size);
    bool shmSync(void* _addr, unsigned long _size);
    bool shmClose(DevShmInfo& _info);

    // The known-devices file slot by slot. The write gives each slot the next record of the
    // list (those beyond the last slot are left out) and zeroes the slots left over; the file
    // ends up as shmLockWrite leaves it with the same image, without the image being built.
    bool shmLockWriteKnownRecords(DevShmInfo& _info, const std::list<DEVICE>& _records);
    // Makes the list entries that reads of up to `_count` records fill; called before a read
    // takes the semaphore.
    void shmReserveRecords(std::size_t _count);
    // With the semaphore held by the caller: appends to `_list`, in slot order, each record of
    // the mapped file that holds a device and marks its slot in `_held`.
    bool shmReadKnownRecords(const DevShmInfo& _info, std::list<DEVICE>& _list, KnownSlots& _held);

    // The discovered-device list: publish, read and reset.
    bool shmWriteDiscoverd(DevShmInfo& metaInfo, DevShmInfo& dataInfo, std::list<DEVICE>* list);
    bool shmReadDiscoverd(DevShmInfo& metaInfo, DevShmInfo& dataInfo, std::list<DEVICE>& list);
    bool shmResetMetaInfoCount(DevShmInfo& metaInfo);
    // Empties `_records` as clear() would, but keeps its entries for the next reads to fill:
    // a caller that gives its list back before each read makes no entry and frees none.
    void shmGiveBackRecords(std::list<DEVICE>& _records);

    // Composition of the known-devices file after checking the stored record version.
    bool shmComposeDeviceInfoOnBoot(DevShmInfo& knownInfo, DevShmInfo& versionInfo, SHM_OPEN_MODE_TYPE mode);
    void checkAvailabilityOnStoredFile_l(DevShmInfo& knownInfo, DevShmInfo& versionInfo);
    bool isInvalidVersionInfo_l(DevShmInfo& versionInfo);
    bool isInvalidDeviceInfo_l(DevShmInfo& knownInfo);
    bool writeDeviceStructureVersion_l(const DevShmInfo& versionInfo);
    bool removeKnownDeviceListFile_l(DevShmInfo& knownInfo);

private:
    // Takes the semaphore for one access (bounded wait); false when it was not taken.
    bool acquireSema_l(const char* operation);
    void releaseSema_l(const char* operation);
    // The copy of shmWrite (`changed` tells whether any byte differed), and the flush that
    // follows a change of a regular file; shmLockWrite flushes only after it has given the
    // semaphore back.
    bool copyIntoObject_l(DevShmInfo& _info, const void* _srcBuf, unsigned long _size, bool& changed);
    bool copyKnownRecords_l(DevShmInfo& _info, const std::list<DEVICE>& _records, bool& changed);
    // Gives the object and this process's mapping the length `_size` ahead of a copy;
    // `_srcBuf` is only logged.
    bool prepareCopy_l(DevShmInfo& _info, const void* _srcBuf, unsigned long _size);
    bool flushFile_l(DevShmInfo& _info);
    // The frame of a write under the semaphore: take it; then give it back and flush what the
    // copy changed.
    bool beginLockedWrite_l();
    bool endLockedWrite_l(DevShmInfo& _info, bool copied, bool changed);
    // Whether the descriptor is valid, with the lines of isInvalidFileDescriptor when it is not;
    // a valid descriptor also gives the size of its object.
    bool validDescriptorSize_l(DevShmInfo& _info, unsigned long& size);
    // Size of the object behind an open descriptor; false when it cannot be examined.
    bool objectSize_l(int fd, unsigned long& size, const char* operation);
    // Gives an object the daemon opened to create it the daemon's mode and group; false when
    // the object belongs to another user and must not be used.
    bool restrictAccess_l(int fd, const char* operation);
    bool readMetaBlock_l(DevShmInfo& metaInfo, DevShmInfo& dataInfo, DevShmMetaInfo& meta,
                         const char*& failure);

    std::string mSemaName;
    // The named semaphore that guards the device-list objects across processes: the daemon's
    // writing thread and every reading client hold it for one copy each.
    sem_t* mpSema;
    int mSemaFlag;
    unsigned int mSemaMode;
    unsigned int mSemaValue;
    bool mReadOnly;
    // Entries for as many records as a read can give, made before it takes the semaphore and
    // handed to the caller's list after it.
    std::list<DEVICE> mSpareRecords;
};
