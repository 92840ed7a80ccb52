#pragma once
// Whether diagnosis has one projection technology (a VOSK_CM_TECH_e value) enabled.

#include <cstdint>

// Every technology starts enabled at each start of the daemon.
class QlmDiagTechnology {
public:
    explicit QlmDiagTechnology(uint32_t _technology) : mTechnology(_technology) {}
    virtual ~QlmDiagTechnology() = default;

    uint32_t mTechnology;
    bool mDiagState = true;
};
