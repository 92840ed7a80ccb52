#pragma once

#include <cstddef>
#include <cstdint>

// The records and the callback table of the HiCar SDK's DMSDP audio handler library, in the
// layouts the library fixes (64-bit, little-endian). The engine hands the table to the library
// through CAudioManager::initAudioManager; the library calls its entries by position on its own
// threads.

// One sample specification of an audio device.
struct DMSDPSampleSpec {
    std::uint32_t sampleRate;
    std::uint32_t channelMask;  // 3: two output channels, 16: one input channel
    std::uint32_t format;       // 1: 16-bit PCM
};
static_assert(sizeof(DMSDPSampleSpec) == 12);

// One policy of an audio device: key and value texts with their lengths (no terminator counted).
struct DMSDPAudioPolicy {
    char* key;
    std::uint64_t keyLength;
    char* value;
    std::uint64_t valueLength;
};
static_assert(sizeof(DMSDPAudioPolicy) == 32);

// One audio device of the car.
struct DMSDPAudioCapabilities {
    char* name;  // a zeroed 64-byte block
    std::uint32_t nameLength;
    std::int32_t device;  // DMSDPAudioDevice
    std::uint32_t specCount;
    DMSDPSampleSpec* specs;
    std::uint32_t valueCount;
    std::uint32_t* values;
    std::uint32_t policyCount;
    DMSDPAudioPolicy* policies;
};
static_assert(sizeof(DMSDPAudioCapabilities) == 64);
static_assert(offsetof(DMSDPAudioCapabilities, device) == 12);
static_assert(offsetof(DMSDPAudioCapabilities, specs) == 24);
static_assert(offsetof(DMSDPAudioCapabilities, values) == 40);
static_assert(offsetof(DMSDPAudioCapabilities, policies) == 56);

enum DMSDPAudioDevice : std::int32_t {
    DMSDP_AUDIO_SPEAKER = 0,
    DMSDP_AUDIO_MIC = 1,
    DMSDP_AUDIO_MODEM_SPEAKER = 2,
    DMSDP_AUDIO_MODEM_MIC = 3,
};

// One entry of a stream's profile: a key text and its value.
struct DMSDPProfile {
    const char* key;
    std::uint32_t unused;
    std::int32_t value;
};
static_assert(sizeof(DMSDPProfile) == 16 && offsetof(DMSDPProfile, value) == 12);

struct DMSDPProfiles {
    std::uint32_t count;
    const DMSDPProfile* entries;
};
static_assert(sizeof(DMSDPProfiles) == 16 && offsetof(DMSDPProfiles, entries) == 8);

// The size record of a microphone pull: bytes wanted on entry, bytes delivered on return.
struct DMSDPStreamSize {
    std::int32_t reserved;
    std::int32_t size;
};

struct DMSDPVirtualStreamData {
    std::uint8_t* buffer;
    std::uint8_t reserved[16];
    DMSDPStreamSize* size;
};
static_assert(offsetof(DMSDPVirtualStreamData, size) == 24);

// The library's listener for notices from the car: the second entry takes the id text, the
// notice kind and the notice record.
struct DMSDPListener {
    void* reserved;
    void (*notify)(const char* id, std::uint32_t kind, const void* notice);
};

// Notice kind 7: the car's audio focus for the phone changed.
constexpr std::uint32_t kDmsdpNoticeFocusChange = 7;
struct DMSDPFocusNotice {
    std::int32_t one;  // 1
    std::int32_t reserved;
    const char* value;  // the focus as decimal text, not terminated within `length`
    std::uint32_t length;
    std::uint8_t rest[12];
};
static_assert(sizeof(DMSDPFocusNotice) == 32 && offsetof(DMSDPFocusNotice, length) == 16);

// One frame of the phone's audio for the car's speakers.
struct AudioFrame {
    char* name;
    std::uint32_t nameLength;
    std::int32_t sessionId;
    std::uint8_t* data;
    std::uint64_t time;  // presentation time in nanoseconds
    std::uint32_t usage;
    std::uint32_t streamType;
    std::uint32_t length;
    std::int32_t channel;  // the playback channel, filled by the engine; 0: none
};
static_assert(sizeof(AudioFrame) == 48);
static_assert(offsetof(AudioFrame, data) == 16 && offsetof(AudioFrame, usage) == 32 &&
              offsetof(AudioFrame, length) == 40 && offsetof(AudioFrame, channel) == 44);

// The engine's table, in the library's order.
struct AudioHandler {
    int (*getAudioCapability)(DMSDPAudioCapabilities** caps, std::uint32_t* count);
    void* reserved;
    int (*setAudioParameter)(const char* speakerId, std::uint32_t idLength, int sessionId, std::uint32_t streamType,
                             const DMSDPProfiles* profiles);
    int (*writeStreamBuffer)(AudioFrame* frame);
    int (*closeAudioTrack)(const char* id, std::uint32_t idLength, int sessionId);
    int (*openAudioRecord)(const char* id, std::uint32_t idLength, int sessionId, int inputSource,
                           const DMSDPProfiles* profiles);
    int (*readStreamBuffer)(const char* id, std::uint32_t idLength, int sessionId, DMSDPVirtualStreamData* data);
    int (*closeAudioRecord)(const char* id, std::uint32_t idLength, int sessionId);
    void (*audioRelease)(int kind, void* record, std::uint32_t count);
    int (*audioRegisterListener)(const DMSDPListener* listener);
    int (*audioBusinessControl)(std::uint32_t, void*, std::uint32_t, void*, std::uint32_t);
    int (*requestAudioFocus)(int streamType, int focusType);
    int (*abandonAudioFocus)();
};
static_assert(sizeof(AudioHandler) == 13 * sizeof(void*));

// The library's entry: takes the engine's table (and gives the engine its listener through the
// table's registration entry) and lets it go again.
class CAudioManager {
public:
    static CAudioManager mInstance;

    int initAudioManager(const AudioHandler* handler);
    int deInitAudioManager();
};

// Inline: one per process, also where the stand-in is linked into more than one module of it.
inline CAudioManager CAudioManager::mInstance{};
