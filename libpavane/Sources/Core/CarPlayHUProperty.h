#pragma once

// The head unit as the host describes it: displays, audio, HIDs, vehicle and icons.

#include "libpavane/Sources/Core/CarPlayAudioConfig.h"
#include "libpavane/Sources/Core/CarPlayDisplayConfig.h"
#include "libpavane/Sources/Core/CarPlayHIDConfig.h"
#include "libpavane/Sources/Core/CarPlayOemIcons.h"
#include "libpavane/Sources/Core/CarPlayVehicleInformation.h"
#include "libpavane/Sources/Core/ConcurrentField.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef uint32_t CarPlayAppearanceDefaultType;

// The head unit as the host describes it. The host builds it before the receiver starts; the
// framework keeps a shared copy. The fields that change while a session runs (night mode,
// limited UI, right-hand drive, vehicle information) are read and written whole, from any
// thread.
class CarPlayHUProperty {
public:
    CarPlayHUProperty(const CarPlayAudioConfig& audioConfig, const std::string& deviceID,
                      const CarPlayDisplayConfig& mainDisplay, const CarPlayHIDConfig& hidConfig,
                      const std::string& manufacturer, const std::string& model, bool rightHandDrive);
    CarPlayHUProperty(const CarPlayHUProperty& other) = default;
    CarPlayHUProperty& operator=(const CarPlayHUProperty& other) = delete;
    ~CarPlayHUProperty();

    void setAudioConfig(const CarPlayAudioConfig& config);
    std::shared_ptr<CarPlayAudioConfig> getAudioConfig() const { return mAudioConfig; }
    void setMainDisplayConfig(const CarPlayDisplayConfig& config);
    std::shared_ptr<CarPlayDisplayConfig> getMainDisplayConfig() const { return mMainDisplayConfig; }
    void setHIDConfig(const CarPlayHIDConfig& config);
    std::shared_ptr<CarPlayHIDConfig> getHIDConfig() const { return mHIDConfig; }
    void setVehicleInformation(const CarPlayVehicleInformation& information);
    std::shared_ptr<CarPlayVehicleInformation> getVehicleInformation() const { return mVehicleInformation.load(); }

    void setBluetoothIDs(const std::string& ids);
    const std::string& getBluetoothIDs() const { return mBluetoothIDs; }
    void setDeviceID(const std::string& id);
    const std::string& getDeviceID() const { return mDeviceID; }
    void setFirmwareRevision(const std::string& revision) { mFirmwareRevision = revision; }
    const std::string& getFirmwareRevision() const { return mFirmwareRevision; }
    void setHardwareRevision(const std::string& revision) { mHardwareRevision = revision; }
    const std::string& getHardwareRevision() const { return mHardwareRevision; }
    void setManufacturer(const std::string& manufacturer) { mManufacturer = manufacturer; }
    const std::string& getManufacturer() const { return mManufacturer; }
    void setModel(const std::string& model) { mModel = model; }
    const std::string& getModel() const { return mModel; }
    void setOemIcon(const std::string& path) { mOemIcon = path; }
    const std::string& getOemIcon() const { return mOemIcon; }
    void setOemIconLabel(const std::string& label) { mOemIconLabel = label; }
    const std::string& getOemIconLabel() const { return mOemIconLabel; }
    void setClientOsBuildVersionMin(const std::string& version) { mClientOsBuildVersionMin = version; }
    const std::string& getClientOsBuildVersionMin() const { return mClientOsBuildVersionMin; }
    void setECNRConfigPath(const std::string& path) { mECNRConfigPath = path; }
    const std::string& getECNRConfigPath() const { return mECNRConfigPath; }

    void addHIDLanguage(const std::string& language) { mHIDLanguages.push_back(language); }
    const std::vector<std::string>& getHIDLanguages() const { return mHIDLanguages; }
    void removeAllHIDLanguages() { mHIDLanguages.clear(); }
    void addOemIcons(const CarPlayOemIcons& icons) { mOemIcons.push_back(icons); }
    const std::vector<CarPlayOemIcons>& getOemIcons() const { return mOemIcons; }
    void removeAllOemIcons() { mOemIcons.clear(); }

    void setEnhancedRequestCarUI(bool on) { mEnhancedRequestCarUI = on; }
    bool getEnhancedRequestCarUI() const { return mEnhancedRequestCarUI; }
    void setLimitedUIElements(uint32_t elements);
    uint32_t getLimitedUIElements() const { return mLimitedUIElements; }
    // Tri-states: 0 never declared (not supported), 1 on, -1 off.
    void setLimitedUI(bool on);
    int32_t getLimitedUI() const { return mLimitedUI.load(); }
    void resetLimitedUI() { mLimitedUI.store(0); }
    void setNightMode(bool on) { mNightMode.store(on ? 1 : -1); }
    int32_t getNightMode() const { return mNightMode.load(); }
    void setOemIconVisible(bool visible) { mOemIconVisible = visible; }
    bool isOemIconVisible() const { return mOemIconVisible; }
    void setRightHandDrive(bool on) { mRightHandDrive.store(on); }
    bool isRightHandDrive() const { return mRightHandDrive.load(); }
    void setWirelessCarPlay(bool on);
    bool isWirelessCarPlay() const { return mWirelessCarPlay; }
    void setAppearanceDefault(CarPlayAppearanceDefaultType type) { mAppearanceDefault = type; }
    CarPlayAppearanceDefaultType getAppearanceDefault() const { return mAppearanceDefault; }
    bool isConfigured() const { return mConfigured; }

private:
    std::shared_ptr<CarPlayAudioConfig> mAudioConfig;
    std::string mBluetoothIDs;
    std::string mDeviceID;
    std::shared_ptr<CarPlayDisplayConfig> mMainDisplayConfig;
    bool mEnhancedRequestCarUI = false;
    std::string mFirmwareRevision;
    std::string mHardwareRevision;
    std::shared_ptr<CarPlayHIDConfig> mHIDConfig;
    std::vector<std::string> mHIDLanguages;
    uint32_t mLimitedUIElements = 0;
    AtomicField<int32_t> mLimitedUI{0};
    std::string mManufacturer;
    std::string mModel;
    AtomicField<int32_t> mNightMode{0};
    std::string mOemIcon;
    std::vector<CarPlayOemIcons> mOemIcons;
    bool mOemIconVisible = false;
    std::string mOemIconLabel;
    AtomicField<bool> mRightHandDrive{false};
    std::string mClientOsBuildVersionMin;
    GuardedField<std::shared_ptr<CarPlayVehicleInformation>> mVehicleInformation;
    CarPlayAppearanceDefaultType mAppearanceDefault = 0;
    std::string mECNRConfigPath;
    bool mWirelessCarPlay = true;
    bool mConfigured = false;
};
