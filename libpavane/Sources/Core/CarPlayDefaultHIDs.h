#pragma once

// The head unit's default USB HID report descriptors, for the host's HID records.

#include <cstdint>
#include <vector>

// The default USB HID report descriptors of the head unit's input devices, for the host to put
// into the HID records it configures: a one-finger touch screen (X and Y 0..32767), a knob
// (button, Home and Back, X/Y and wheel), five media buttons, telephony keys, a touchpad with two
// character-gesture collections, and a human-presence sensor.
class CarPlayDefaultHIDs {
public:
    static const std::vector<uint8_t> TouchScreenDescriptor;
    static const std::vector<uint8_t> KnobDescriptor;
    static const std::vector<uint8_t> ButtonsDescriptor;
    static const std::vector<uint8_t> TelephonyDescriptor;
    static const std::vector<uint8_t> TouchpadDescriptor;
    static const std::vector<uint8_t> HumanPresenceDescriptor;
};
