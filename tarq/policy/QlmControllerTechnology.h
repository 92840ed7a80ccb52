#pragma once
// Whether the controller lets one technology connect.

#include <atomic>
#include <cstdint>

#include "common/ControlMode.h"
#include "common/Technology.h"

// A record is disabled while disables outnumber enables; the count never goes below 0.
//
// mState is read without the controller's lock on the reconnect thread, hence atomic; the
// count changes only on the policy thread.
class QlmControllerTechnology {
public:
    QlmControllerTechnology(TECHNOLOGY_e _technology, VOSK_CM_TECH_e _cmTech)
        : mTechnology(_technology), mCmTech(_cmTech) {}
    virtual ~QlmControllerTechnology() = default;

    const TECHNOLOGY_e mTechnology;
    const VOSK_CM_TECH_e mCmTech;
    std::atomic<VOSK_CM_STATE_e> mState{VOSK_CM_STATE_ENABLED};
    int32_t mDisableCount = 0;
};
