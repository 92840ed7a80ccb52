// The vehicle information reported to the phone.

#include "libpavane/Sources/Core/CarPlayVehicleInformation.h"

#include "libpavane/Sources/Core/LogUtils.h"

CarPlayElectronicTollCollection::CarPlayElectronicTollCollection(bool active) : mActive(active)
{
    SUPLOG(kLogLevelTrace, "%s constructor: %s", "CarPlayElectronicTollCollection", active ? "true" : "false");
}

CarPlayElectronicTollCollection::~CarPlayElectronicTollCollection()
{
    SUPLOG(kLogLevelTrace, "%s destructor\n", "~CarPlayElectronicTollCollection");
}

CarPlayNavigationAidDriving::CarPlayNavigationAidDriving(bool active) : mActive(active)
{
    SUPLOG(kLogLevelVerbose, "%s constructor: %s", "CarPlayNavigationAidDriving", active ? "true" : "false");
}

CarPlayNavigationAidDriving::~CarPlayNavigationAidDriving()
{
    SUPLOG(kLogLevelVerbose, "%s destructor\n", "~CarPlayNavigationAidDriving");
}

CarPlayTouchpadSettings::CarPlayTouchpadSettings(uint64_t hapticFeedbackTypes)
    : mTouchpadSensitivity(0.5), mHapticFeedbackTypes(hapticFeedbackTypes)
{
    SUPLOG(kLogLevelVerbose, "%s constructor: %d", "CarPlayTouchpadSettings", static_cast<int>(hapticFeedbackTypes));
}

CarPlayTouchpadSettings::~CarPlayTouchpadSettings()
{
    SUPLOG(kLogLevelVerbose, "%s destructor\n", "~CarPlayTouchpadSettings");
}

CarPlayUserPreferences::CarPlayUserPreferences()
{
    SUPLOG(kLogLevelVerbose, "%s constructor", "CarPlayUserPreferences");
}

CarPlayUserPreferences::~CarPlayUserPreferences()
{
    SUPLOG(kLogLevelVerbose, "%s destructor\n", "~CarPlayUserPreferences");
}

void CarPlayUserPreferences::setTouchpadSettings(const CarPlayTouchpadSettings& settings)
{
    mTouchpadSettings = std::make_shared<CarPlayTouchpadSettings>(settings);
}

CarPlayVehicleInformation::CarPlayVehicleInformation()
{
    SUPLOG(kLogLevelVerbose, "%s constructor", "CarPlayVehicleInformation");
}

CarPlayVehicleInformation::~CarPlayVehicleInformation()
{
    SUPLOG(kLogLevelVerbose, "%s destructor\n", "~CarPlayVehicleInformation");
}

void CarPlayVehicleInformation::setElectricTollCollect(const CarPlayElectronicTollCollection& value)
{
    mElectronicTollCollection = std::make_shared<CarPlayElectronicTollCollection>(value);
}

void CarPlayVehicleInformation::setNavigationAidDriving(const CarPlayNavigationAidDriving& value)
{
    mNavigationAidDriving = std::make_shared<CarPlayNavigationAidDriving>(value);
}

void CarPlayVehicleInformation::setUserPreferences(const CarPlayUserPreferences& value)
{
    mUserPreferences = std::make_shared<CarPlayUserPreferences>(value);
}
