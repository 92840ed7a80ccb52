#pragma once
// One process's handle on the device-list objects.

#include <list>
#include <string>

#include "common/Device.h"
#include "tarq/storage/DevShmInfo.h"
#include "tarq/storage/FileSyncBehind.h"
#include "tarq/storage/DevShmMetaInfo.h"

// One process's handle on the device-list objects: the known-devices file and the
// discovered-device shared memory with its meta block. It opens, sizes, maps, resizes,
// copies, flushes and closes them, plainly or as one sequenced write or read of a list
// (tarq/storage/ListSequence.h): the daemon never waits for a reader, and a reader keeps only
// a copy that no write crossed.
//
// The daemon builds writer instances, which create the objects and remove their names when
// they go. Client readers build read-only instances, which only open what the daemon made and
// never create, change or remove anything.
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
    // Copies `_count` bytes of a list's mapping `_src` into `_dest` as one sequenced read; the
    // counter is that of `_listType` in the meta block `metaInfo` maps.
    bool shmReadList(const DevShmInfo& metaInfo, DEVICE_LIST_TYPE _listType, void* _dest, const void* _src,
                     unsigned long _count);
    // Writes the known-devices file as one sequenced write. A writer instance maps the meta
    // block that holds the file's counter when it composes the file.
    bool shmLockWrite(DevShmInfo& _info, const void* _srcBuf, unsigned long _size);
    // Asks for the file of the object to reach the disk, on the sync thread (FileSyncBehind):
    // its readers see it through their mappings at once, and the writer never waits for the
    // disk. True when the sync was asked for (or the object is no file).
    bool shmSync(const DevShmInfo& _info);
    // Returns once every sync asked for is made.
    void shmWaitForSyncs();
    bool shmClose(DevShmInfo& _info);

    // The known-devices file slot by slot. The write gives each slot the next record of the
    // list (those beyond the last slot are left out) and zeroes the slots left over; the file
    // ends up as shmLockWrite leaves it with the same image, without the image being built.
    bool shmLockWriteKnownRecords(DevShmInfo& _info, const std::list<DEVICE>& _records);
    // Makes the list entries that reads of up to `_count` records fill.
    void shmReserveRecords(std::size_t _count);
    // As one sequenced read: appends to `_list`, in slot order, each record of the mapped file
    // that holds a device and marks its slot in `_held`.
    bool shmReadKnownRecords(const DevShmInfo& metaInfo, const DevShmInfo& _info, std::list<DEVICE>& _list,
                             KnownSlots& _held);

    // The discovered-device list: publish, read and reset.
    bool shmWriteDiscoverd(DevShmInfo& metaInfo, DevShmInfo& dataInfo, std::list<DEVICE>* list);
    bool shmReadDiscoverd(DevShmInfo& metaInfo, DevShmInfo& dataInfo, std::list<DEVICE>& list);
    bool shmResetMetaInfoCount(DevShmInfo& metaInfo);
    // The reset of the discovered list as one sequenced write: the records erased, the count 0.
    bool shmResetDiscoverd(DevShmInfo& metaInfo, DevShmInfo& dataInfo);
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
    // The copy of shmWrite (`changed` tells whether any byte differed), and the flush that
    // follows a change of a regular file; shmLockWrite flushes only after its write has ended,
    // so that readers never meet an odd counter while the disk works.
    bool copyIntoObject_l(DevShmInfo& _info, const void* _srcBuf, unsigned long _size, bool& changed);
    bool copyKnownRecords_l(DevShmInfo& _info, const std::list<DEVICE>& _records, bool& changed);
    // Gives the object and this process's mapping the length `_size` ahead of a copy;
    // `_srcBuf` is only logged.
    bool prepareCopy_l(DevShmInfo& _info, const void* _srcBuf, unsigned long _size);
    bool flushFile_l(DevShmInfo& _info);
    // The known-devices file's counter in this writer's mapping of the meta block, or null
    // (with an error line) when the block could not be mapped.
    uint32_t* knownSequence_l(const char* operation);
    // Maps the meta block for the known-devices file's counter, next to the file.
    bool composeSequenceBlock_l();
    // The flush after a sequenced write of the known-devices file.
    bool endKnownWrite_l(DevShmInfo& _info, bool copied, bool changed);
    // Whether the descriptor is valid, with the lines of isInvalidFileDescriptor when it is not;
    // a valid descriptor also gives the size of its object.
    bool validDescriptorSize_l(DevShmInfo& _info, unsigned long& size);
    // validDescriptorSize_l for an operation that reads or, when `writing`, changes the object:
    // false, with the operation's line, for a reader's write or an invalid descriptor.
    bool usableObjectSize_l(DevShmInfo& _info, bool writing, unsigned long& size, const char* operation);
    // Size of the object behind an open descriptor; false when it cannot be examined.
    bool objectSize_l(int fd, unsigned long& size, const char* operation);
    // Gives an object the daemon opened to create it the daemon's mode and group; false when
    // the object belongs to another user and must not be used.
    bool restrictAccess_l(int fd, const char* operation);
    bool readMetaBlock_l(DevShmInfo& metaInfo, DevShmInfo& dataInfo, DevShmMetaInfo& meta,
                         const char*& failure);

    bool mReadOnly;
    // A writer's own mapping of the meta block, which holds the known-devices file's counter.
    // Its name belongs to the discovered list's storage, which removes it.
    DevShmInfo mSequenceBlock;
    // Entries for as many records as a read can give, made before it copies and handed to the
    // caller's list after it: a copy that has to be made again fills the same entries.
    std::list<DEVICE> mSpareRecords;
    // The syncs of the known-devices file, behind its writes.
    tarq::storage::FileSyncBehind mSyncs;
};
