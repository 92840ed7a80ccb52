#include "libwhorl/Sources/WhorlSettings.h"

#include "common/Settings.h"
#include "libwhorl/Sources/iAp2IpcHeader.h"

#include <cstdlib>

namespace whorl {

WhorlSettings WhorlSettings::fromEnvironment()
{
    WhorlSettings settings;
    settings.socketPath = zorv::setting("WHORL_SOCKET_PATH", settings.socketPath.c_str());
    settings.socketGroup = zorv::setting("WHORL_SOCKET_GROUP", "");
    const std::string limit = zorv::setting("WHORL_MAX_MESSAGE_BYTES", "");
    if (!limit.empty()) {
        char* end = nullptr;
        const unsigned long long value = std::strtoull(limit.c_str(), &end, 10);
        // A limit below one header would refuse every message; such a value is ignored.
        if (end != nullptr && *end == '\0' && value >= kReadyNoticeSize) {
            settings.maxMessageBytes = static_cast<std::size_t>(value);
        }
    }
    return settings;
}

} // namespace whorl
