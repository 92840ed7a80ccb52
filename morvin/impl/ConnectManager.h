#pragma once

// The USB link's set-up while the engine connects a phone.

#include "common/HiCarRecords.h"

#include <atomic>
#include <cstdint>

namespace morvin {

class HicarUsbManager;

// Steps of the USB link's set-up while the engine connects a phone.
enum HiCar_ConnectSubState : std::int32_t {
    HICAR_CONNECT_SUB_IDLE = 0,
    HICAR_CONNECT_SUB_ATTACHED = 1,   // phone attached, its network function not requested yet
    HICAR_CONNECT_SUB_SWITCHED = 2,   // network function requested, waiting for the interface
    HICAR_CONNECT_SUB_LINKED = 3,     // interface present: address and announcement
};

// The engine's connection state, reported in order to the listener, and the link steps the
// connecting state runs one event apart on the event loop.
class CHiCarConnectManager {
public:
    static constexpr unsigned kInterfacePollMicros = 100000;

    static CHiCarConnectManager& getInstance();

    void Initialize();
    void Release();
    // Queues the state for the listener and announces it; repeated states are all reported.
    void updateConnectState(HiCar_ConnectState state);
    // Answers the sub-state before.
    HiCar_ConnectSubState updateConnectSubState(HiCar_ConnectSubState subState);
    void connectToDevice();

    HiCar_ConnectState getConnectState() const { return mConnectState; }
    HiCar_ConnectSubState getConnectSubState() const { return mSubState; }

    // The USB link the steps run on; null: the process's.
    void setUsbManager(HicarUsbManager* manager) { mUsbManager = manager; }

private:
    CHiCarConnectManager() = default;
    HicarUsbManager& usbManager();

    std::atomic<HiCar_ConnectState> mConnectState{HICAR_CONNECT_STATE_BOOT};
    std::atomic<HiCar_ConnectSubState> mSubState{HICAR_CONNECT_SUB_IDLE};
    std::atomic<HicarUsbManager*> mUsbManager{nullptr};
};

} // namespace morvin
