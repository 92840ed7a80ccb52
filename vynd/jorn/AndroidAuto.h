#pragma once

// The bridge to the Android Auto process.

#include "vynd/jorn/TechnologyBridge.h"

namespace vyn {

// The bridge to the Android Auto process (IPC id 2).
class CAndroidauto : public CTechnologyBridge {
public:
    CAndroidauto();
    // The process's bridge, made on first use.
    static CAndroidauto* getInstance();
};

} // namespace vyn
