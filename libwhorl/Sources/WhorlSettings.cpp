// The switch's settings read from the environment.
#include "libwhorl/Sources/WhorlSettings.h"

#include "common/Settings.h"
#include "libwhorl/Sources/iAp2IpcHeader.h"

#include <cstdlib>

namespace whorl {

namespace {

// A whole decimal number of at least the floor; anything else keeps the default.
void readCount(const char* name, std::size_t floor, std::size_t& value)
{
    const std::string text = zorv::setting(name, "");
    if (text.empty()) {
        return;
    }
    char* end = nullptr;
    const unsigned long long number = std::strtoull(text.c_str(), &end, 10);
    if (end != nullptr && *end == '\0' && text[0] != '-' && number >= floor) {
        value = static_cast<std::size_t>(number);
    }
}

// A whole number of milliseconds, at least 1; anything else keeps the default.
void readMillis(const char* name, Millis& value)
{
    std::size_t count = static_cast<std::size_t>(value.count());
    readCount(name, 1, count);
    value = Millis(static_cast<Millis::rep>(count));
}

} // namespace

WhorlSettings WhorlSettings::fromEnvironment()
{
    WhorlSettings settings;
    settings.socketPath = zorv::setting("WHORL_SOCKET_PATH", settings.socketPath.c_str());
    settings.socketGroup = zorv::setting("WHORL_SOCKET_GROUP", "");
    // A limit below one header would refuse every message; such a value is ignored.
    readCount("WHORL_MAX_MESSAGE_BYTES", kReadyNoticeSize, settings.maxMessageBytes);
    readCount("WHORL_MAX_CLIENTS", 1, settings.maxClients);
    readCount("WHORL_MAX_PENDING_BYTES", kReadyNoticeSize, settings.maxPendingBytes);
    readCount("WHORL_MAX_OUTBOX_BYTES", kReadyNoticeSize, settings.maxOutboxBytes);
    readMillis("WHORL_IDENTIFY_MS", settings.identifyLimit);
    readMillis("WHORL_MESSAGE_STALL_MS", settings.messageStallLimit);
    readMillis("WHORL_OUTBOX_STALL_MS", settings.outboxStallLimit);
    return settings;
}

} // namespace whorl
