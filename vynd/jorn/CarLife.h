#pragma once

// The bridge to the CarLife process.

#include "vynd/jorn/TechnologyBridge.h"

namespace vyn {

// The bridge to the CarLife process (IPC id 1013).
class CCarlife : public CTechnologyBridge {
public:
    CCarlife();
    // The process's bridge, made on first use.
    static CCarlife* getInstance();
};

} // namespace vyn
