// Device records as files. A file is written whole to a temporary name and renamed, so that a
// record is either the old one or the new one; a file whose size is not its record's is not a
// record and is read as absent.

#include "device_storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <iostream>
#include <set>
#include <vector>

namespace quenta::host {
namespace {

std::string storageDirectory;

std::string addressText(const bdAddr& address)
{
    char text[15];
    const uint8_t* a = address.addr;
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X%02X%02X%02X", a[5], a[4], a[3], a[2], a[1], a[0], a[6]);
    return text;
}

bool parseAddress(const std::string& text, bdAddr& address)
{
    if (text.size() != 14) {
        return false;
    }
    for (size_t i = 0; i < 7; ++i) {
        char* end = nullptr;
        const std::string two = text.substr(i * 2, 2);
        const unsigned long value = std::strtoul(two.c_str(), &end, 16);
        if (*end != '\0') {
            return false;
        }
        // The text is most significant first, the type last.
        address.addr[i < 6 ? 5 - i : 6] = static_cast<uint8_t>(value);
    }
    return true;
}

// The record's address sits at the same place in device and core records.
const bdAddr& keyOf(const void* record)
{
    return static_cast<const QJDB_DeviceRecord_t*>(record)->bdAddr;
}

std::string pathOf(uint32_t kind, const void* record)
{
    if (kind == QJDB_RECORD_HEADER) {
        return storageDirectory + "header.rec";
    }
    return storageDirectory + (kind == QJDB_RECORD_DEVICE ? "device-" : "core-") + addressText(keyOf(record)) + ".rec";
}

} // namespace

bool openDeviceStorage(const std::string& directory)
{
    storageDirectory = directory;
    if (storageDirectory.empty() || storageDirectory.back() != '/') {
        storageDirectory += '/';
    }
    if (mkdir(storageDirectory.c_str(), 0700) != 0 && errno != EEXIST) {
        std::cerr << "quenta-host: cannot use " << storageDirectory << ": " << std::strerror(errno) << std::endl;
        return false;
    }
    return true;
}

Boolean readRecord(uint32_t kind, void* record)
{
    const size_t size = QJDB_RecordSize(kind);
    if (size == 0) {
        return FALSE;
    }
    const std::string path = pathOf(kind, record);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return FALSE;
    }
    struct stat info {};
    std::vector<uint8_t> bytes(size);
    const bool whole = fstat(fd, &info) == 0 && static_cast<size_t>(info.st_size) == size &&
                       read(fd, bytes.data(), size) == static_cast<ssize_t>(size);
    close(fd);
    if (!whole) {
        std::cerr << "quenta-host: " << path << " is not a record of " << size << " bytes" << std::endl;
        return FALSE;
    }
    std::memcpy(record, bytes.data(), size);
    std::memset(bytes.data(), 0, bytes.size());
    return TRUE;
}

Boolean writeRecord(uint32_t kind, const void* record, Boolean deleteRecord)
{
    const size_t size = QJDB_RecordSize(kind);
    if (size == 0) {
        return FALSE;
    }
    const std::string path = pathOf(kind, record);
    if (deleteRecord) {
        return unlink(path.c_str()) == 0 || errno == ENOENT ? TRUE : FALSE;
    }
    const std::string temporary = path + ".new";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return FALSE;
    }
    const bool written = write(fd, record, size) == static_cast<ssize_t>(size) && fsync(fd) == 0;
    close(fd);
    if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return FALSE;
    }
    return TRUE;
}

Boolean enumerateRecords(uint32_t index, bdAddr* key)
{
    std::set<std::string> addresses;
    if (DIR* dir = opendir(storageDirectory.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            for (const char* prefix : {"device-", "core-"}) {
                const size_t length = std::strlen(prefix);
                if (name.compare(0, length, prefix) == 0 && name.size() == length + 14 + 4 &&
                    name.compare(name.size() - 4, 4, ".rec") == 0) {
                    addresses.insert(name.substr(length, 14));
                }
            }
        }
        closedir(dir);
    }
    if (index >= addresses.size()) {
        return FALSE;
    }
    auto it = addresses.begin();
    std::advance(it, index);
    return parseAddress(*it, *key) ? TRUE : FALSE;
}

} // namespace quenta::host
