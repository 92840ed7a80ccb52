#pragma once

// The lock, shared between processes, around the opening of an iAP link: a System V set of one
// semaphore (1 free, 0 held), named by its key on every call. The Bluetooth application's iAP2
// library takes the same key, so the two take turns. A holder's process that ends gives the
// semaphore back (undo). The set outlives the process.

#include <sys/types.h>

namespace IAP2 {

class CSema_iAP {
public:
    // `mode`: the access rights the set is created and opened with (IAP_SEMAPHORE_MODE).
    explicit CSema_iAP(mode_t mode = iapSemaphoreMode());
    ~CSema_iAP();
    CSema_iAP(const CSema_iAP&) = delete;
    CSema_iAP& operator=(const CSema_iAP&) = delete;

    // Creates the set with the value 1, or finds the existing one and leaves its value.
    bool createSemaphore(int key);
    // Takes the semaphore, waiting at most 3 seconds (through the service's clock).
    bool lockSemaphore(int key);
    bool unlockSemaphore(int key);

    // The settings shared with the iAP2 library: IAP_SEMAPHORE_KEY (default 213) and
    // IAP_SEMAPHORE_MODE (octal, default 0660: only the owner and its group may hold it).
    static int iapSemaphoreKey();
    static mode_t iapSemaphoreMode();

private:
    const mode_t mMode;
};

} // namespace IAP2
