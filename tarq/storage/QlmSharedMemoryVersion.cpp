// Composition of the known-devices file after checking the record version it was written
// with: a file of another version or of the wrong size is discarded and the version renewed.
#include "tarq/storage/QlmSharedMemory.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tarq/storage/DevShmMetaInfo.h"
#include "tarq/storage/DeviceListAccess.h"
#include "tarq/storage/SharedMemoryLog.h"

using tarq::storage::kDeviceListObjectMode;
using tarq::storage::kErr;
using tarq::storage::shmLog;

bool QlmSharedMemory::shmComposeDeviceInfoOnBoot(DevShmInfo& knownInfo, DevShmInfo& versionInfo,
                                                 SHM_OPEN_MODE_TYPE mode)
{
    shmLog(DLT_LOG_INFO, __func__, "[With Check Availability]");
    checkAvailabilityOnStoredFile_l(knownInfo, versionInfo);
    return shmComposeDeviceInfoOnBoot(knownInfo, mode);
}

void QlmSharedMemory::checkAvailabilityOnStoredFile_l(DevShmInfo& knownInfo, DevShmInfo& versionInfo)
{
    shmLog(DLT_LOG_INFO, __func__);
    if (mReadOnly) {
        shmLog(DLT_LOG_ERROR, __func__, kErr, "A read-only instance never renews the stored files.");
        return;
    }
    const bool invalid = isInvalidVersionInfo_l(versionInfo) || isInvalidDeviceInfo_l(knownInfo);
    if (!invalid || versionInfo.fd < 0) {
        return;
    }
    shmLog(DLT_LOG_INFO, __func__, "Try to write version file");
    if (!writeDeviceStructureVersion_l(versionInfo)) {
        shmLog(DLT_LOG_ERROR, __func__, kErr, "writeDeviceStructureVersion_l() failed!");
    }
    shmLog(DLT_LOG_INFO, __func__, "Try to check and delete old file");
    if (!removeKnownDeviceListFile_l(knownInfo)) {
        shmLog(DLT_LOG_ERROR, __func__, kErr, "removeKnownDeviceListFile_l() failed!");
    }
}

bool QlmSharedMemory::isInvalidVersionInfo_l(DevShmInfo& versionInfo)
{
    shmLog(DLT_LOG_INFO, __func__);
    versionInfo.fd = open(versionInfo.name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kDeviceListObjectMode);
    if (versionInfo.fd >= 0) {
        restrictAccess_l(versionInfo.fd, __func__);
        shmLog(DLT_LOG_INFO, __func__, "Created a new version file. There was none before.");
        return true;
    }
    const int errnum = errno;
    if (errnum != EEXIST) {
        shmLog(DLT_LOG_ERROR, __func__, kErr, "(errnum == EEXIST) is false.",
               " Error happened during open()! (errno:", errnum, ")");
        return true;
    }
    shmLog(DLT_LOG_INFO, __func__, "(errnum == EEXIST) is true. Open again.. without O_EXCL");
    versionInfo.fd = open(versionInfo.name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kDeviceListObjectMode);
    if (versionInfo.fd < 0) {
        shmLog(DLT_LOG_ERROR, __func__, kErr, "(_versionInfo.fd < 0) is true! Return!");
        return false;
    }
    char stored[kDeviceStructureVersionLength + 1] = {};
    if (pread(versionInfo.fd, stored, kDeviceStructureVersionLength, 0) < 0) {
        shmLog(DLT_LOG_ERROR, __func__, kErr, "read(version_file) failed! errno:", errno);
        return false;
    }
    const std::string text(stored);
    if (text != kDeviceStructureVersion) {
        shmLog(DLT_LOG_INFO, __func__, "DEVICE version NOT Same!", " old:", text, ", new:", kDeviceStructureVersion);
        shmLog(DLT_LOG_INFO, __func__, "Remove old device list if it exist!");
        return true;
    }
    shmLog(DLT_LOG_INFO, __func__, "Same version. OK ~ (ver:", kDeviceStructureVersion, ")");
    return false;
}

bool QlmSharedMemory::isInvalidDeviceInfo_l(DevShmInfo& knownInfo)
{
    shmLog(DLT_LOG_INFO, __func__);
    if (knownInfo.type != DEV_SHM_KNOWN_DEVICES_FILE) {
        shmLog(DLT_LOG_INFO, __func__, "Device info is not known device list");
        return false;
    }
    const int fd = open(knownInfo.name.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        shmLog(DLT_LOG_ERROR, __func__, kErr, "File open failed! Return!");
        return true;
    }
    struct stat fileInfo {};
    bool invalid = false;
    if (fstat(fd, &fileInfo) != 0) {
        shmLog(DLT_LOG_ERROR, __func__, kErr, "fstat() failed!. errno:", errno);
        invalid = true;
    } else if (static_cast<uint64_t>(fileInfo.st_size) != knownInfo.size) {
        shmLog(DLT_LOG_ERROR, __func__, kErr, "Device List's size is not valid!", " Corrupted file size : ",
               static_cast<long>(fileInfo.st_size));
        invalid = true;
    }
    close(fd);
    return invalid;
}

bool QlmSharedMemory::writeDeviceStructureVersion_l(const DevShmInfo& versionInfo)
{
    shmLog(DLT_LOG_INFO, __func__);
    bool ok = true;
    if (pwrite(versionInfo.fd, kDeviceStructureVersion, kDeviceStructureVersionLength, 0) !=
        static_cast<ssize_t>(kDeviceStructureVersionLength)) {
        shmLog(DLT_LOG_ERROR, __func__, kErr, "pwrite() failed! errno:", errno);
        ok = false;
    } else {
        shmLog(DLT_LOG_INFO, __func__, "New version file was created. version:", kDeviceStructureVersion);
    }
    if (close(versionInfo.fd) != 0) {
        shmLog(DLT_LOG_ERROR, __func__, kErr, "close() failed! errno:", errno);
        ok = false;
    }
    return ok;
}

bool QlmSharedMemory::removeKnownDeviceListFile_l(DevShmInfo& knownInfo)
{
    shmLog(DLT_LOG_INFO, __func__);
    const int fd = open(knownInfo.name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kDeviceListObjectMode);
    if (fd >= 0) {
        restrictAccess_l(fd, __func__);
        shmLog(DLT_LOG_INFO, __func__, "There was none before. New one was created now. Close this to use later.");
        if (close(fd) != 0) {
            shmLog(DLT_LOG_ERROR, __func__, kErr, "close(knownDevListFd) failed! errno:", errno);
            return false;
        }
        return true;
    }
    const int errnum = errno;
    if (errnum != EEXIST) {
        shmLog(DLT_LOG_ERROR, __func__, kErr, "Error happened in sys_open_l() errno:", errnum);
        return false;
    }
    shmLog(DLT_LOG_INFO, __func__, "Found it! Remove!");
    if (unlink(knownInfo.name.c_str()) != 0) {
        shmLog(DLT_LOG_ERROR, __func__, kErr, "unlink() failed! errno:", errno);
        return false;
    }
    shmLog(DLT_LOG_INFO, __func__, "unlink() succeeded.");
    return true;
}
