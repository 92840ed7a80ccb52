#pragma once

// The GPS handler plug-in that the HiCar SDK obtains with DMSDPGetGpsHandler: it keeps the
// latest sentence of each of four slots and delivers them to the SDK's callbacks from its own
// thread, each slot at its own rate.

#include "platform/hicarsdk/PluginInterface.h"

#include <cstddef>
#include <cstdint>
#include <functional>

// Four text slots of 256 bytes: location (GGA then RMC), driving, motion sensors, head unit.
struct gpsDataForHiCar_t {
    static constexpr std::size_t kSlotSize = 256;
    char slots[4][kSlotSize];
};
static_assert(sizeof(gpsDataForHiCar_t) == 1024);

// The flag bit of each slot.
constexpr unsigned kGpsSlotLocation = 0x1;
constexpr unsigned kGpsSlotDriving = 0x10;
constexpr unsigned kGpsSlotSensor = 0x100;
constexpr unsigned kGpsSlotHeadUnit = 0x1000;

// The SDK's receivers of the four slots (GpsDataCallbacks) and the handler's operations as the
// SDK calls them (GpsHandlerOps) are the SDK's records.
extern "C" {

// Fills the table and starts a delivery loop, a round every 10 ms: 0; -2 for a null table;
// -10 when the loop's thread cannot start.
__attribute__((visibility("default"))) int DMSDPGetGpsHandler(GpsHandlerOps* ops);

} // extern "C"

namespace gollan {

// The clock of the delivery rounds: how a round loop runs (each round answers the microseconds
// to wait before the next) and the monotonic time in milliseconds that a round reads. The
// engine hands its own clock, which tests step; without one the plug-in runs each loop on a
// thread of its own with the system's monotonic clock.
struct DeliveryClock {
    std::function<void(std::function<unsigned()> round)> startLoop;
    std::function<std::int64_t()> nowMs;
};
__attribute__((visibility("default"))) void setDeliveryClock(DeliveryClock clock);

} // namespace gollan

// The engine's side: new sentences for the slots whose flag bits are set (flags 0 empties all).
__attribute__((visibility("default"))) void gpsDataChanged(const gpsDataForHiCar_t& data, unsigned flags);
__attribute__((visibility("default"))) void setCurrentDrivingMode(bool driving);
__attribute__((visibility("default"))) bool getCurrentDrivingMode();
