// The CAN gateway's adapter: logs the day/night mode.

#include "selkra/src/jorn/CarLifeJORNFromCAN.h"

#include "selkra/src/utils/Log.h"

namespace {
constexpr const char* kCanLog = "selkra/src/jorn/CarLifeJORNFromCAN";

#define CAN_LOG(level, ...) CARLIFE_LOG(kCanLog, level, __VA_ARGS__)
} // namespace

CarLifeJORNFromCAN* CarLifeJORNFromCAN::getInstance()
{
    static CarLifeJORNFromCAN* instance = new CarLifeJORNFromCAN();
    return instance;
}

void CarLifeJORNFromCAN::receive_message(const char* packet, unsigned int length)
{
    if (packet == nullptr || length < kSignalBytes) {
        CAN_LOG(plumex::kTraceError, "[CARLIFE] CAN packet of %u bytes holds no signal; dropped", length);
        return;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(packet);
    const uint32_t signal = static_cast<uint32_t>(bytes[kSignalIdOffset]) << 24 |
                            static_cast<uint32_t>(bytes[kSignalIdOffset + 1]) << 16 |
                            static_cast<uint32_t>(bytes[kSignalIdOffset + 2]) << 8 | bytes[kSignalIdOffset + 3];
    if (signal == kDayNightSignal) {
        CAN_LOG(plumex::kTraceInfo, "[CARLIFE] DayNight mode: %d", bytes[kValueOffset]);
    } else {
        CAN_LOG(plumex::kTraceInfo, "[CARLIFE] This signal [0x%X] is not used", signal);
    }
}

#undef CAN_LOG
