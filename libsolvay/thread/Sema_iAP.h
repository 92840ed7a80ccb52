#pragma once
// The lock, shared between processes, around the opening of an iAP session: the System V set
// of one semaphore named by the key on every call (common/IapSemaphore.h), created with the
// access rights of IAP_SEMAPHORE_MODE (default 0660).

#include <sys/types.h>

namespace IAP2 {

class CSema_iAP {
public:
    CSema_iAP();
    ~CSema_iAP();
    CSema_iAP(const CSema_iAP&) = delete;
    CSema_iAP& operator=(const CSema_iAP&) = delete;

    // Creates the set with the value 1, or opens the existing one and leaves its value.
    bool createSemaphore(int key);
    // Takes the semaphore, waiting at most 3 seconds (through the library's wait seam).
    bool lockSemaphore(int key);
    bool unlockSemaphore(int key);

private:
    const mode_t mMode;
};

} // namespace IAP2
