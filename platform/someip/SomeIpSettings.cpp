#include "platform/someip/SomeIpSettings.h"

#include "common/Settings.h"

#include <cstdlib>

namespace someip {
namespace {

long numberSetting(const char* name, long defaultValue, long largest)
{
    const std::string text = zorv::setting(name, "");
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && value >= 0 && value <= largest ? value : defaultValue;
}

} // namespace

std::string serverHost()
{
    return zorv::setting("SOMEIP_SERVER_HOST", "127.0.0.1");
}

std::uint16_t serverPort()
{
    return static_cast<std::uint16_t>(numberSetting("SOMEIP_SERVER_PORT", 30490, 65535));
}

std::chrono::milliseconds findTimeout()
{
    return std::chrono::milliseconds(numberSetting("SOMEIP_FIND_TIMEOUT_MS", 500, 60000));
}

} // namespace someip
