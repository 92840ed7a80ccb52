// The reads of the HiCar service's settings.
#include "dravo/src/DravoSettings.h"

#include "common/Settings.h"

#include <algorithm>
#include <cstdlib>

namespace dravo {

const std::string& bootKpiFile()
{
    static const std::string path = zorv::setting("DRAVO_BOOT_KPI_FILE", "/debug/bootkpi/kpi_values");
    return path;
}

namespace {

// A duration setting in milliseconds; one that is not a positive number keeps the default.
std::chrono::milliseconds millisecondsSetting(const char* name, long defaultMs)
{
    const std::string text = zorv::setting(name, std::to_string(defaultMs).c_str());
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    return std::chrono::milliseconds(end != text.c_str() && *end == '\0' && value > 0 ? value : defaultMs);
}

} // namespace

std::chrono::milliseconds watchdogPeriod()
{
    return millisecondsSetting("DRAVO_WATCHDOG_PERIOD_MS", 5000);
}

const std::string& coverArtDir()
{
    static const std::string path = zorv::directorySetting("DRAVO_COVERART_DIR", "/tmp/tolvane/");
    return path;
}

std::chrono::milliseconds braxAnswerWait()
{
    return millisecondsSetting("DRAVO_BRAX_ANSWER_WAIT_MS", 3000);
}

const std::string& carId()
{
    static const std::string id = zorv::setting("DRAVO_CAR_ID", "QWTMZ-1987-PLOKNUBYVRCX");
    return id;
}

const std::array<std::string, kBrandRows>& brandTable()
{
    static const std::array<std::string, kBrandRows> table = [] {
        constexpr std::size_t kBrandLimit = 19;
        std::array<std::string, kBrandRows> rows;
        rows[0] = "Platform";
        for (std::size_t i = 1; i < kBrandRows; ++i) {
            rows[i] = "Brand " + std::to_string(i);
        }
        const std::string text = zorv::setting("DRAVO_BRAND_TABLE", "");
        std::size_t start = 0;
        for (std::size_t row = 0; row < kBrandRows && !text.empty() && start <= text.size(); ++row) {
            const std::size_t end = std::min(text.find(',', start), text.size());
            rows[row] = text.substr(start, std::min(end - start, kBrandLimit));
            start = end + 1;
        }
        return rows;
    }();
    return table;
}

} // namespace dravo
