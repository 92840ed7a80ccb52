#pragma once
// One reconnect action and its outcome.

#include <cstdint>
#include <string>

#include "common/Technology.h"

// What a reconnect item asks the reconnect manager to do.
enum RECONNECT_ACTION_e : uint32_t {
    RECACT_START = 0,
    RECACT_START_BOOT_ON = 1,
    RECACT_START_LAST_CONNECTED = 2,
    RECACT_START_BT_LINKLOSS = 3,
    RECACT_START_WL_DISCON = 4,
    RECACT_START_WL_CONN_FAILED = 5,
    RECACT_STOP = 6,
    RECACT_START_ONE = 7,
    RECACT_START_ONE_FROM_APP = 8,
    RECACT_START_ONE_HFP_FOR_FRX = 9,
    RECACT_START_ONE_ON_CCC = 10,
    RECACT_START_ONE_BY_SPP = 11,
    RECACT_ENABLE = 12,
    RECACT_DISABLE = 13,
    RECACT_MAX = 14
};

// The kind of reconnect loop an item runs.
enum RECONNECT_TYPE_e : uint32_t {
    RECTYPE_ALL = 0,
    RECTYPE_ONCE = 1,
    RECTYPE_ONCE_CCC = 2,
    RECTYPE_REPEAT = 3,
    RECTYPE_MAX = 4
};

// Selects one field of the reconnect manager's current record for the
// single-field accessors, which carry every field as an unsigned number.
enum RECONNECT_INFO_e : uint32_t {
    RECINFO_ACTION = 0,
    RECINFO_ITER_COUNT = 1,
    RECINFO_LAST_TRIED_POSITION = 2,
    RECINFO_PRESET_DEVICE_ID = 3,
    RECINFO_PRESET_TECHNOLOGY = 4,
    RECINFO_DEVICE_ID = 5,
    RECINFO_TECHNOLOGY = 6,
    RECINFO_TECHNOLOGY_MINOR = 7,
    RECINFO_FORCED_FINISH = 8,
    RECINFO_STOP_CONDITION = 9,
    RECINFO_RESULT = 10,
    RECINFO_SUSPENDED = 11,
    RECINFO_MAX = 12
};

// Who a reconnector's connect request works for: its own attempt, or an
// application's request.
enum RECONNECTOR_REQUEST_e : uint32_t {
    REC_REQ_START = 0,
    REC_REQ_START_FROM_APP = 1,
    REC_REQ_MAX = 2
};

// Display names for the log, e.g. "(RECACT_START)"; "" for a value outside
// the enumeration.
const char* getReconnectActionName(RECONNECT_ACTION_e action);
const char* getReconnectTypeName(RECONNECT_TYPE_e type);
const char* getReconnectInfoName(RECONNECT_INFO_e info);

// Plain copyable value: a copy keeps mBasePointer, so every copy of an item
// carries the identity of the record in which it was first built.
class QlmReconnectInfo {
public:
    explicit QlmReconnectInfo(RECONNECT_ACTION_e action = RECACT_MAX)
        : mAction(action), mBasePointer(reinterpret_cast<uintptr_t>(this)) {}

    RECONNECT_ACTION_e mAction;
    RECONNECT_TYPE_e mType = RECTYPE_MAX;
    uint32_t mItCount = 0;
    uint32_t mLastPosition = 0;
    std::string mPresetDeviceId;
    TECHNOLOGY_e mPresetTechnology = TECH_MAX;
    std::string mDeviceId;
    TECHNOLOGY_e mTechnology = TECH_MAX;
    TECHNOLOGY_e mTechnologyMinor = TECH_MAX;
    bool mFromBtTurnOn = false;
    bool mForcedFinish = false;
    bool mMeetStopCondition = false;
    bool mResult = false;
    bool mSuspended = false;
    bool mAllowCarplayOnMaxSlot = false;
    uint64_t mBasePointer;
};
