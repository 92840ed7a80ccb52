#include "dravo/src/DravoSettings.h"

#include "common/Settings.h"

#include <cstdlib>

namespace dravo {

const std::string& bootKpiFile()
{
    static const std::string path = zorv::setting("DRAVO_BOOT_KPI_FILE", "/debug/bootkpi/kpi_values");
    return path;
}

std::chrono::milliseconds watchdogPeriod()
{
    constexpr long kDefaultMs = 5000;
    const std::string text = zorv::setting("DRAVO_WATCHDOG_PERIOD_MS", "5000");
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // A setting that is not a positive number keeps the head unit's period.
    return std::chrono::milliseconds(end != text.c_str() && *end == '\0' && value > 0 ? value : kDefaultMs);
}

} // namespace dravo
