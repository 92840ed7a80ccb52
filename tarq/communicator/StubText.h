#pragma once
// What the stub's inbound and outbound files share: the way their lines show technologies,
// numbered values and clients, and the vehicle bus's sleep and wake control modes.

#include <string>

#include "common/Technology.h"
#include "tarq/communicator/CommunicatorLog.h"
#include "tarq/runtime/log/VoskLogWrapper.h"

namespace stub_text {
using vosk::kErr;
using vosk::kWarn;
// Shown in place of a Wi-Fi password: neither the password nor its length reaches the log.
constexpr const char* kPasswordMask = "****";
// The control modes of the vehicle bus going to sleep and waking up.
constexpr unsigned kBusSleepMode = 0x4A01;
constexpr unsigned kBusSleepTechnology = 0x103FF;
constexpr unsigned kBusWakeMode = 0x2500;
constexpr unsigned kBusWakeTechnology = 0x18001;

// A technology as the log shows it: its number and, when it has one, its display name.
inline std::string techText(unsigned _technology)
{
    std::string text = std::to_string(_technology);
    if (_technology < kTechnologyCount) {
        text += getTechnologyName(static_cast<TECHNOLOGY_e>(_technology));
    }
    return text;
}

inline std::string numberAnd(unsigned _value, const char* _name)
{
    return std::to_string(_value) + _name;
}

using communicator_log::address;

} // namespace stub_text
