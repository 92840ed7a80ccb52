#pragma once

// A lock-guarded list of wireless controller handles for the host.

#include "platform/airplay/AirPlayReceiver.h"

#include <mutex>

// A lock-guarded list of wireless controller handles (each retained while listed) for the
// host; empty until createArray().
class CarPlayControllerSync {
public:
    CarPlayControllerSync() = default;
    ~CarPlayControllerSync();
    CarPlayControllerSync(const CarPlayControllerSync&) = delete;
    CarPlayControllerSync& operator=(const CarPlayControllerSync&) = delete;

    // True only when it made the list.
    bool createArray();
    void releaseArray();
    // The handle's index, or -1 (also without a list).
    int getFirstIndexOfValue(CarPlayControllerRef controller);
    int getCount();
    CarPlayControllerRef getValueAtIndex(int index);
    // Appends a handle not listed yet; answers the resulting count (0 without a list).
    int appendController(CarPlayControllerRef controller);
    bool removeController(CarPlayControllerRef controller);
    void removeAllController();

private:
    int indexOf(CarPlayControllerRef controller) const;

    // Guards mArray: the receiver's browse callbacks add and remove, the host's thread reads; a leaf.
    std::mutex mMutex;
    CFMutableArrayRef mArray = nullptr;
};
