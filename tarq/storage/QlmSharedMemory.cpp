// One process's handle on the device-list objects.
#include "tarq/storage/QlmSharedMemory.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tarq/runtime/config/QlmConfig.h"
#include "tarq/storage/DeviceListAccess.h"
#include "tarq/storage/ListSequence.h"
#include "tarq/storage/ObjectCopy.h"
#include "tarq/storage/SharedMemoryLog.h"

DltContext VOSK_SHM;

namespace {

constexpr const char kReaderNeverWrites[] = "A read-only instance never writes. Return!";

// The length of the object behind an open descriptor, from a seek to its end. Of the calls
// that give it, the seek is the cheapest: it gathers and copies out no attributes, and it is
// made within every publish and every read of a list. No descriptor of these
// objects is read or written through its file position.
bool seekEnd(int fd, unsigned long& size)
{
    const off_t end = lseek(fd, 0, SEEK_END);
    if (end < 0) {
        return false;
    }
    size = static_cast<unsigned long>(end);
    return true;
}

} // namespace

std::string QlmSharedMemory::tag(const char* operation)
{
    return tarq::storage::linePrefix("[DSHM]", operation);
}

using tarq::storage::addressValue;
using tarq::storage::kErr;

QlmSharedMemory::QlmSharedMemory(bool readOnly)
    : mReadOnly(readOnly),
      mSequenceBlock(describeObject(QlmConfig::mDISCOVERED_DEVICES_META_SHM, sizeof(DevShmMetaInfo),
                                    DEV_SHM_DISCOVERED_META))
{
    vosk::VoskLogWrapper::instance(true)->registerContext(VOSK_SHM, "DSHM", "vosk_sharedmemory");
    TARQ_LOG(VOSK_SHM, DLT_LOG_DEBUG, "constructor");
}

QlmSharedMemory::~QlmSharedMemory()
{
    TARQ_LOG(VOSK_SHM, DLT_LOG_DEBUG, "destructor");
    // The files' last syncs are made while the log context still writes their lines.
    mSyncs.drain();
    // Unmapped and closed only: the discovered list's storage removes the block's name.
    if (mSequenceBlock.address != nullptr) {
        munmap(mSequenceBlock.address, static_cast<std::size_t>(mSequenceBlock.resized_size));
    }
    if (mSequenceBlock.fd >= 0) {
        close(mSequenceBlock.fd);
    }
    vosk::VoskLogWrapper::instance(true)->unregisterContext(VOSK_SHM);
}

int QlmSharedMemory::sys_open_l(DevShmInfo& _info, int _flag, unsigned int _mode, int& errnum)
{
    TARQ_LOG(VOSK_SHM, DLT_LOG_DEBUG, "_info.name:", _info.name, ", _flag:", _flag, ", _mode:", _mode);
    int fd = -1;
    errnum = 0;
    if (isRegularFileObject(_info.type)) {
        fd = open(_info.name.c_str(), _flag | O_CLOEXEC, static_cast<mode_t>(_mode));
        errnum = (fd < 0) ? errno : 0;
    } else if (isSharedMemoryObject(_info.type)) {
        fd = shm_open(_info.name.c_str(), _flag, static_cast<mode_t>(_mode));
        errnum = (fd < 0) ? errno : 0;
    } else {
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "Undefined mode. _mode:", _mode);
        errnum = EINVAL;
    }
    if (fd >= 0 && (_flag & O_CREAT) != 0 && !restrictAccess_l(fd, __func__)) {
        close(fd);
        fd = -1;
        errnum = EPERM;
    }
    if (fd < 0 && errnum != EEXIST) {
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "open() or shm_open() failed! errno:", errnum);
    }
    return fd;
}

bool QlmSharedMemory::restrictAccess_l(int fd, const char* operation)
{
    if (!tarq::storage::isOwnObject(fd)) {
        TARQ_LOG_AS(VOSK_SHM, DLT_LOG_ERROR, operation, kErr, "The object belongs to another user. Refused!");
        return false;
    }
    int errnum = 0;
    if (!tarq::storage::restrictObjectAccess(fd, errnum)) {
        TARQ_LOG_AS(VOSK_SHM, DLT_LOG_ERROR, operation, kErr, "Restricting the object's access failed! errno:", errnum);
    }
    return true;
}

int QlmSharedMemory::open_l(DevShmInfo& _info, SHM_OPEN_MODE_TYPE _mode)
{
    TARQ_LOG(VOSK_SHM, DLT_LOG_DEBUG, "_info.name:", _info.name, ", _mode:", static_cast<int>(_mode));
    const unsigned int permission = tarq::storage::kDeviceListObjectMode;
    int errnum = 0;
    if (mReadOnly && _mode != SHM_OPEN_RD) {
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr,
                 "A read-only instance opens read-only only. _mode:", static_cast<int>(_mode));
        return -1;
    }
    switch (_mode) {
    case SHM_OPEN_RW:
        return sys_open_l(_info, O_RDWR, permission, errnum);
    case SHM_OPEN_RD:
        return sys_open_l(_info, O_RDONLY, permission, errnum);
    case SHM_OPEN_RWCREATE: {
        const int fd = sys_open_l(_info, O_RDWR | O_CREAT | O_EXCL, permission, errnum);
        if (fd >= 0) {
            return fd;
        }
        if (errnum == EEXIST) {
            TARQ_LOG(VOSK_SHM, DLT_LOG_INFO, "(errnum == EEXIST) is true. Open again.. without O_EXCL");
            _info.existed = true;
            return sys_open_l(_info, O_RDWR | O_CREAT, permission, errnum);
        }
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "(errnum == EEXIST) is false.",
                 " Error happened during open()! errno:", errnum);
        return -1;
    }
    }
    TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "Undefined mode. _mode:", static_cast<int>(_mode));
    return -1;
}

bool QlmSharedMemory::shmComposeDeviceInfoOnBoot(DevShmInfo& _info, SHM_OPEN_MODE_TYPE _mode)
{
    TARQ_LOG(VOSK_SHM, DLT_LOG_DEBUG);
    _info.fd = open_l(_info, _mode);
    if (_info.fd < 0) {
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "open_l() failed! _info.fd:", _info.fd);
        return false;
    }
    if (_mode != SHM_OPEN_RD) {
        if (ftruncate(_info.fd, static_cast<off_t>(_info.size)) != 0) {
            TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "ftruncate() failed! errno:", errno);
            return false;
        }
        TARQ_LOG(VOSK_SHM, DLT_LOG_DEBUG, "ftruncate() successed ~ Do mremap..");
    }
    _info.address = getMappedAddress_l(_info.fd, static_cast<unsigned long>(_info.size), _mode);
    if (_info.address == nullptr) {
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "getMappedAddress_l() failed!");
        return false;
    }
    TARQ_LOG(VOSK_SHM, DLT_LOG_DEBUG, "mapped address : ", addressValue(_info.address));
    _info.resized_size = static_cast<int32_t>(_info.size);
    if (!mReadOnly && _info.type == DEV_SHM_KNOWN_DEVICES_FILE && !composeSequenceBlock_l()) {
        return false;
    }
    return true;
}

bool QlmSharedMemory::composeSequenceBlock_l()
{
    if (mSequenceBlock.address != nullptr) {
        return true;
    }
    // Made here when the known list comes before the discovered list's storage, which then
    // finds it (RWCREATE keeps an existing block and its bytes).
    if (!shmComposeDeviceInfoOnBoot(mSequenceBlock, SHM_OPEN_RWCREATE)) {
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "The known list's sequence block could not be mapped!");
        return false;
    }
    return true;
}

uint32_t* QlmSharedMemory::knownSequence_l(const char* operation)
{
    if (mSequenceBlock.address == nullptr) {
        TARQ_LOG_AS(VOSK_SHM, DLT_LOG_ERROR, operation, kErr, "The known list's sequence block is not mapped!");
        return nullptr;
    }
    return &static_cast<DevShmMetaInfo*>(mSequenceBlock.address)->knownSequence;
}

void* QlmSharedMemory::getMappedAddress_l(int _fd, unsigned long _len, SHM_OPEN_MODE_TYPE _mode)
{
    TARQ_LOG(VOSK_SHM, DLT_LOG_DEBUG, " _fd:", _fd, ", _len:", _len, ", _mode:", static_cast<int>(_mode));
    int protection = 0;
    if (_mode == SHM_OPEN_RWCREATE || _mode == SHM_OPEN_RW) {
        protection = PROT_READ | PROT_WRITE;
    } else if (_mode == SHM_OPEN_RD) {
        protection = PROT_READ;
    } else {
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "Undefined mode!");
        return nullptr;
    }
    void* address = mmap(nullptr, _len, protection, MAP_SHARED, _fd, 0);
    if (address == MAP_FAILED) {
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "mmap() failed! errno:", errno);
        return nullptr;
    }
    return address;
}

bool QlmSharedMemory::shmGetSize(DevShmInfo& _info, unsigned long& size)
{
    TARQ_LOG(VOSK_SHM, DLT_LOG_DEBUG);
    struct stat buffer {};
    if (fstat(_info.fd, &buffer) != 0) {
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "fstat() failed! errno:", errno);
        return false;
    }
    TARQ_LOG(VOSK_SHM, DLT_LOG_DEBUG, "buffer.st_size:", static_cast<long>(buffer.st_size));
    size = static_cast<unsigned long>(buffer.st_size);
    return true;
}

bool QlmSharedMemory::isInvalidFileDescriptor(DevShmInfo& _info)
{
    TARQ_LOG(VOSK_SHM, DLT_LOG_DEBUG);
    if (_info.fd < 0) {
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "invalid _info.fd");
        return true;
    }
    struct stat fileInfo {};
    if (fstat(_info.fd, &fileInfo) == -1) {
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "(fstat(db->fd, &fileInfo) == -1) is true. errno:", errno);
        return true;
    }
    return false;
}

// A seek to the end answers both whether the descriptor is open and how long its object is;
// the descriptor's own check runs only when the seek fails, for its lines.
bool QlmSharedMemory::validDescriptorSize_l(DevShmInfo& _info, unsigned long& size)
{
    if (_info.fd >= 0 && seekEnd(_info.fd, size)) {
        return true;
    }
    const int errnum = errno;
    if (!isInvalidFileDescriptor(_info)) {
        TARQ_LOG_AS(VOSK_SHM, DLT_LOG_ERROR, "isInvalidFileDescriptor", kErr, "lseek() failed! errno:", errnum);
    }
    return false;
}

bool QlmSharedMemory::usableObjectSize_l(DevShmInfo& _info, bool writing, unsigned long& size,
                                         const char* operation)
{
    // A reader's mappings are read-only: a write through one would kill the reader.
    if (mReadOnly && writing) {
        TARQ_LOG_AS(VOSK_SHM, DLT_LOG_ERROR, operation, kErr, kReaderNeverWrites);
        return false;
    }
    if (!validDescriptorSize_l(_info, size)) {
        TARQ_LOG_AS(VOSK_SHM, DLT_LOG_ERROR, operation, kErr, "_info.fd is invalid. Return false! ");
        return false;
    }
    return true;
}

bool QlmSharedMemory::objectSize_l(int fd, unsigned long& size, const char* operation)
{
    if (fd < 0 || !seekEnd(fd, size)) {
        TARQ_LOG_AS(VOSK_SHM, DLT_LOG_ERROR, operation, kErr, "lseek() failed! errno:", (fd < 0) ? EBADF : errno);
        return false;
    }
    return true;
}

bool QlmSharedMemory::shmRemap(DevShmInfo& _info, unsigned long _new_size)
{
    TARQ_LOG(VOSK_SHM, DLT_LOG_DEBUG, " _info.address:", addressValue(_info.address),
             ", _info.resized_size:", _info.resized_size, ", _new_size:", _new_size);
    if (_new_size == 0) {
        // Nothing is remapped, so the descriptor keeps the length that is really mapped.
        TARQ_LOG(VOSK_SHM, DLT_LOG_INFO, "resized_size is zero.");
        return true;
    }
    // Bytes of a mapping beyond the end of the object cannot be read (SIGBUS), so a reader
    // never gets a mapping longer than what the object holds.
    unsigned long objectSize = 0;
    if (!objectSize_l(_info.fd, objectSize, __func__)) {
        return false;
    }
    if (objectSize < _new_size) {
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr,
                 "The object is shorter than the mapping asked for. object size:", objectSize,
                 ", _new_size:", _new_size);
        return false;
    }
    void* address = mremap(_info.address, static_cast<std::size_t>(_info.resized_size), _new_size, MREMAP_MAYMOVE);
    if (address == MAP_FAILED) {
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "mremap() failed! (errno:", errno, ")");
        return false;
    }
    TARQ_LOG(VOSK_SHM, DLT_LOG_DEBUG, "mremap() successed. new address:", addressValue(address));
    _info.resized_size = static_cast<int32_t>(_new_size);
    _info.address = address;
    return true;
}

bool QlmSharedMemory::resize_l(DevShmInfo& _info, unsigned long _new_size, SHM_OPEN_MODE_TYPE _mode)
{
    TARQ_LOG(VOSK_SHM, DLT_LOG_DEBUG, " _info.name:", _info.name, ", _info.address:", addressValue(_info.address),
             ", _new_size:", _new_size);
    if (_info.address == nullptr || _new_size == 0) {
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr,
                 "((_info.address == nullptr) || (_new_size <= 0)) is true! Return false!");
        return false;
    }
    if (isInvalidFileDescriptor(_info)) {
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "_info.fd is invalid. Return false! ");
        return false;
    }
    const unsigned long current = static_cast<unsigned long>(_info.resized_size);
    TARQ_LOG(VOSK_SHM, DLT_LOG_DEBUG, "(_new_size:", _new_size, ", _info.resized_size:", _info.resized_size);
    // The object may have been cut behind this process's back; a writer then restores its
    // length even though the mapping already has it, or the copy would fault past its end.
    unsigned long objectSize = 0;
    const bool unchanged =
        _new_size == current &&
        (_mode == SHM_OPEN_RD || (objectSize_l(_info.fd, objectSize, __func__) && objectSize == _new_size));
    if (unchanged) {
        TARQ_LOG(VOSK_SHM, DLT_LOG_DEBUG, "(_new_size:", _new_size, "== _info.resized_size:", _info.resized_size,
                 " Do nothing and Return ~");
        return true;
    }
    TARQ_LOG(VOSK_SHM, DLT_LOG_DEBUG, "Do ftruncate(optional) and mremap");
    if (_mode != SHM_OPEN_RD) {
        TARQ_LOG(VOSK_SHM, DLT_LOG_DEBUG, "(_mode != SHM_OPEN_RD) is true. Do resizing before mremap.");
        if (ftruncate(_info.fd, static_cast<off_t>(_new_size)) != 0) {
            TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "ftruncate() failed! errno:", errno);
            return false;
        }
        TARQ_LOG(VOSK_SHM, DLT_LOG_DEBUG, "ftruncate() successed ~ Do mremap..");
    }
    if (_new_size == current) {
        return true;
    }
    void* address = mremap(_info.address, current, _new_size, MREMAP_MAYMOVE);
    if (address == MAP_FAILED) {
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "mremap() failed! errno:", errno);
        return false;
    }
    TARQ_LOG(VOSK_SHM, DLT_LOG_DEBUG, "mremap() successed. new address:", addressValue(address));
    _info.resized_size = static_cast<int32_t>(_new_size);
    _info.address = address;
    return true;
}

void* QlmSharedMemory::shmGetPtr(DevShmInfo& _info, unsigned long _sizeToAcceess, bool _readOnly)
{
    TARQ_LOG(VOSK_SHM, DLT_LOG_DEBUG, "_info.address:", addressValue(_info.address),
             ", _sizeToAcceess:", _sizeToAcceess, ", _readOnly:", _readOnly);
    // One look at the object both checks the descriptor and, for a writer, finds whether the
    // object still has the length its mapping was made for: every publish and every read
    // makes it, so each further system call would be paid every time.
    unsigned long objectSize = 0;
    if (!usableObjectSize_l(_info, !_readOnly, objectSize, __func__)) {
        return nullptr;
    }
    const unsigned long wanted =
        (_info.size > _sizeToAcceess) ? static_cast<unsigned long>(_info.size) : _sizeToAcceess;
    const bool objectFits = _readOnly || objectSize == wanted;
    if (static_cast<unsigned long>(_info.resized_size) == wanted && objectFits) {
        return _info.address;
    }
    const SHM_OPEN_MODE_TYPE mode = _readOnly ? SHM_OPEN_RD : SHM_OPEN_RW;
    TARQ_LOG(VOSK_SHM, DLT_LOG_DEBUG, "resize from:", _info.resized_size, " to:", wanted,
             ", shmMode:", static_cast<int>(mode));
    if (!resize_l(_info, wanted, mode)) {
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "resize_l() failed!");
        return nullptr;
    }
    TARQ_LOG(VOSK_SHM, DLT_LOG_DEBUG, "resize_l() success!");
    return _info.address;
}

// The object keeps its length, since a reader may be copying out of it; its bytes are given
// back to the system, and read as zeros from then on.
bool QlmSharedMemory::shmEraseData(DevShmInfo& _info)
{
    TARQ_LOG(VOSK_SHM, DLT_LOG_DEBUG);
    unsigned long size = 0;
    if (!usableObjectSize_l(_info, true, size, __func__)) {
        return false;
    }
    if (size > 0 && fallocate(_info.fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0) {
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "fallocate() failed! errno:", errno);
        return false;
    }
    return true;
}

bool QlmSharedMemory::shmRead(void* _dest, void* _src, unsigned long _count)
{
    TARQ_LOG(VOSK_SHM, DLT_LOG_DEBUG, " _dest:", addressValue(_dest), ", _src:", addressValue(_src),
             ", _size:", _count);
    if (_dest == nullptr || _src == nullptr || _count == 0) {
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "(_dest != nullptr && _src != nullptr && _count > 0 ) is false! ");
        return false;
    }
    std::memcpy(_dest, _src, _count);
    return true;
}

bool QlmSharedMemory::shmWrite(DevShmInfo& _info, const void* _srcBuf, unsigned long _size)
{
    bool changed = false;
    return copyIntoObject_l(_info, _srcBuf, _size, changed) && (!changed || flushFile_l(_info));
}

bool QlmSharedMemory::copyIntoObject_l(DevShmInfo& _info, const void* _srcBuf, unsigned long _size, bool& changed)
{
    changed = false;
    if (!prepareCopy_l(_info, _srcBuf, _size)) {
        return false;
    }
    changed = tarq::storage::copyIfDifferent(_info.address, _srcBuf, _size);
    _info.written_size = static_cast<int32_t>(_size);
    return true;
}

bool QlmSharedMemory::prepareCopy_l(DevShmInfo& _info, const void* _srcBuf, unsigned long _size)
{
    const char* const operation = "shmWrite";
    TARQ_LOG_AS(VOSK_SHM, DLT_LOG_DEBUG, operation, " _info.address:", addressValue(_info.address),
                ", _srcBuf:", addressValue(_srcBuf), ", _size:", _size);
    if (mReadOnly) {
        TARQ_LOG_AS(VOSK_SHM, DLT_LOG_ERROR, operation, kErr, kReaderNeverWrites);
        _info.written_size = -1;
        return false;
    }
    unsigned long current = 0;
    if (!shmGetSize(_info, current)) {
        TARQ_LOG_AS(VOSK_SHM, DLT_LOG_ERROR, operation, kErr, "shmGetSize() failed! Return!");
        _info.written_size = -1;
        return false;
    }
    // The copy needs both the object and this process's mapping to have the buffer's length.
    if (current == _size && static_cast<unsigned long>(_info.resized_size) == _size) {
        TARQ_LOG_AS(VOSK_SHM, DLT_LOG_DEBUG, operation, "(currSize == _size) is true. Do memcpy()");
        if (_info.address == nullptr) {
            _info.written_size = -1;
            return false;
        }
    } else {
        TARQ_LOG_AS(VOSK_SHM, DLT_LOG_INFO, operation, "(currSize == _size) is false.", " Do resize before memcpy().",
                    " current size:", current, ", _size:", _size);
        if (!resize_l(_info, _size, SHM_OPEN_RW)) {
            TARQ_LOG_AS(VOSK_SHM, DLT_LOG_ERROR, operation, kErr, "resize_l() failed!");
            _info.written_size = -1;
            return false;
        }
    }
    return true;
}

bool QlmSharedMemory::flushFile_l(DevShmInfo& _info)
{
    // A file must reach the disk soon after the daemon wrote it, to survive a power loss; the
    // daemon goes on meanwhile (it announces the list next).
    if (isRegularFileObject(_info.type) && !shmSync(_info)) {
        _info.written_size = -1;
        return false;
    }
    return true;
}

bool QlmSharedMemory::shmLockWrite(DevShmInfo& _info, const void* _srcBuf, unsigned long _size)
{
    const char* const operation = "shmLockWrite";
    TARQ_LOG_AS(VOSK_SHM, DLT_LOG_DEBUG, operation);
    uint32_t* const sequence = knownSequence_l(operation);
    if (sequence == nullptr) {
        return false;
    }
    bool changed = false;
    bool copied = false;
    {
        const tarq::storage::ListWrite write(sequence);
        copied = copyIntoObject_l(_info, _srcBuf, _size, changed);
    }
    return endKnownWrite_l(_info, copied, changed);
}

bool QlmSharedMemory::endKnownWrite_l(DevShmInfo& _info, bool copied, bool changed)
{
    // Readers see the copy at once through their mappings; they need not wait for the disk.
    return copied && (!changed || flushFile_l(_info));
}

bool QlmSharedMemory::shmReadList(const DevShmInfo& metaInfo, DEVICE_LIST_TYPE _listType, void* _dest,
                                  const void* _src, unsigned long _count)
{
    // Logged as the plain copy, which it is but for the counter.
    const char* const operation = "shmRead";
    TARQ_LOG_AS(VOSK_SHM, DLT_LOG_DEBUG, operation, " _dest:", addressValue(_dest), ", _src:", addressValue(_src),
                ", _size:", _count);
    if (_dest == nullptr || _src == nullptr || _count == 0 || metaInfo.address == nullptr ||
        metaInfo.resized_size < static_cast<int32_t>(sizeof(DevShmMetaInfo))) {
        TARQ_LOG_AS(VOSK_SHM, DLT_LOG_ERROR, operation, kErr,
                    "(_dest != nullptr && _src != nullptr && _count > 0 ) is false! ");
        return false;
    }
    const auto* meta = static_cast<const DevShmMetaInfo*>(metaInfo.address);
    const uint32_t* sequence = (_listType == DLIST_KNOWN) ? &meta->knownSequence : &meta->discoveredSequence;
    const tarq::storage::ListRead read = tarq::storage::readSequenced(sequence, [_dest, _src, _count] {
        std::memcpy(_dest, _src, _count);
        return true;
    });
    if (read != tarq::storage::ListRead::Copied) {
        TARQ_LOG_AS(VOSK_SHM, DLT_LOG_ERROR, operation, kErr,
                    "The list was being written for longer than the reader waits.");
        return false;
    }
    return true;
}

bool QlmSharedMemory::shmSync(const DevShmInfo& _info)
{
    TARQ_LOG(VOSK_SHM, DLT_LOG_DEBUG, " _addr:", addressValue(_info.address), ", _size:", _info.written_size);
    if (_info.address == nullptr) {
        return false;
    }
    if (!isRegularFileObject(_info.type)) {
        return true;
    }
    if (!mSyncs.sync(_info.fd)) {
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "The file's sync could not be asked for! errno:", errno);
        return false;
    }
    return true;
}

void QlmSharedMemory::shmWaitForSyncs()
{
    mSyncs.drain();
}

bool QlmSharedMemory::shmClose(DevShmInfo& _info)
{
    TARQ_LOG(VOSK_SHM, DLT_LOG_INFO, " name:", _info.name, ", address:", _info.address != nullptr,
             ", written_size:", _info.written_size);
    // The whole mapping goes, whatever was last written into it.
    if (_info.address != nullptr && _info.resized_size > 0) {
        if (munmap(_info.address, static_cast<std::size_t>(_info.resized_size)) != 0) {
            TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "munmap() failed! errno:", errno);
            return false;
        }
    } else {
        TARQ_LOG(VOSK_SHM, DLT_LOG_DEBUG, "Nothing mapped");
    }
    _info.address = nullptr;
    _info.resized_size = 0;
    if (close(_info.fd) != 0) {
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "close() failed! errno:", errno);
        return false;
    }
    _info.fd = -1;
    // Only the daemon removes a name; readers leave the objects to the other readers.
    if (isSharedMemoryObject(_info.type) && !mReadOnly && shm_unlink(_info.name.c_str()) != 0) {
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "shm_unlink() failed!");
        return false;
    }
    return true;
}
