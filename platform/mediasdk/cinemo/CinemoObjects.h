#pragma once

#include "platform/mediasdk/cinemo/CinemoBase.h"
#include "platform/mediasdk/cinemo/CinemoProjectionAudio.h"

#include <cstddef>
#include <cstdint>

// Item names of the metapool that describes the vehicle to a phone.
#define CINEMO_METANAME_CARLIFE_CUID "carlife.cuid"
#define CINEMO_METANAME_CARLIFE_VERSIONNAME "carlife.versionname"
#define CINEMO_METANAME_CARLIFE_VERSIONCODE "carlife.versioncode"
#define CINEMO_METANAME_CARLIFE_CHANNEL "carlife.channel"
#define CINEMO_METANAME_CARLIFE_OS "carlife.os"
#define CINEMO_METANAME_CARLIFE_CONNECTION_SETUP_TIMEOUT_MS "carlife.connection_setup_timeout_ms"
#define CINEMO_METANAME_CARLIFE_PROTOCOL_MATCH_TIMEOUT_MS "carlife.protocol_match_timeout_ms"
#define CINEMO_METANAME_CARLIFE_PROTOCOL_VERSION_MAJOR "carlife.protocol_version_major"
#define CINEMO_METANAME_CARLIFE_PROTOCOL_VERSION_MINOR "carlife.protocol_version_minor"
#define CINEMO_METANAME_CARLIFE_MANUFACTURER "carlife.manufacturer"
#define CINEMO_METANAME_CARLIFE_MODEL "carlife.model"
#define CINEMO_METANAME_CARLIFE_RELEASE "carlife.release"
#define CINEMO_METANAME_CARLIFE_VIDEO_WIDTH "carlife.video_width"
#define CINEMO_METANAME_CARLIFE_VIDEO_HEIGHT "carlife.video_height"
#define CINEMO_METANAME_CARLIFE_VIDEO_FRAMERATE "carlife.video_framerate"
#define CINEMO_METANAME_CARLIFE_FEATURE_VOICE_MIC "carlife.feature.voice_mic"
#define CINEMO_METANAME_CARLIFE_FEATURE_VOICE_WAKEUP "carlife.feature.voice_wakeup"
#define CINEMO_METANAME_CARLIFE_FEATURE_BT_AUTOPAIR "carlife.feature.bt_autopair"
#define CINEMO_METANAME_CARLIFE_FEATURE_BT_INTERNAL_UI "carlife.feature.bt_internal_ui"
#define CINEMO_METANAME_CARLIFE_FEATURE_FOCUS_UI "carlife.feature.focus_ui"
#define CINEMO_METANAME_CARLIFE_FEATURE_MEDIA_SAMPLERATE "carlife.feature.media_samplerate"
#define CINEMO_METANAME_CARLIFE_FEATURE_AUDIO_TRANSMISSION "carlife.feature.audio_transmission"

// Item types of the metapool.
#define CINEMO_METATYPE_OF_TEXT 1
#define CINEMO_METATYPE_OF_INTEGER 2

// Option names of a player and of the configuration.
#define CINEMO_OPTION_VIDEO_FRAME_DROP_THRESHOLD "video.frame_drop_threshold"
#define CINEMO_OPTION_DISTRIBUTED_ENABLE_AUDIO "distributed.enable_audio"
#define CINEMO_OPTION_DISTRIBUTED_ENABLE "distributed.enable"
#define CINEMO_OPTION_DISTRIBUTED_DELAY_MS "distributed.delay_ms"
#define CINEMO_OPTION_AUDIO_DEVICE_BUFFER_MS "audio.device_buffer_ms"
#define CINEMO_OPTION_AUDIO_DEVICE_PERIOD_MS "audio.device_period_ms"
#define CINEMO_OPTION_VIDEO_DEVICE_ID "video.device_id"
#define CINEMO_OPTION_APPLEAUTH_URL "appleauth.url"
#define CINEMO_OPTION_MM_SSDP_ENABLE_DISCOVERY "mm.ssdp_enable_discovery"

class ICinemoMetapool : public ICinemoObject {
public:
    virtual CinemoError AddItem(const char* name, int32_t type) = 0;
    // The iAP engine's form: an item of a meta type under a list or component index; an
    // integer's value is passed by its address, a text's or bytes' as the pointer itself.
    virtual CinemoError AddItem(const char* name, uint32_t type, int32_t reserved1, int32_t reserved2, uint32_t index,
                                const void* value, uint64_t size, int32_t flags);
    virtual CinemoError SetText(const char* name, const char* value) = 0;
    virtual CinemoError SetInteger(const char* name, int64_t value) = 0;
};

// A URL with parameters (the video device of a player).
class ICinemoURL : public ICinemoObject {
public:
    virtual CinemoError SetURLParameter(const char* name, const char* value) = 0;
    virtual const char* Text() = 0;
};

class ICinemoOption : public ICinemoObject {
public:
    virtual CinemoError Set(const char* name, const char* value) = 0;
    virtual CinemoError Get(const char* name, ICinemoURL** out) = 0;
};

// One event of an event queue: its code, its parameter and, for the picture position (49), two
// rectangles (left, top, right, bottom).
struct CinemoEvent {
    uint32_t code;
    uint32_t param;
    uint8_t reserved8[4];
    int16_t first[4];
    int16_t second[4];
    uint8_t reserved[8];
};
static_assert(sizeof(CinemoEvent) == 36);
static_assert(offsetof(CinemoEvent, first) == 12);
static_assert(offsetof(CinemoEvent, second) == 20);

constexpr uint32_t kCinemoWaitForever = 0xFFFFFFFFU;

// Event codes of a player: its source can take data (cue), its playback failed (error, with
// the failure's code as the parameter).
constexpr uint32_t kCinemoEventOpen = 1;
constexpr uint32_t kCinemoEventCue = 4;
constexpr uint32_t kCinemoEventError = 15;
constexpr uint32_t kCinemoEventFinished = 20;

// The names of event codes and media types that log lines carry.
const char* CinemoEventCodeToString(uint32_t code);
const char* CinemoMediaTypeToString(uint32_t major);

// A player's events as a callback, on the thread on which the player raises them.
using CinemoEventCallback = void (*)(void* context, const CinemoEvent& event);

class ICinemoEventQueue : public ICinemoObject {
public:
    // Waits at most timeoutMs (kCinemoWaitForever: without end) for the next event.
    virtual CinemoError Read(CinemoEvent* event, uint32_t timeoutMs) = 0;
    virtual CinemoError Post(const CinemoEvent& event) = 0;
    // Ends a waiting Read, and every later one, with CinemoErrorAborted.
    virtual CinemoError ReadCancel() = 0;
};

// The video output of a player: the device URL's text, then the SDK's figures.
// Video players that place their picture themselves give the window's rectangle (left, top,
// right, bottom) and the picture's within it.
struct CinemoVideoOutput {
    char deviceName[288];
    int32_t kind;  // 3
    uint8_t reserved292[4];
    uint8_t format;  // 16
    uint8_t reserved297[3];
    int32_t window[4];
    int32_t picture[4];
    uint8_t reserved[256];
};
static_assert(sizeof(CinemoVideoOutput) == 588);
static_assert(offsetof(CinemoVideoOutput, window) == 300);
static_assert(offsetof(CinemoVideoOutput, picture) == 316);

struct CinemoRendererInfo {
    int32_t exists, cx, cy, framerate, interlaced, byterate, hwDecode, quality;
};

class ICinemoPlaylistItem : public ICinemoObject {
public:
    // The source the item plays (no reference); null for an item past the playlist's end.
    virtual ICinemoObject* Source() = 0;
};

// A source that a player starts when it opens the source's item (the player finds it by the
// object's type, so that no query shows among the source's calls).
class ICinemoPlaybackSource {
public:
    virtual ~ICinemoPlaybackSource() = default;
    virtual CinemoError StartPlayback() = 0;
    virtual void StopPlayback() = 0;
};

// Plays the items of the playlist it was made from. Its events go to its queue and to its
// callback, whichever it has.
class ICinemoPlayer : public ICinemoObject {
public:
    virtual CinemoError SetEventQueue(ICinemoEventQueue* queue) = 0;
    virtual CinemoError SetEventCallback(CinemoEventCallback callback, void* context) = 0;
    virtual CinemoError SetVideoOutput(const CinemoVideoOutput& output) = 0;
    // Plays the item; a playback source in it is started and the cue event follows.
    virtual CinemoError Open(ICinemoPlaylistItem* item) = 0;
    // Closes the item being played.
    virtual CinemoError Close() = 0;
    virtual CinemoError GetRendererInfo(CinemoRendererInfo* info) = 0;
    // The status record's size field tells its size (at least 12 bytes: size, track, state).
    virtual CinemoError GetStatus(CinemoPlayerStatus* status) = 0;
    virtual CinemoError PostKeyUserEvent(int32_t key, int32_t action) = 0;
    // Plays the audio stream 1 to 6 of the source.
    virtual CinemoError SelectAudioStream(uint32_t stream) = 0;
};

class ICinemoPlaylist : public ICinemoObject {
public:
    virtual CinemoError AddItem(ICinemoObject* source, int32_t flags) = 0;
    virtual CinemoError RemoveAll() = 0;
    virtual CinemoError CreatePlayer(ICinemoPlayer** out) = 0;
    // The item at `index`, counted from 1.
    virtual CinemoError GetItem(int32_t index, ICinemoPlaylistItem** out) = 0;
};

// One line that the SDK logs through the configuration's log callback. Level -1 and 0 are
// verbose, 1 to 5 information to fatal; texts may be null.
struct CinemoLogItem {
    int32_t level;
    int64_t seconds;
    uint32_t nanoseconds;
    int32_t zone;
    uint32_t thread;
    const char* instance;
    const char* module;
    const char* file;
    int32_t line;
    const char* text;
};
using CinemoLogCallback = void (*)(void* context, const CinemoLogItem& item);

class ICinemoConfig : public ICinemoObject {
public:
    virtual CinemoError SetLog(int32_t level, int32_t target, const char* file, CinemoLogCallback callback,
                               void* context) = 0;
    virtual CinemoError SetPluginDirectory(const char* directory) = 0;
    virtual CinemoError SetOption(const char* name, const char* value) = 0;
    // The value of an option as a URL text; CinemoErrorNotFound for one that has none.
    virtual CinemoError GetOption(const char* name, ICinemoURL** out) = 0;
    // Major, minor, patch and build number of the SDK.
    virtual CinemoError GetVersion(uint32_t version[4]) = 0;
    // The SDK's default folders under `root`: its data folder and the folder of its option files.
    virtual CinemoError GetDefaultFolders(const char* root, ICinemoURL** data, ICinemoURL** options) = 0;
    // Loads the options kept in the folder or file `location`.
    virtual CinemoError LoadOptions(const char* location) = 0;
};

class ICinemoLogger : public ICinemoObject {};

CinemoError CinemoCreateConfig(ICinemoConfig** out);
CinemoError CinemoCreateEventQueue(ICinemoEventQueue** out);
CinemoError CinemoCreateLogger(ICinemoLogger** out, const char* tag);
CinemoError CinemoCreateMetapool(ICinemoMetapool** out);
CinemoError CinemoCreatePlaylist(ICinemoPlaylist** out);
