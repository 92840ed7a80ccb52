#pragma once

// The playback formats and frames of the HiCar audio paths.

#include <cstdint>
#include <string>

namespace morvin {

// The playback format of one player stream, built by the audio handler engine.
struct audioFomat {
    std::string m_Name;  // left empty
    std::uint32_t m_Reserved1 = 0;
    std::uint32_t m_SampleRate = 0;
    std::uint32_t m_Channels = 0;
    std::uint32_t m_Reserved2 = 0;
    std::uint32_t m_BitsPerChannel = 0;
    std::uint32_t streamType = 0;
    std::uint32_t m_Reserved3 = 0;
    std::uint32_t streamId = 0;  // the player stream 1 to 6
};

// The microphone format the phone asked for; a value its profiles do not give stays 0.
struct micFomat {
    std::uint32_t sampleRate = 0;
    std::uint32_t channels = 0;
    std::uint32_t bitsPerSample = 0;
    std::uint32_t codec = 0;
};

// The audio-focus part's callbacks, as the audio handler engine holds them.
struct AudioFocusListener {
    int (*requestAudioFocusCallback)(int streamType, int focusType, bool adjust);
    int (*abandonAudioFocusCallback)();
    int (*getAudioFocusCallback)();
    int (*getStreamTypeCallback)();
    int (*getCurrAudioSourceCallback)();  // 5: HiCar has the car's audio
    int (*getCallState)();                // non-zero during a call
    void (*setMicState)(int channel);
    void (*setNaviState)(int state);
    int (*getMuteState)();  // 1 while the system is muted
};

// The sinks of the microphone captures: data for the phone, and processed downlink for the
// speakers.
struct AudioDataListener {
    int (*onDataCallback)(unsigned char* data, unsigned long length);
    int (*onSpeakerDataCallback)(unsigned char* data, unsigned long length);
};

// HiCar's microphone channels and the car's audio source for HiCar.
constexpr int kMicSpeechInput = 267;
constexpr int kMicPhoneInput = 268;
constexpr int kAudioSourceHiCar = 5;

} // namespace morvin
