// The album-art files that the head unit's image server serves.
#include "dravo/src/JORNservice/HC_albumart.h"

#include "dravo/src/DravoLog.h"
#include "dravo/src/DravoSettings.h"

#include "common/WholeWrite.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string fileName(unsigned number)
{
    return "hicar_coverart_" + std::to_string(number) + ".png";
}

// The directory path without its closing "/", so that opening it does not follow a link.
std::string directoryPath()
{
    std::string path = dravo::coverArtDir();
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

} // namespace

int CAlbumArtFiles::openDirectory()
{
    const std::string path = directoryPath();
    if (::mkdir(path.c_str(), 0755) == 0) {
        // The image server reads the files whatever the process's umask.
        ::chmod(path.c_str(), 0755);
    } else if (errno != EEXIST) {
        HC_LOG(plumex::kTraceError, "[HC] cannot make the album-art directory %s: %s\n", path.c_str(),
               std::strerror(errno));
        return -1;
    }
    const int directory = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (directory < 0) {
        HC_LOG(plumex::kTraceError, "[HC] album-art directory %s refused (not a directory of its own: %s)\n",
               path.c_str(), std::strerror(errno));
        return -1;
    }
    struct stat status {};
    if (::fstat(directory, &status) != 0 || status.st_uid != ::geteuid()) {
        HC_LOG(plumex::kTraceError, "[HC] album-art directory %s refused: it belongs to another user\n", path.c_str());
        ::close(directory);
        return -1;
    }
    return directory;
}

bool CAlbumArtFiles::writeFile(int directory, const std::string& name, const char* bytes, int size)
{
    const std::string temporary = "." + name + ".part";
    int file = ::openat(directory, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (file < 0 && errno == EEXIST) {
        // Left by an earlier run, or planted: removing the name never touches what it points to.
        ::unlinkat(directory, temporary.c_str(), 0);
        file = ::openat(directory, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    }
    if (file < 0) {
        HC_LOG(plumex::kTraceError, "[HC] cannot create %s: %s\n", temporary.c_str(), std::strerror(errno));
        return false;
    }
    HC_LOG(plumex::kTraceInfo, "[HC] ofstream is writing...\n");
    // On the disk before the rename: a power cut then leaves the old picture or the new one whole.
    bool written = ::fchmod(file, 0644) == 0 && zorv::writeAllDurably(file, bytes, static_cast<std::size_t>(size));
    written = ::close(file) == 0 && written;
    // The rename replaces whatever holds the name, a planted link included, without following it.
    if (!written || ::renameat(directory, temporary.c_str(), directory, name.c_str()) != 0) {
        HC_LOG(plumex::kTraceError, "[HC] cannot write %s: %s\n", name.c_str(), std::strerror(errno));
        ::unlinkat(directory, temporary.c_str(), 0);
        return false;
    }
    return true;
}

std::string CAlbumArtFiles::makeAlbumArtImageFile(const char* bytes, int size)
{
    if (bytes == nullptr) {
        HC_LOG(plumex::kTraceInfo, "[HC]There's no albumArt\n");
        return "";
    }
    HC_LOG(plumex::kTraceInfo, "[HC]Saving albumArt ....\n");
    std::lock_guard<std::mutex> lock(mMutex);
    const int directory = openDirectory();
    if (directory < 0) {
        return "";
    }
    const std::string name = fileName(mCounter);
    HC_LOG(plumex::kTraceInfo, "[HC] filePath:%s\n", (dravo::coverArtDir() + name).c_str());
    const bool written = writeFile(directory, name, bytes, size < 0 ? 0 : size);
    // The picture before goes only once the new one is in place: a service killed in between
    // leaves one picture whole, never none.
    if (written && mCounter > 0 && ::unlinkat(directory, fileName(mCounter - 1).c_str(), 0) != 0) {
        HC_LOG(plumex::kTraceWarning, "[HC] Error deleting file\n");
    }
    ::close(directory);
    // The number moves on in any case: the next file never takes the name of one that failed.
    ++mCounter;
    if (!written) {
        return "";
    }
    HC_LOG(plumex::kTraceInfo, "[HC] Completed make file albumArt :%s \n", name.c_str());
    return name;
}
