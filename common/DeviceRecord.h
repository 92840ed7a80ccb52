#pragma once

// The DEVICE record, a stored format shared by the daemon, its files and the client library.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "common/DeviceEnums.h"
#include "common/Technology.h"

// The DEVICE record is a stored format: the known-devices file, the
// discovered-device shared memory, the database and the client library all
// hold its bytes. Every size and offset is pinned by the asserts below.

constexpr std::size_t DEVICE_TEXT_SIZE = 256;          // one text slot
constexpr std::size_t DEVICE_TEXT_MAX_LENGTH = 255;    // characters kept
constexpr std::size_t DEVICE_LINK_KEY_SIZE = 16;

static_assert(kTechnologyCount == 31 && TECH_MAX + 1 == kTechnologyCount,
              "every per-technology array has one byte per TECHNOLOGY_e value");

#pragma pack(push, 1)
// One serial-port entry; 771 bytes without alignment of its own.
struct SPP_INFORM_s {
    char serialPort[DEVICE_TEXT_SIZE];
    char uuid[DEVICE_TEXT_SIZE];
    char interfaceName[DEVICE_TEXT_SIZE];
    uint8_t mState;                  // BT_CONNECTION_STATUS_TYPE_e, 0 = none
    uint8_t checkCapabilityDone;     // 0 or 1
    uint8_t checkCapabilityOngoing;  // 0 or 1
};
#pragma pack(pop)

static_assert(sizeof(SPP_INFORM_s) == 771, "SPP_INFORM_s is 771 bytes");
static_assert(alignof(SPP_INFORM_s) == 1, "SPP_INFORM_s has no alignment");
static_assert(offsetof(SPP_INFORM_s, serialPort) == 0, "layout");
static_assert(offsetof(SPP_INFORM_s, uuid) == 256, "layout");
static_assert(offsetof(SPP_INFORM_s, interfaceName) == 512, "layout");
static_assert(offsetof(SPP_INFORM_s, mState) == 768, "layout");
static_assert(offsetof(SPP_INFORM_s, checkCapabilityDone) == 769, "layout");
static_assert(offsetof(SPP_INFORM_s, checkCapabilityOngoing) == 770, "layout");

// One phone or device. Create it zero-filled (DEVICE d{} or memset) and copy
// it as a whole block of bytes; it has no pointers and no constructor.
struct DEVICE {
    char mAttribute[ATTR_MAX][DEVICE_TEXT_SIZE];
    uint8_t mBtLinkKey[DEVICE_LINK_KEY_SIZE];
    uint8_t mSessionState[kTechnologyCount];
    uint8_t mMediumState[kTechnologyCount];
    uint8_t mDisconnectReason[kTechnologyCount];
    SPP_INFORM_s mUuid[UUID_MAX];
    uint8_t mPadding[2];  // explicit so that it is always zero
    uint32_t mDeviceType;
    uint8_t mSupportUpdateCnt[kTechnologyCount];
    uint8_t mConnectedUpdateCnt[kTechnologyCount];
    uint8_t mForcedLastConnectedUpdateCnt[kTechnologyCount];
    uint8_t mDataConfirmation[kTechnologyCount];
    uint8_t mSkipPontiloOnFirstRound;
    uint8_t mLastUsedNavi[kTechnologyCount];
};

static_assert(std::is_trivially_copyable<DEVICE>::value, "DEVICE is copied as bytes");
static_assert(std::is_standard_layout<DEVICE>::value, "DEVICE has a fixed layout");
static_assert(sizeof(DEVICE) == 12568, "DEVICE is 12,568 bytes");
static_assert(alignof(DEVICE) == 4, "DEVICE is 4-byte aligned");
static_assert(offsetof(DEVICE, mAttribute) == 0, "layout");
static_assert(offsetof(DEVICE, mBtLinkKey) == 9984, "layout");
static_assert(offsetof(DEVICE, mSessionState) == 10000, "layout");
static_assert(offsetof(DEVICE, mMediumState) == 10031, "layout");
static_assert(offsetof(DEVICE, mDisconnectReason) == 10062, "layout");
static_assert(offsetof(DEVICE, mUuid) == 10093, "layout");
static_assert(offsetof(DEVICE, mPadding) == 12406, "layout");
static_assert(offsetof(DEVICE, mDeviceType) == 12408, "layout");
static_assert(offsetof(DEVICE, mSupportUpdateCnt) == 12412, "layout");
static_assert(offsetof(DEVICE, mConnectedUpdateCnt) == 12443, "layout");
static_assert(offsetof(DEVICE, mForcedLastConnectedUpdateCnt) == 12474, "layout");
static_assert(offsetof(DEVICE, mDataConfirmation) == 12505, "layout");
static_assert(offsetof(DEVICE, mSkipPontiloOnFirstRound) == 12536, "layout");
static_assert(offsetof(DEVICE, mLastUsedNavi) == 12537, "layout");
