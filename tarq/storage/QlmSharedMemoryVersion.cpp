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

bool QlmSharedMemory::shmComposeDeviceInfoOnBoot(DevShmInfo& knownInfo, DevShmInfo& versionInfo,
                                                 SHM_OPEN_MODE_TYPE mode)
{
    TARQ_LOG(VOSK_SHM, DLT_LOG_INFO, "[With Check Availability]");
    checkAvailabilityOnStoredFile_l(knownInfo, versionInfo);
    return shmComposeDeviceInfoOnBoot(knownInfo, mode);
}

void QlmSharedMemory::checkAvailabilityOnStoredFile_l(DevShmInfo& knownInfo, DevShmInfo& versionInfo)
{
    TARQ_LOG(VOSK_SHM, DLT_LOG_INFO);
    if (mReadOnly) {
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "A read-only instance never renews the stored files.");
        return;
    }
    const bool invalid = isInvalidVersionInfo_l(versionInfo) || isInvalidDeviceInfo_l(knownInfo);
    if (!invalid || versionInfo.fd < 0) {
        return;
    }
    TARQ_LOG(VOSK_SHM, DLT_LOG_INFO, "Try to write version file");
    if (!writeDeviceStructureVersion_l(versionInfo)) {
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "writeDeviceStructureVersion_l() failed!");
    }
    TARQ_LOG(VOSK_SHM, DLT_LOG_INFO, "Try to check and delete old file");
    if (!removeKnownDeviceListFile_l(knownInfo)) {
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "removeKnownDeviceListFile_l() failed!");
    }
}

bool QlmSharedMemory::isInvalidVersionInfo_l(DevShmInfo& versionInfo)
{
    TARQ_LOG(VOSK_SHM, DLT_LOG_INFO);
    versionInfo.fd = open(versionInfo.name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kDeviceListObjectMode);
    if (versionInfo.fd >= 0) {
        restrictAccess_l(versionInfo.fd, __func__);
        TARQ_LOG(VOSK_SHM, DLT_LOG_INFO, "Created a new version file. There was none before.");
        return true;
    }
    const int errnum = errno;
    if (errnum != EEXIST) {
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "(errnum == EEXIST) is false.",
                 " Error happened during open()! (errno:", errnum, ")");
        return true;
    }
    TARQ_LOG(VOSK_SHM, DLT_LOG_INFO, "(errnum == EEXIST) is true. Open again.. without O_EXCL");
    versionInfo.fd = open(versionInfo.name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kDeviceListObjectMode);
    if (versionInfo.fd < 0) {
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "(_versionInfo.fd < 0) is true! Return!");
        return false;
    }
    char stored[kDeviceStructureVersionLength + 1] = {};
    if (pread(versionInfo.fd, stored, kDeviceStructureVersionLength, 0) < 0) {
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "read(version_file) failed! errno:", errno);
        return false;
    }
    const std::string text(stored);
    if (text != kDeviceStructureVersion) {
        TARQ_LOG(VOSK_SHM, DLT_LOG_INFO, "DEVICE version NOT Same!", " old:", text, ", new:", kDeviceStructureVersion);
        TARQ_LOG(VOSK_SHM, DLT_LOG_INFO, "Remove old device list if it exist!");
        return true;
    }
    TARQ_LOG(VOSK_SHM, DLT_LOG_INFO, "Same version. OK ~ (ver:", kDeviceStructureVersion, ")");
    return false;
}

bool QlmSharedMemory::isInvalidDeviceInfo_l(DevShmInfo& knownInfo)
{
    TARQ_LOG(VOSK_SHM, DLT_LOG_INFO);
    if (knownInfo.type != DEV_SHM_KNOWN_DEVICES_FILE) {
        TARQ_LOG(VOSK_SHM, DLT_LOG_INFO, "Device info is not known device list");
        return false;
    }
    const int fd = open(knownInfo.name.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "File open failed! Return!");
        return true;
    }
    struct stat fileInfo {};
    bool invalid = false;
    if (fstat(fd, &fileInfo) != 0) {
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "fstat() failed!. errno:", errno);
        invalid = true;
    } else if (static_cast<uint64_t>(fileInfo.st_size) != knownInfo.size) {
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "Device List's size is not valid!",
                 " Corrupted file size : ", static_cast<long>(fileInfo.st_size));
        invalid = true;
    }
    close(fd);
    return invalid;
}

bool QlmSharedMemory::writeDeviceStructureVersion_l(const DevShmInfo& versionInfo)
{
    TARQ_LOG(VOSK_SHM, DLT_LOG_INFO);
    bool ok = true;
    if (pwrite(versionInfo.fd, kDeviceStructureVersion, kDeviceStructureVersionLength, 0) !=
        static_cast<ssize_t>(kDeviceStructureVersionLength)) {
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "pwrite() failed! errno:", errno);
        ok = false;
    } else {
        TARQ_LOG(VOSK_SHM, DLT_LOG_INFO, "New version file was created. version:", kDeviceStructureVersion);
    }
    if (close(versionInfo.fd) != 0) {
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "close() failed! errno:", errno);
        ok = false;
    }
    return ok;
}

bool QlmSharedMemory::removeKnownDeviceListFile_l(DevShmInfo& knownInfo)
{
    TARQ_LOG(VOSK_SHM, DLT_LOG_INFO);
    const int fd = open(knownInfo.name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kDeviceListObjectMode);
    if (fd >= 0) {
        restrictAccess_l(fd, __func__);
        TARQ_LOG(VOSK_SHM, DLT_LOG_INFO, "There was none before. New one was created now. Close this to use later.");
        if (close(fd) != 0) {
            TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "close(knownDevListFd) failed! errno:", errno);
            return false;
        }
        return true;
    }
    const int errnum = errno;
    if (errnum != EEXIST) {
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "Error happened in sys_open_l() errno:", errnum);
        return false;
    }
    TARQ_LOG(VOSK_SHM, DLT_LOG_INFO, "Found it! Remove!");
    if (unlink(knownInfo.name.c_str()) != 0) {
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "unlink() failed! errno:", errno);
        return false;
    }
    TARQ_LOG(VOSK_SHM, DLT_LOG_INFO, "unlink() succeeded.");
    return true;
}
