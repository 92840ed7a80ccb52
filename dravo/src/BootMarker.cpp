// The HiCar service's boot markers in the boot-time measurement's file.
#include "dravo/src/BootMarker.h"

#include "dravo/src/DravoLog.h"
#include "dravo/src/DravoSettings.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace dravo {

void place_marker(const char* text)
{
    constexpr std::size_t kMarkerLimit = 49;
    char marker[kMarkerLimit + 1] = {};
    if (text != nullptr) {
        std::strncpy(marker, text, kMarkerLimit);
    }
    const int fd = ::open(bootKpiFile().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    if (::write(fd, marker, std::strlen(marker)) < 0) {
        HC_LOG(plumex::kTraceError, "[HiCar] failed to write place_marker");
    }
    ::close(fd);
}

} // namespace dravo
