#pragma once

// One HID input device, as the host configures it.

#include "libpavane/Sources/Core/ConcurrentField.h"

#include <cstdint>
#include <memory>
#include <vector>

// One HID input device. Its UID is given once, from a counter of the library, by the
// constructor; a copy keeps the UID of its source. The report descriptor is replaced by the
// server delegate from the screen listener while other threads read it, so it is guarded.
class CarPlayHIDInfo {
public:
    CarPlayHIDInfo(uint16_t countryCode, uint16_t productID, uint16_t vendorID, const std::vector<uint8_t>& descriptor);
    CarPlayHIDInfo(const CarPlayHIDInfo& other) = default;

    void setCountryCode(uint16_t value) { mCountryCode = value; }
    uint16_t getCountryCode() const { return mCountryCode; }
    void setProductID(uint16_t value) { mProductID = value; }
    uint16_t getProductID() const { return mProductID; }
    void setVendorID(uint16_t value) { mVendorID = value; }
    uint16_t getVendorID() const { return mVendorID; }
    void setDescriptor(const std::vector<uint8_t>& descriptor) { mDescriptor.store(descriptor); }
    // A copy, as the descriptor may be replaced at any time.
    std::vector<uint8_t> getDescriptor() const { return mDescriptor.load(); }
    uint32_t getDeviceUID() const { return mDeviceUID; }

    static uint32_t sNextUID;

private:
    uint16_t mCountryCode;
    uint16_t mProductID;
    uint16_t mVendorID;
    GuardedField<std::vector<uint8_t>> mDescriptor;
    uint32_t mDeviceUID;
};

// The head unit's input devices. Setters set the device's flag and store a shared copy.
class CarPlayHIDConfig {
public:
    CarPlayHIDConfig();
    CarPlayHIDConfig(const CarPlayHIDConfig& other) = default;
    ~CarPlayHIDConfig();

    // A touch screen is either hi-fi or lo-fi; both share the one slot.
    void setTouchScreen(const CarPlayHIDInfo& info, bool hiFi);
    void setKnob(const CarPlayHIDInfo& info);
    void setButton(const CarPlayHIDInfo& info);
    void setTelephony(const CarPlayHIDInfo& info);
    void setTouchpad(const CarPlayHIDInfo& info);
    void setHumanPresence(const CarPlayHIDInfo& info);
    std::shared_ptr<CarPlayHIDInfo> getTouchScreen() const { return mTouchScreen; }
    std::shared_ptr<CarPlayHIDInfo> getKnob() const { return mKnob; }
    std::shared_ptr<CarPlayHIDInfo> getButton() const { return mButton; }
    std::shared_ptr<CarPlayHIDInfo> getTelephony() const { return mTelephony; }
    std::shared_ptr<CarPlayHIDInfo> getTouchpad() const { return mTouchpad; }
    std::shared_ptr<CarPlayHIDInfo> getHumanPresence() const { return mHumanPresence; }
    bool hasHiFiTouchScreen() const { return mHasHiFiTouchScreen; }
    bool hasLoFiTouchScreen() const { return mHasLoFiTouchScreen; }
    bool hasKnob() const { return mHasKnob; }
    bool hasButton() const { return mHasButton; }
    bool hasTelephony() const { return mHasTelephony; }
    bool hasTouchpad() const { return mHasTouchpad; }
    bool hasHumanPresence() const { return mHasHumanPresence; }

private:
    bool mHasHiFiTouchScreen = false;
    bool mHasLoFiTouchScreen = false;
    bool mHasKnob = false;
    bool mHasButton = false;
    bool mHasTelephony = false;
    bool mHasTouchpad = false;
    bool mHasHumanPresence = false;
    std::shared_ptr<CarPlayHIDInfo> mTouchScreen;
    std::shared_ptr<CarPlayHIDInfo> mKnob;
    std::shared_ptr<CarPlayHIDInfo> mButton;
    std::shared_ptr<CarPlayHIDInfo> mTelephony;
    std::shared_ptr<CarPlayHIDInfo> mTouchpad;
    std::shared_ptr<CarPlayHIDInfo> mHumanPresence;
};
