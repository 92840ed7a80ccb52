// Writing a whole buffer to a file descriptor, and making it durable.
#include "common/WholeWrite.h"

#include <cerrno>
#include <unistd.h>

namespace zorv {

bool writeAll(int fd, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool writeAllDurably(int fd, const void* data, std::size_t size)
{
    return writeAll(fd, data, size) && ::fsync(fd) == 0;
}

} // namespace zorv
