#pragma once

// Values and records that the HiCar service and the engine exchange through `kastrel_api` and
// `HiCar_CarListener`. Enumerations are 32-bit values.

#include "common/HiCarRecords.h"

#include <cstddef>
#include <cstdint>
#include <string>

enum HiCar_DisconnectReason : std::int32_t { HICAR_DISCONNECT_REASON_NONE = 255 };
enum HiCar_DeviceProjection : std::int32_t { HICAR_PROJECTION_START = 0, HICAR_PROJECTION_PAUSE = 1,
                                             HICAR_PROJECTION_RESUME = 2, HICAR_PROJECTION_STOP = 3 };
enum HiCar_CallState : std::int32_t { HICAR_CALL_IDLE = 0, HICAR_CALL_RINGING = 1, HICAR_CALL_OFFHOOK = 2,
                                      HICAR_CALL_VIRTUAL_MODEM = 3, HICAR_CALL_VOIP = 4 };
enum HiCar_NavFocus : std::int32_t { HICAR_NAV_HICAR = 0, HICAR_NAV_HICAR_STOP = 1, HICAR_NAV_NATIVE = 2,
                                     HICAR_NAV_NATIVE_STOP = 3 };
enum HiCar_VoiceState : std::int32_t { HICAR_VOICE_IDLE = 0, HICAR_VOICE_WOKEN = 1 };
enum HiCar_MicChannel : std::int32_t { HICAR_MIC_NONE = 0, HICAR_MIC_SPEECH = 267, HICAR_MIC_PHONE = 268 };
enum HiCar_DayNightStatus : std::int32_t { HICAR_DAY = 0, HICAR_NIGHT = 1, HICAR_DAY_NIGHT_PENDING = 2 };
enum HiCar_WakeType : std::int32_t { HICAR_WAKE_VOICE = 0, HICAR_WAKE_BUTTON = 1 };
// Source 5 is HiCar's own audio.
enum HiCar_AudioSource : std::int32_t { HICAR_AUDIO_SOURCE_HICAR = 5 };
// 0: the caller has no focus to report; 1 or a negative value: a focus change for the engine.
enum HiCar_AudioFocus : std::int32_t { HICAR_AUDIO_FOCUS_NONE = 0, HICAR_AUDIO_FOCUS_GAIN = 1 };
enum HiCar_AudioStreamType : std::int32_t {};
enum HiCar_AUDIO_STREAM_ID : std::int32_t {};
enum HiCar_DrivingGear : std::int32_t {};

// A touch on the projected screen: at most kMaxPointers pointers.
struct HiCar_TouchEventDetails {
    static constexpr std::size_t kMaxPointers = 10;
    std::int32_t action = 0;
    std::uint8_t pointerCount = 0;
    std::uint8_t pointerIds[kMaxPointers] = {};
    double x[kMaxPointers] = {};
    double y[kMaxPointers] = {};
};
static_assert(offsetof(HiCar_TouchEventDetails, pointerCount) == 4);
static_assert(offsetof(HiCar_TouchEventDetails, x) == 16 && offsetof(HiCar_TouchEventDetails, y) == 96);

// A hard key: action 0 press, 1 release.
struct HiCar_KeyEventDetails {
    std::int32_t action = 0;
    std::uint16_t keyCode = 0;
};
static_assert(offsetof(HiCar_KeyEventDetails, keyCode) == 4);

struct HiCar_AccelerationData {
    std::string utcTime;
    std::string utcDate;
    float x = 0;
    float y = 0;
    float z = 0;
};
using HiCar_GyroscopeData = HiCar_AccelerationData;

// The fields of an NMEA 0183 GGA and RMC sentence, in their order (RMC ending with the mode).
struct HiCar_Location_GPGGA {
    std::string fields[14];
};
struct HiCar_Location_GPRMC {
    std::string fields[12];
};

// Nine driving texts; the second is the gear, the eighth the speed.
struct HiCar_DrivingData {
    static constexpr int kGear = 1;
    static constexpr int kSpeed = 7;
    std::string fields[9];
};
