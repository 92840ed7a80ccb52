// Appends a boot marker line to the boot-time measurement's file under the file's lock.

#include "vynd/core/BootMarker.h"

#include "common/BootMarkerFile.h"
#include "common/Settings.h"
#include "vynd/common/VynLog.h"

#include <cstring>
#include <string>

namespace vyn::core {
namespace {

constexpr std::size_t kMarkerBufferSize = 50;
constexpr int kMarkerLogChannel = 3584;

const std::string& bootKpiFile()
{
    static const std::string path = zorv::setting("VYND_BOOT_KPI_FILE", "/debug/bootkpi/kpi_values");
    return path;
}

} // namespace

void place_marker(const char* text)
{
    char marker[kMarkerBufferSize] = {};
    if (text != nullptr) {
        std::strncpy(marker, text, kMarkerBufferSize - 1);
    }
    // The daemon writes the same file: the marker is appended as a line under the file's lock.
    if (zorv::appendBootMarker(bootKpiFile(), marker) == zorv::MarkerWrite::Failed) {
        zq_log_print(__FILE__, __func__, __LINE__, kLogError, kMarkerLogChannel, 0,
                     "[VYN][Manager] failed to write place_marker");
    }
}

} // namespace vyn::core
