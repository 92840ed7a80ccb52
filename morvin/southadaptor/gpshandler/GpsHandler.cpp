// The GPS handler plug-in: slots and their delivery rounds.

#include "morvin/southadaptor/gpshandler/GpsHandler.h"
#include "morvin/southadaptor/gpshandler/GpsDelivery.h"

#include "morvin/impl/MorvinLog.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace gollan {
namespace {

constexpr unsigned kSlotFlags[4] = {kGpsSlotLocation, kGpsSlotDriving, kGpsSlotSensor, kGpsSlotHeadUnit};
// Slots in delivery order, with the time that must have passed since the slot's last delivery.
struct SlotRate {
    int slot;
    std::int64_t afterMs;
};
constexpr SlotRate kDeliveryOrder[4] = {{2, 24}, {1, 94}, {0, 979}, {3, 979}};

struct HandlerState {
    // Guards the slots, the callbacks and the delivery times: the HiCar SDK's threads write
    // slots and register callbacks, the delivery round reads and calls out under it.
    std::mutex mutex;
    gpsDataForHiCar_t slots{};
    std::unique_ptr<GpsDataCallbacks> callbacks;
    std::int64_t lastDelivery[4] = {};
};

HandlerState& handler()
{
    static HandlerState* state = new HandlerState;  // delivery threads run to process end
    return *state;
}

std::atomic<bool> gDrivingMode{false};

int getParams(std::int32_t* first, std::int32_t* second, std::int32_t* third)
{
    if (first != nullptr) {
        *first = 1;
    }
    if (second != nullptr) {
        *second = 10;
    }
    if (third != nullptr) {
        *third = 40;
    }
    return 0;
}

int noop()
{
    return 0;
}

constexpr unsigned kRoundMicros = 10000;

std::int64_t monotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Guards the delivery clock: set by the host's thread (tests), read by the delivery round;
// a leaf, taken alone.
std::mutex gClockMutex;
DeliveryClock gClock;

DeliveryClock deliveryClock()
{
    std::lock_guard<std::mutex> lock(gClockMutex);
    if (gClock.startLoop && gClock.nowMs) {
        return gClock;
    }
    DeliveryClock own;
    own.startLoop = [](std::function<unsigned()> round) {
        std::thread([round = std::move(round)] {
            for (;;) {
                std::this_thread::sleep_for(std::chrono::microseconds(round()));
            }
        }).detach();
    };
    own.nowMs = monotonicMs;
    return own;
}

} // namespace

void setDeliveryClock(DeliveryClock clock)
{
    std::lock_guard<std::mutex> lock(gClockMutex);
    gClock = std::move(clock);
}

int registerCallbacks(const GpsDataCallbacks* callbacks)
{
    std::lock_guard<std::mutex> lock(handler().mutex);
    if (callbacks != nullptr) {
        handler().callbacks = std::make_unique<GpsDataCallbacks>(*callbacks);
    }
    return 0;
}

int unregisterCallbacks()
{
    MLOG(morvin::kLogNormal, "[%s] -----begin-----", __func__);
    std::lock_guard<std::mutex> lock(handler().mutex);
    handler().callbacks.reset();
    return 0;
}

void deliverRound(std::int64_t nowMs)
{
    HandlerState& state = handler();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.callbacks) {
        return;
    }
    for (const SlotRate& rate : kDeliveryOrder) {
        const char* slot = state.slots.slots[rate.slot];
        auto* deliver = state.callbacks->onSlot[rate.slot];
        if (deliver != nullptr && nowMs - state.lastDelivery[rate.slot] > rate.afterMs && slot[0] != '\0') {
            state.lastDelivery[rate.slot] = nowMs;
            deliver(slot, static_cast<std::uint32_t>(std::strlen(slot)));
        }
    }
}

void resetHandler()
{
    HandlerState& state = handler();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.callbacks.reset();
    state.slots = gpsDataForHiCar_t{};
    std::fill(std::begin(state.lastDelivery), std::end(state.lastDelivery), 0);
}

} // namespace gollan

int DMSDPGetGpsHandler(GpsHandlerOps* ops)
{
    if (ops == nullptr) {
        return -2;
    }
    MLOG(morvin::kLogNormal, "[%s] -----begin-----", __func__);
    const gollan::DeliveryClock clock = gollan::deliveryClock();
    try {
        // The loop waits a tick before its first round, as it does between rounds.
        auto first = std::make_shared<bool>(true);
        clock.startLoop([nowMs = clock.nowMs, first] {
            if (!*first) {
                gollan::deliverRound(nowMs());
            }
            *first = false;
            return gollan::kRoundMicros;
        });
    } catch (const std::system_error&) {
        return -10;
    }
    ops->registerGPSDataCallback = gollan::registerCallbacks;
    ops->unRegisterGPSDataCallback = gollan::unregisterCallbacks;
    ops->getGPSParams = gollan::getParams;
    for (auto& entry : ops->reserved) {
        entry = gollan::noop;
    }
    return 0;
}

void gpsDataChanged(const gpsDataForHiCar_t& data, unsigned flags)
{
    gollan::HandlerState& state = gollan::handler();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (flags == 0) {
        state.slots = gpsDataForHiCar_t{};
        return;
    }
    for (int slot = 0; slot < 4; ++slot) {
        if ((flags & gollan::kSlotFlags[slot]) != 0) {
            char* to = state.slots.slots[slot];
            std::memset(to, 0, gpsDataForHiCar_t::kSlotSize);
            std::strncpy(to, data.slots[slot], gpsDataForHiCar_t::kSlotSize - 1);
        }
    }
}

void setCurrentDrivingMode(bool driving)
{
    gollan::gDrivingMode = driving;
}

bool getCurrentDrivingMode()
{
    return gollan::gDrivingMode;
}
