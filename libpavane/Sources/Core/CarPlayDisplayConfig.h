#pragma once

// The main display's geometry, as the host configures it.

#include "libpavane/Sources/Core/ConcurrentField.h"

#include <cstdint>
#include <string>

typedef uint32_t CarPlayPrimaryInputDevice;

// Geometry of the main display. The size fields are written back by the server delegate from
// the screen listener's answers while other threads read them, so each is atomic.
class CarPlayDisplayConfig {
public:
    CarPlayDisplayConfig(uint32_t widthPixels, uint32_t heightPixels, uint32_t widthPhysical, uint32_t heightPhysical,
                         uint32_t maxFPS, CarPlayPrimaryInputDevice primaryInputDevice);
    CarPlayDisplayConfig(const CarPlayDisplayConfig& other);
    CarPlayDisplayConfig& operator=(const CarPlayDisplayConfig& other) = delete;
    ~CarPlayDisplayConfig();

    void setPositionX(int32_t value) { mPositionX.store(value); }
    int32_t getPositionX() const { return mPositionX.load(); }
    void setPositionY(int32_t value) { mPositionY.store(value); }
    int32_t getPositionY() const { return mPositionY.load(); }
    void setWidthPixels(uint32_t value) { mWidthPixels.store(value); }
    uint32_t getWidthPixels() const { return mWidthPixels.load(); }
    void setHeightPixels(uint32_t value) { mHeightPixels.store(value); }
    uint32_t getHeightPixels() const { return mHeightPixels.load(); }
    void setWidthPhysical(uint32_t value) { mWidthPhysical.store(value); }
    uint32_t getWidthPhysical() const { return mWidthPhysical.load(); }
    void setHeightPhysical(uint32_t value) { mHeightPhysical.store(value); }
    uint32_t getHeightPhysical() const { return mHeightPhysical.load(); }
    void setMaxFPS(uint32_t value) { mMaxFPS.store(value); }
    uint32_t getMaxFPS() const { return mMaxFPS.load(); }
    void setPrimaryInputDevice(CarPlayPrimaryInputDevice value) { mPrimaryInputDevice.store(value); }
    CarPlayPrimaryInputDevice getPrimaryInputDevice() const { return mPrimaryInputDevice.load(); }
    const std::string& getUUID() const { return mUUID; }
    void setGSTPipeline(const std::string& pipeline) { mGSTPipeline = pipeline; }
    const std::string& getGSTPipeline() const { return mGSTPipeline; }
    // Gives the display a random UUID unless it has one.
    void createDisplayUUID();

private:
    AtomicField<int32_t> mPositionX{0};
    AtomicField<int32_t> mPositionY{0};
    AtomicField<uint32_t> mWidthPixels;
    AtomicField<uint32_t> mHeightPixels;
    AtomicField<uint32_t> mWidthPhysical;
    AtomicField<uint32_t> mHeightPhysical;
    AtomicField<uint32_t> mMaxFPS;
    AtomicField<CarPlayPrimaryInputDevice> mPrimaryInputDevice;
    std::string mUUID;
    std::string mGSTPipeline;
};
