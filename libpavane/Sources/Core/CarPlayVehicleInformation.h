#pragma once

// The vehicle information reported to the phone, as the host configures it.

#include <cstdint>
#include <memory>

class CarPlayElectronicTollCollection {
public:
    explicit CarPlayElectronicTollCollection(bool active);
    CarPlayElectronicTollCollection(const CarPlayElectronicTollCollection& other) = default;
    ~CarPlayElectronicTollCollection();
    bool isActive() const { return mActive; }
    void setActive(bool active) { mActive = active; }

private:
    bool mActive;
};

class CarPlayNavigationAidDriving {
public:
    explicit CarPlayNavigationAidDriving(bool active);
    CarPlayNavigationAidDriving(const CarPlayNavigationAidDriving& other) = default;
    ~CarPlayNavigationAidDriving();
    bool isActive() const { return mActive; }
    void setActive(bool active) { mActive = active; }

private:
    bool mActive;
};

class CarPlayTouchpadSettings {
public:
    explicit CarPlayTouchpadSettings(uint64_t hapticFeedbackTypes);
    CarPlayTouchpadSettings(const CarPlayTouchpadSettings& other) = default;
    ~CarPlayTouchpadSettings();
    double getTouchpadSensitivity() const { return mTouchpadSensitivity; }
    void setTouchpadSensitivity(double sensitivity) { mTouchpadSensitivity = sensitivity; }
    uint64_t getHapticFeedbackTypes() const { return mHapticFeedbackTypes; }
    void setHapticFeedbackType(uint64_t types) { mHapticFeedbackTypes = types; }

private:
    double mTouchpadSensitivity;
    uint64_t mHapticFeedbackTypes;
};

class CarPlayUserPreferences {
public:
    CarPlayUserPreferences();
    CarPlayUserPreferences(const CarPlayUserPreferences& other) = default;
    ~CarPlayUserPreferences();
    void setTouchpadSettings(const CarPlayTouchpadSettings& settings);
    std::shared_ptr<CarPlayTouchpadSettings> getTouchpadSettings() const { return mTouchpadSettings; }

private:
    std::shared_ptr<CarPlayTouchpadSettings> mTouchpadSettings;
};

// The vehicle information reported to the phone; an empty part is not reported.
class CarPlayVehicleInformation {
public:
    CarPlayVehicleInformation();
    CarPlayVehicleInformation(const CarPlayVehicleInformation& other) = default;
    ~CarPlayVehicleInformation();
    void setElectricTollCollect(const CarPlayElectronicTollCollection& value);
    std::shared_ptr<CarPlayElectronicTollCollection> getElectricTollCollect() const { return mElectronicTollCollection; }
    void setNavigationAidDriving(const CarPlayNavigationAidDriving& value);
    std::shared_ptr<CarPlayNavigationAidDriving> getNavigationAidDriving() const { return mNavigationAidDriving; }
    void setUserPreferences(const CarPlayUserPreferences& value);
    std::shared_ptr<CarPlayUserPreferences> getUserPreferences() const { return mUserPreferences; }

private:
    std::shared_ptr<CarPlayElectronicTollCollection> mElectronicTollCollection;
    std::shared_ptr<CarPlayNavigationAidDriving> mNavigationAidDriving;
    std::shared_ptr<CarPlayUserPreferences> mUserPreferences;
};
