#pragma once
// The communicator's record of one registered client.

#include <cstdint>
#include <memory>
#include <string>

#include "common/ClientId.h"
#include "common/ClientType.h"

// A client's state in the current confirmation round of a list notice.
enum SYNC_CLIENT_STATE_e : uint32_t {
    SYNC_CS_READY = 0,
    SYNC_CS_NOTIFIED = 1,
    SYNC_CS_CONFIRMED = 2,
    SYNC_CS_EXPIRED = 3,
    SYNC_CS_MAX = 4
};

// Whether a confirmation round runs.
enum SYNC_DETECT_STATE_e : uint32_t {
    SYNC_DS_READY = 0,
    SYNC_DS_WAITING = 1
};

// Copied by value: the identity is shared.
struct QlmClientInfo {
    std::shared_ptr<ClientId> mDBusId;
    std::string mSenderId;
    std::string mName;
    bool mMediaListNotified = false;
    bool mKnownListNotified = false;
    bool mTechActiveInfoNotified = false;
    SYNC_CLIENT_STATE_e mSyncState = SYNC_CS_MAX;
    int32_t mExpiredCount = 0;
    // 901 stands for a record that no registration filled.
    CLIENT_TYPE_e mClientType = static_cast<CLIENT_TYPE_e>(901);
};
