// Access to the device-list objects, which hold link keys and Wi-Fi passphrases.
#include "tarq/storage/DeviceListAccess.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/Settings.h"

namespace tarq::storage {

namespace {

constexpr std::size_t kLargestGroupEntry = 1 << 20;

bool isNumber(const std::string& text)
{
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// A number that is no valid group (out of range, or the "no change" value of fchown) is
// refused rather than wrapped into another group.
bool parseGroupNumber(const std::string& text, gid_t& gid)
{
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    const gid_t noGroup = static_cast<gid_t>(-1);
    if (errno == ERANGE || value >= static_cast<unsigned long long>(noGroup)) {
        return false;
    }
    gid = static_cast<gid_t>(value);
    return true;
}

bool lookUpGroup(const std::string& name, gid_t& gid)
{
    const long suggested = sysconf(_SC_GETGR_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    struct group entry {};
    struct group* found = nullptr;
    int error = 0;
    // A group with many members needs more room than the system suggests.
    while ((error = getgrnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < kLargestGroupEntry) {
        buffer.resize(buffer.size() * 2);
    }
    if (error != 0 || found == nullptr) {
        return false;
    }
    gid = found->gr_gid;
    return true;
}

// The mode is set first, so the object is restricted even when the group cannot be given.
bool applyAccess(int fd, mode_t mode, int& errnum)
{
    if (fchmod(fd, mode) != 0) {
        errnum = errno;
        return false;
    }
    gid_t gid = getegid();
    if (!deviceListGroup(gid)) {
        errnum = EINVAL;
        return false;
    }
    if (fchown(fd, static_cast<uid_t>(-1), gid) != 0) {
        errnum = errno;
        return false;
    }
    errnum = 0;
    return true;
}

} // namespace

bool deviceListGroup(gid_t& gid)
{
    gid = getegid();
    const std::string group = zorv::setting("TARQ_FILE_GROUP", "");
    if (group.empty()) {
        return true;
    }
    if (isNumber(group)) {
        return parseGroupNumber(group, gid);
    }
    return lookUpGroup(group, gid);
}

bool restrictObjectAccess(int fd, int& errnum)
{
    return applyAccess(fd, kDeviceListObjectMode, errnum);
}

bool isOwnObject(int fd)
{
    struct stat info {};
    return fstat(fd, &info) == 0 && info.st_uid == geteuid();
}

} // namespace tarq::storage
