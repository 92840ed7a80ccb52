// The main display's geometry.

#include "libpavane/Sources/Core/CarPlayDisplayConfig.h"

#include "libpavane/Sources/Core/LogUtils.h"
#include "platform/airplay/Utilities.h"

CarPlayDisplayConfig::CarPlayDisplayConfig(uint32_t widthPixels, uint32_t heightPixels, uint32_t widthPhysical,
                                           uint32_t heightPhysical, uint32_t maxFPS,
                                           CarPlayPrimaryInputDevice primaryInputDevice)
    : mWidthPixels(widthPixels), mHeightPixels(heightPixels), mWidthPhysical(widthPhysical),
      mHeightPhysical(heightPhysical), mMaxFPS(maxFPS), mPrimaryInputDevice(primaryInputDevice)
{
    SUPLOG(kLogLevelTrace, "%s constructor", "CarPlayDisplayConfig");
    createDisplayUUID();
}

CarPlayDisplayConfig::CarPlayDisplayConfig(const CarPlayDisplayConfig& other) = default;

CarPlayDisplayConfig::~CarPlayDisplayConfig()
{
    SUPLOG(kLogLevelTrace, "%s destructor\n", "~CarPlayDisplayConfig");
}

void CarPlayDisplayConfig::createDisplayUUID()
{
    if (!mUUID.empty()) {
        return;
    }
    uint8_t uuid[16];
    UUIDGet(uuid);
    char text[128] = {};
    UUIDtoCString(uuid, 0, text);
    mUUID = text;
    SUPLOG(kLogLevelVerbose, "%s: Screen UUID(%s) is created\n", "createDisplayUUID", mUUID.c_str());
}
