// Writes cover-art files safely into the image server's folder.

#include "selkra/src/core/CoverArtStore.h"

#include "common/Settings.h"
#include "common/WholeWrite.h"
#include "selkra/src/utils/Log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr const char* kCoverLog = "selkra/src/core/CoverArtStore";
constexpr mode_t kDirectoryMode = 0755;
constexpr mode_t kFileMode = 0644;

#define COVER_LOG(level, ...) CARLIFE_LOG(kCoverLog, level, __VA_ARGS__)

} // namespace

std::string CoverArtStore::defaultDirectory()
{
    return zorv::directorySetting("SELKRA_COVER_ART_DIR", "/tmp/tolvane/");
}

CoverArtStore::CoverArtStore(std::string directory) : mDirectory(std::move(directory)) {}

bool CoverArtStore::usableDirectory() const
{
    // Without its final "/": a trailing "/" would make lstat follow a link.
    std::string folder = mDirectory;
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0) {
        if (errno != ENOENT || mkdir(folder.c_str(), kDirectoryMode) != 0 || lstat(folder.c_str(), &info) != 0) {
            COVER_LOG(plumex::kTraceError, "[CARLIFE] cover-art folder %s cannot be made: %s", mDirectory.c_str(),
                      strerror(errno));
            return false;
        }
    }
    // A link or another user's folder could send the files anywhere: it is not written into.
    if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid()) {
        COVER_LOG(plumex::kTraceError, "[CARLIFE] cover-art folder %s refused: not a folder of this user",
                  mDirectory.c_str());
        return false;
    }
    return true;
}

bool CoverArtStore::write(const std::string& name, const void* data, std::size_t size) const
{
    if (!usableDirectory()) {
        return false;
    }
    const std::string path = mDirectory + name;
    const std::string temporary = path + ".part";
    // A leftover of an interrupted write (a link included) is removed, never followed.
    unlink(temporary.c_str());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
    if (fd < 0) {
        return false;
    }
    // On the disk before the rename: a power cut then leaves the old cover or the new one whole.
    const bool written = fchmod(fd, kFileMode) == 0 && zorv::writeAllDurably(fd, data, size);
    const bool closed = close(fd) == 0;
    if (!written || !closed || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool CoverArtStore::remove(const std::string& name) const
{
    return unlink((mDirectory + name).c_str()) == 0;
}

#undef COVER_LOG
