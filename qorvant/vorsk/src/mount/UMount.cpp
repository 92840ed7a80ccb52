// Mounting and unmounting of storage below the service's mount root.
#include "qorvant/vorsk/src/mount/UMount.h"

#include "common/Settings.h"
#include "qorvant/vorsk/src/base/ULog.h"
#include "qorvant/vorsk/src/base/UMisc.h"
#include "qorvant/vorsk/src/base/UPaths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qlm::usb {

namespace {

struct TypeRule {
    const char* given;
    const char* mounted;
    const char* options;
};

constexpr const char* kFatOptions = "fmask=113,dmask=002,shortname=winnt,utf8";

// The types the head unit can mount, with the driver and options each is mounted with.
const TypeRule kTypeRules[] = {
    {"vfat", "vfat", kFatOptions},
    {"msdos", "msdos", kFatOptions},
    {"fat", "tfat", kFatOptions},
    {"ext2", "ext2", ""},
    {"ext3", "ext3", ""},
    {"ext4", "ext4", ""},
    {"hfsplus", "thfsplus", ""},
    {"ntfs", "tntfs", "fmask=113,dmask=002,utf8"},
    {"exfat", "texfat", "fmask=113,dmask=002,hidden=ignore,utf8"},
    {"iso9660", "iso9660", ""},
    {"udf", "udf", ""},
};

const TypeRule* findRule(const char* fstype)
{
    for (const TypeRule& rule : kTypeRules) {
        if (fstype != nullptr && std::strcmp(rule.given, fstype) == 0) {
            return &rule;
        }
    }
    return nullptr;
}

// A directory of this service; one that holds further components must not be writable by
// others, so nobody can swap what lies below it. (The mount point itself may be: a mounted
// file system's top directory is given to the media user.)
bool isOwnDirectory(int fd, bool holdsComponents)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (!holdsComponents || (info.st_mode & (S_IWGRP | S_IWOTH)) == 0);
}

// The components of `path` below the mount root; false when it is not below the root or a
// component is "." or "..".
bool componentsBelowRoot(const std::string& path, std::vector<std::string>& components)
{
    const std::string root = UPaths::MountRoot();
    if (path.compare(0, root.size(), root) != 0) {
        return false;
    }
    components.clear();
    std::size_t start = root.size();
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        const std::string component = path.substr(start, end - start);
        if (component == "." || component == "..") {
            return false;
        }
        if (!component.empty()) {
            components.push_back(component);
        }
        start = end + 1;
    }
    return true;
}

// Where nobody but root (or this service's user) can swap what the folder holds: owned by
// one of them and not writable by others, unless sticky (then others cannot rename or remove
// what is not theirs).
bool isSafeParent(const struct stat& info)
{
    return S_ISDIR(info.st_mode) && (info.st_uid == 0 || info.st_uid == ::geteuid()) &&
           ((info.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (info.st_mode & S_ISVTX) != 0);
}

// The service's own mount root, made when missing; its descriptor, or -1 with a log line that
// says why the root was refused.
int openMountRoot()
{
    const std::string parentPath = UPaths::MountParent();
    const int parent = ::open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat info {};
    if (parent < 0 || ::fstat(parent, &info) != 0 || !isSafeParent(info)) {
        ULOG(kLogFailure, "mount root refused: %s is not a folder of root that only root may change (owner %d, mode %04o)",
             parentPath.c_str(), parent < 0 ? -1 : static_cast<int>(info.st_uid),
             parent < 0 ? 0u : static_cast<unsigned>(info.st_mode & 07777));
        if (parent >= 0) {
            ::close(parent);
        }
        return -1;
    }
    const std::string name = UPaths::MountRoot().substr(parentPath.size());
    const std::string leaf = name.substr(0, name.size() - 1);
    if (::mkdirat(parent, leaf.c_str(), 0755) != 0 && errno != EEXIST) {
        ULOG(kLogFailure, "can't create dir %s: %s", leaf.c_str(), std::strerror(errno));
        ::close(parent);
        return -1;
    }
    const int root = ::openat(parent, leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(parent);
    if (root < 0 || !isOwnDirectory(root, true)) {
        struct stat rootInfo {};
        const bool known = root >= 0 && ::fstat(root, &rootInfo) == 0;
        ULOG(kLogFailure, "mount root refused: %s is not a private folder of root (owner %d, mode %04o); "
                          "nothing is mounted until it is removed",
             UPaths::MountRoot().c_str(), known ? static_cast<int>(rootInfo.st_uid) : -1,
             known ? static_cast<unsigned>(rootInfo.st_mode & 07777) : 0u);
        if (root >= 0) {
            ::close(root);
        }
        return -1;
    }
    return root;
}

// A user or group setting: a name, or a number.
uid_t mediaUser()
{
    const std::string user = zorv::setting("VORSK_MEDIA_USER", "sint_sec_qorvant");
    if (const passwd* entry = ::getpwnam(user.c_str())) {
        return entry->pw_uid;
    }
    char* end = nullptr;
    const unsigned long number = std::strtoul(user.c_str(), &end, 10);
    return *end == '\0' && !user.empty() ? static_cast<uid_t>(number) : static_cast<uid_t>(-1);
}

gid_t mediaGroup()
{
    const std::string group = zorv::setting("VORSK_MEDIA_GROUP", "users");
    if (const struct group* entry = ::getgrnam(group.c_str())) {
        return entry->gr_gid;
    }
    char* end = nullptr;
    const unsigned long number = std::strtoul(group.c_str(), &end, 10);
    return *end == '\0' && !group.empty() ? static_cast<gid_t>(number) : static_cast<gid_t>(-1);
}

} // namespace

UMount::~UMount() = default;

UMount::UMount() : mOps(std::make_shared<USysMountOps>())
{
    ULOG(kLogLife, "constructor ptr:%p", static_cast<void*>(this));
}

void UMount::SetOps(std::shared_ptr<UMountOps> ops)
{
    mOps = std::move(ops);
}

bool UMount::IsSupportedType(const char* fstype)
{
    return findRule(fstype) != nullptr;
}

bool UMount::CreatePath(const std::string& path)
{
    std::vector<std::string> components;
    if (!componentsBelowRoot(path, components)) {
        ULOG(kLogFailure, "%s is not below the mount root", path.c_str());
        return false;
    }
    int fd = openMountRoot();
    if (fd < 0) {
        return false;
    }
    for (std::size_t i = 0; i < components.size(); ++i) {
        const std::string& component = components[i];
        if (::mkdirat(fd, component.c_str(), 0755) != 0 && errno != EEXIST) {
            ULOG(kLogFailure, "can't create dir %s: %s", component.c_str(), std::strerror(errno));
            ::close(fd);
            return false;
        }
        const int next = ::openat(fd, component.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        if (next < 0 || !isOwnDirectory(next, i + 1 < components.size())) {
            ULOG(kLogFailure, "refused mount path component %s: a link, or not a private directory of ours",
                 component.c_str());
            if (next >= 0) {
                ::close(next);
            }
            return false;
        }
        fd = next;
    }
    ::close(fd);
    return true;
}

void UMount::DeletePath(const std::string& path)
{
    std::vector<std::string> components;
    if (!componentsBelowRoot(path, components)) {
        return;
    }
    while (!components.empty()) {
        std::string directory = UPaths::MountRoot();
        for (const std::string& component : components) {
            directory += component + "/";
        }
        if (::rmdir(directory.c_str()) != 0) {
            return;  // not empty, or not there: the parents stay too
        }
        components.pop_back();
    }
}

bool UMount::IsRem()
{
    const std::int32_t state = m_rem.load();
    if (state != 0) {
        ULOG(kLogNormal, state == 1 ? "REM_ON" : "REM_OFF");
        return state == 1;
    }
    const std::optional<std::string> id = UString::GetInterfaceString(kDownloadIdPath, kDownloadIdName);
    if (!id) {
        ULOG(kLogNormal, "download_id not exist.");
        return false;
    }
    const bool rem = *id == "0x101" || *id == "0x102" || *id == "0x103";
    ULOG(kLogNormal, rem ? "%s, REM_ON" : "%s, REM_OFF", id->c_str());
    m_rem = rem ? 1 : 2;
    return rem;
}

void UMount::GiveToMediaUser(const std::string& target)
{
    const uid_t user = mediaUser();
    const gid_t group = mediaGroup();
    ULOG(kLogNormal, "chmod_command:%s", target.c_str());
    ULOG(kLogNormal, "chown_command:%s", target.c_str());
    if (user == static_cast<uid_t>(-1) || group == static_cast<gid_t>(-1)) {
        ULOG(kLogFailure, "error in chown %d %s", ENOENT, "no such user or group");
    }
    // A walk of the same mount point that still runs belongs to a file system that is gone.
    mWalks.erase(target);
    mWalks.emplace(target, std::make_unique<UPermissionWalk>(target, user, group));
}

int UMount::Mount(const char* source, const char* target, const char* fstype)
{
    if (source == nullptr || target == nullptr) {
        return EINVAL;
    }
    const TypeRule* rule = fstype == nullptr ? findRule("vfat") : findRule(fstype);
    if (rule == nullptr) {
        ULOG(kLogFailure, "file system %s is not mounted here", fstype);
        return EINVAL;
    }
    if (!CreatePath(target)) {
        ULOG(kLogFailure, "can't create dir");
        return EACCES;
    }
    unsigned long flags = MS_NOSUID | MS_NODEV | MS_NOATIME;
    if (!IsRem()) {
        flags |= MS_NOEXEC;
    }
    ULOG(kLogNormal, "fs:%s source:%s target:%s option:%s", rule->mounted, source, target, rule->options);
    int error = mOps->Mount(source, target, rule->mounted, flags, rule->options);
    if (error != 0) {
        ULOG(kLogFailure, "error in mount %d %s", error, std::strerror(error));
        error = mOps->Mount(source, target, rule->mounted, flags | MS_RDONLY, rule->options);
    }
    if (error != 0) {
        ULOG(kLogFailure, "error in mount %d %s", error, std::strerror(error));
        DeletePath(target);
        return error;
    }
    if (fstype != nullptr && (std::strncmp(fstype, "ext", 3) == 0 || std::strcmp(fstype, "hfsplus") == 0)) {
        GiveToMediaUser(target);
    }
    return 0;
}

int UMount::UnMount(const char* path)
{
    if (path == nullptr) {
        ULOG(kLogFailure, "mnt_path is null");
        return -1;
    }
    // The walk of this file system ends before it goes.
    mWalks.erase(path);
    const int error = mOps->Unmount(path, MNT_FORCE | MNT_DETACH);
    if (error != 0) {
        ULOG(kLogFailure, "error in umount2 %d %s", error, std::strerror(error));
        return -1;
    }
    DeletePath(path);
    return 0;
}

int UMount::UnMountForcibly(const char* path)
{
    if (path == nullptr) {
        ULOG(kLogFailure, "mnt_path is null");
        return -1;
    }
    mWalks.erase(path);
    const int ret = mOps->Unmount(path, MNT_DETACH);
    ULOG(kLogNormal, "ghost %s mount alive ret: %d", path, ret);
    return ret == 0 ? 0 : -1;
}

} // namespace qlm::usb
