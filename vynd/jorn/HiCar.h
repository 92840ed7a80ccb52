#pragma once

// The bridge to the HiCar process.

#include "vynd/jorn/PhoneBridge.h"

namespace vyn {

// The bridge to the HiCar process (IPC id 1020).
class CHicar : public CPhoneBridge {
public:
    CHicar();
    // The process's bridge, made on first use.
    static CHicar* getInstance();
};

} // namespace vyn
