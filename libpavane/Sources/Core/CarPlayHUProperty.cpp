// The head unit as the host describes it.

#include "libpavane/Sources/Core/CarPlayHUProperty.h"

#include "libpavane/Sources/Core/LogUtils.h"

CarPlayHUProperty::CarPlayHUProperty(const CarPlayAudioConfig& audioConfig, const std::string& deviceID,
                                     const CarPlayDisplayConfig& mainDisplay, const CarPlayHIDConfig& hidConfig,
                                     const std::string& manufacturer, const std::string& model, bool rightHandDrive)
{
    SUPLOG(kLogLevelTrace, "%s constructor", "CarPlayHUProperty");
    setAudioConfig(audioConfig);
    setMainDisplayConfig(mainDisplay);
    setHIDConfig(hidConfig);
    mDeviceID = deviceID;
    mManufacturer = manufacturer;
    mModel = model;
    mRightHandDrive.store(rightHandDrive);
    mConfigured = true;
    if (!mDeviceID.empty()) {
        SUPLOG(kLogLevelInfo, "%s: device ID = %s", "CarPlayHUProperty",
               LogFactory::getSecuredString(mDeviceID).c_str());
    }
}

CarPlayHUProperty::~CarPlayHUProperty()
{
    SUPLOG(kLogLevelTrace, "%s destructor\n", "~CarPlayHUProperty");
}

void CarPlayHUProperty::setAudioConfig(const CarPlayAudioConfig& config)
{
    mAudioConfig = std::make_shared<CarPlayAudioConfig>(config);
}

void CarPlayHUProperty::setMainDisplayConfig(const CarPlayDisplayConfig& config)
{
    mMainDisplayConfig = std::make_shared<CarPlayDisplayConfig>(config);
}

void CarPlayHUProperty::setHIDConfig(const CarPlayHIDConfig& config)
{
    mHIDConfig = std::make_shared<CarPlayHIDConfig>(config);
}

void CarPlayHUProperty::setVehicleInformation(const CarPlayVehicleInformation& information)
{
    mVehicleInformation.store(std::make_shared<CarPlayVehicleInformation>(information));
}

void CarPlayHUProperty::setBluetoothIDs(const std::string& ids)
{
    mBluetoothIDs = ids;
    SUPLOG(kLogLevelInfo, "%s: Bluetooth ID = %s", "setBluetoothIDs", LogFactory::getSecuredString(mBluetoothIDs).c_str());
}

void CarPlayHUProperty::setDeviceID(const std::string& id)
{
    mDeviceID = id;
    SUPLOG(kLogLevelInfo, "%s: Device ID = %s", "setDeviceID", LogFactory::getSecuredString(mDeviceID).c_str());
}

void CarPlayHUProperty::setLimitedUIElements(uint32_t elements)
{
    mLimitedUIElements = elements;
    SUPLOG(kLogLevelInfo, "%s: %08X", "setLimitedUIElements", elements);
}

void CarPlayHUProperty::setLimitedUI(bool on)
{
    mLimitedUI.store(on ? 1 : -1);
    SUPLOG(kLogLevelInfo, "%s: %d", "setLimitedUI", on ? 1 : -1);
}

void CarPlayHUProperty::setWirelessCarPlay(bool on)
{
    mWirelessCarPlay = on;
    SUPLOG(kLogLevelInfo, "%s: Wireless CarPlay = %s", "setWirelessCarPlay", on ? "on" : "off");
}
