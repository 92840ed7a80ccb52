#pragma once

// Test helper: a configured head unit.

#include "libpavane/Sources/Core/CarPlayHUProperty.h"

#include <memory>

namespace pavanetest {

// A configured head unit: wired and wireless audio, a 1280x720 hi-fi touch screen, a knob and
// two Bluetooth IDs.
inline CarPlayAudioParams audioParams(uint32_t latency)
{
    return CarPlayAudioParams("out", 0x10, latency, "in", 0x20, latency + 1);
}

inline std::shared_ptr<CarPlayHUProperty> makeHeadUnit(bool wireless = true)
{
    const CarPlayAudioConfig audio(audioParams(10), audioParams(20), audioParams(30), audioParams(40), audioParams(50),
                                   audioParams(60), audioParams(70), audioParams(80), audioParams(90));
    CarPlayHIDConfig hid;
    hid.setTouchScreen(CarPlayHIDInfo(0, 1, 2, {0x05, 0x0d}), true);
    hid.setKnob(CarPlayHIDInfo(0, 3, 4, {0x05, 0x01}));
    auto property = std::make_shared<CarPlayHUProperty>(audio, "", CarPlayDisplayConfig(1280, 720, 300, 170, 60, 1),
                                                        hid, "Zorv", "Head Unit", false);
    property->setBluetoothIDs("11:22:33:44:55:66;aa:bb:cc:dd:ee:ff");
    property->setWirelessCarPlay(wireless);
    return property;
}

} // namespace pavanetest
