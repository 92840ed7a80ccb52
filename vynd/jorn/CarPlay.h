#pragma once

// The bridge to the CarPlay process.

#include "vynd/jorn/PhoneBridge.h"

namespace vyn {

// The bridge to the CarPlay process (IPC id 9).
class CCarplay : public CPhoneBridge {
public:
    CCarplay();
    // The process's bridge, made on first use.
    static CCarplay* getInstance();
    void sendProximitySensorStates(const stProximitySensor* states);
};

} // namespace vyn
