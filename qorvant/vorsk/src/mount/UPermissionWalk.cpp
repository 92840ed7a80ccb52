// Hands the tree of a mounted file system to the media user, on a thread of its own.
#include "qorvant/vorsk/src/mount/UPermissionWalk.h"

#include "qorvant/vorsk/src/base/ULog.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qlm::usb {

namespace {

constexpr mode_t kMediaMode = 0775;

} // namespace

UPermissionWalk::UPermissionWalk(std::string top, uid_t uid, gid_t gid, Limits limits)
    : mTop(std::move(top)), mUid(uid), mGid(gid), mLimits(limits)
{
    mThread = std::thread([this] { Run(); });
}

UPermissionWalk::~UPermissionWalk()
{
    Stop();
}

void UPermissionWalk::Stop()
{
    mStop = true;
    Wait();
}

void UPermissionWalk::Wait()
{
    if (mThread.joinable()) {
        mThread.join();
    }
}

void UPermissionWalk::Run()
{
    pthread_setname_np(pthread_self(), "qlm_uperm");
    const int top = ::open(mTop.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (top < 0) {
        ULOG(kLogFailure, "error in chmod %d %s", errno, std::strerror(errno));
        return;
    }
    Give(top, ".");
    // A file system mounted read-only keeps what it has: nothing below can change either.
    if (!mReadOnly) {
        Visit(top, 0);
    }
    ::close(top);
    if (mFailures != 0) {
        ULOG(kLogFailure, "error in chmod %d %s", mLastError, std::strerror(mLastError));
    }
    ULOG(kLogNormal, "permissions of %s: %zu entries, %zu failures%s", mTop.c_str(), mEntries, mFailures,
         mStop ? ", stopped" : (mEntries >= mLimits.entries ? ", limit reached" : ""));
}

void UPermissionWalk::Visit(int directory, int depth)
{
    // The stream gets a descriptor of its own: the caller keeps and closes `directory`.
    const int listed = ::dup(directory);
    DIR* entries = listed < 0 ? nullptr : ::fdopendir(listed);
    if (entries == nullptr) {
        if (listed >= 0) {
            ::close(listed);
        }
        ++mFailures;
        mLastError = errno;
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        if (mStop || mEntries >= mLimits.entries) {
            break;
        }
        ++mEntries;
        // Never through a link; a FIFO must not block the open, a device node is refused by
        // the nodev mount.
        const int fd = ::openat(directory, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ELOOP &&
                ::fchownat(directory, entry->d_name, mUid, mGid, AT_SYMLINK_NOFOLLOW) == 0) {
                continue;
            }
            ++mFailures;
            mLastError = errno;
            continue;
        }
        struct stat info {};
        if (::fstat(fd, &info) == 0 && (S_ISDIR(info.st_mode) || S_ISREG(info.st_mode))) {
            Give(fd, entry->d_name);
            if (S_ISDIR(info.st_mode) && depth + 1 < mLimits.depth) {
                Visit(fd, depth + 1);
            }
        }
        ::close(fd);
    }
    ::closedir(entries);
}

void UPermissionWalk::Give(int fd, const char* name)
{
    if (::fchown(fd, mUid, mGid) != 0 || ::fchmod(fd, kMediaMode) != 0) {
        mReadOnly = mReadOnly || errno == EROFS;
        ++mFailures;
        mLastError = errno;
        ULOG(kLogDetail, "no permissions for %s: %s", name, std::strerror(errno));
    }
}

} // namespace qlm::usb
