#pragma once
// The permission record that the IPC frame hands to the daemon.

#include <cstdint>
#include <list>

#include "common/Technology.h"

// The permission record that the IPC frame hands to the daemon: the location and microphone
// master switches and the per-service switches.
struct QlmPermInfoSub {
    TECHNOLOGY_e mService = TECH_MAX;
    int mPermissionType = 0;  // 0 location, 1 microphone
    uint8_t mSubSwitch = 0;
};

struct QlmPermInfoMasterSub {
    int mLocationMaster = 0;
    int mMicrophoneMaster = 0;
    std::list<QlmPermInfoSub> mSubs;
};
