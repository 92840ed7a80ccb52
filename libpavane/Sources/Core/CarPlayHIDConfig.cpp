// HID input device records and their UIDs.

#include "libpavane/Sources/Core/CarPlayHIDConfig.h"

#include "libpavane/Sources/Core/LogUtils.h"

uint32_t CarPlayHIDInfo::sNextUID = 0;

namespace {

// Device UIDs may be handed out while host threads build records on their own.
std::mutex& uidMutex()
{
    // Guards the next UID: taken by every host thread that builds a HID record; a leaf.
    static auto* mutex = new std::mutex();
    return *mutex;
}

uint32_t takeDeviceUID()
{
    std::lock_guard<std::mutex> lock(uidMutex());
    return CarPlayHIDInfo::sNextUID++;
}

} // namespace

CarPlayHIDInfo::CarPlayHIDInfo(uint16_t countryCode, uint16_t productID, uint16_t vendorID,
                               const std::vector<uint8_t>& descriptor)
    : mCountryCode(countryCode), mProductID(productID), mVendorID(vendorID), mDescriptor(descriptor),
      mDeviceUID(takeDeviceUID())
{
}

CarPlayHIDConfig::CarPlayHIDConfig()
{
    SUPLOG(kLogLevelTrace, "%s constructor", "CarPlayHIDConfig");
}

CarPlayHIDConfig::~CarPlayHIDConfig()
{
    SUPLOG(kLogLevelTrace, "%s destructor\n", "~CarPlayHIDConfig");
}

void CarPlayHIDConfig::setTouchScreen(const CarPlayHIDInfo& info, bool hiFi)
{
    if (hiFi) {
        mHasHiFiTouchScreen = true;
    } else {
        mHasLoFiTouchScreen = true;
    }
    mTouchScreen = std::make_shared<CarPlayHIDInfo>(info);
}

void CarPlayHIDConfig::setKnob(const CarPlayHIDInfo& info)
{
    mHasKnob = true;
    mKnob = std::make_shared<CarPlayHIDInfo>(info);
}

void CarPlayHIDConfig::setButton(const CarPlayHIDInfo& info)
{
    mHasButton = true;
    mButton = std::make_shared<CarPlayHIDInfo>(info);
}

void CarPlayHIDConfig::setTelephony(const CarPlayHIDInfo& info)
{
    mHasTelephony = true;
    mTelephony = std::make_shared<CarPlayHIDInfo>(info);
}

void CarPlayHIDConfig::setTouchpad(const CarPlayHIDInfo& info)
{
    mHasTouchpad = true;
    mTouchpad = std::make_shared<CarPlayHIDInfo>(info);
}

void CarPlayHIDConfig::setHumanPresence(const CarPlayHIDInfo& info)
{
    mHasHumanPresence = true;
    mHumanPresence = std::make_shared<CarPlayHIDInfo>(info);
}
