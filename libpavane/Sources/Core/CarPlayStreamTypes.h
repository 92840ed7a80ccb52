#pragma once

// The framework's names of the AirPlay stream types.

#include <cstdint>

// The framework's names of the AirPlay stream types (100 main audio, 101 alternate audio,
// 110 screen, 102 main high audio).
enum CarPlayStreamType : int32_t {
    kCarPlayStreamType_Invalid = 0x8501,
    kCarPlayStreamType_MainAudio = 0x8503,
    kCarPlayStreamType_AltAudio = 0x8504,
    kCarPlayStreamType_Screen = 0x8505,
    kCarPlayStreamType_MainHighAudio = 0x8506,
};

enum CarPlayAudioType : int32_t {
    kCarPlayAudioType_Unknown = 0x8401, // also "compatibility"
    kCarPlayAudioType_Default = 0x8402,
    kCarPlayAudioType_Alert = 0x8403,
    kCarPlayAudioType_Media = 0x8404,
    kCarPlayAudioType_Telephony = 0x8405,
    kCarPlayAudioType_SpeechRecognition = 0x8406,
};
