// The append of one boot marker line to the boot-time measurement's file.
#include "common/BootMarkerFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zorv {

MarkerWrite appendBootMarker(const std::string& path, const std::string& text)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        return MarkerWrite::Absent;
    }
    std::string line = text;
    if (line.empty() || line.back() != '\n') {
        line += '\n';
    }
    // One write of the whole line, under the lock the other writers take too.
    const bool locked = ::flock(fd, LOCK_EX) == 0;
    const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    if (locked) {
        ::flock(fd, LOCK_UN);
    }
    ::close(fd);
    return written ? MarkerWrite::Written : MarkerWrite::Failed;
}

} // namespace zorv
