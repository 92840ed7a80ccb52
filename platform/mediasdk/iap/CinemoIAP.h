#pragma once

#include "platform/mediasdk/cinemo/CinemoObjects.h"

#include <cstddef>
#include <cstdint>

// The media SDK's iAP engine as its callers use it: the engine object, its file-system view of
// a session (VFS), the data-provider (DDP) server, the accessory-session and Wi-Fi interfaces
// the caller implements, and the transport interface through which the engine reaches the
// phone (a library and a factory function named by an option).

// Options of the engine configuration (the three the projection services already use come
// from CinemoObjects.h).
#define CINEMO_OPTION_IAP_TRANSPORT_LIBRARIES "iap.transport_libraries"
#define CINEMO_OPTION_MM_SERVER_URL "mm.server_url"
#define CINEMO_OPTION_MM_DDP_SERVER_URL "mm.ddp_server_url"
#define CINEMO_OPTION_MM_QUOTA_FOLDER_DEPTH "mm.quota_folder_depth"
#define CINEMO_OPTION_VIDEO_ENABLE "video.enable"
#define CINEMO_OPTION_PLAYLIST_SKIP_UNPAUSE "playlist.skip_unpause"
#define CINEMO_OPTION_PLAYLIST_PREVIOUS_TRACK_FROMBEGINNING_MS "playlist.previous_track_frombeginning_ms"
#define CINEMO_OPTION_AUDIO_DEVICE_SAMPLERATE "audio.device_samplerate"
#define CINEMO_OPTION_AUDIO_TRANSITION_FADE "audio.transition_fade"
#define CINEMO_OPTION_IAP_TRACK_BY_TRACK_TIMEOUT "iap.track_by_track_timeout"
#define CINEMO_OPTION_IAP_NOW_PLAYING_TIMEOUT "iap.now_playing_timeout"
#define CINEMO_OPTION_MM_ICU_MODE "mm.icu_mode"
#define CINEMO_OPTION_METADATA_DEFAULT_CHARSET "metadata.default_charset"
#define CINEMO_OPTION_MM_CONFIG_XML "mm.config_xml"
#define CINEMO_OPTION_MM_LOCALES_CONFIG_XML "mm.locales_config_xml"
#define CINEMO_OPTION_AUDIO_RENDERER_BUFFER_MS "audio.renderer_buffer_ms"
#define CINEMO_OPTION_MM_LOCALES_COLLATION_FALLBACK "mm.locales_collation_fallback"
#define CINEMO_OPTION_MM_LOCALES_DEFAULT "mm.locales_default"
#define CINEMO_OPTION_MM_LOCALES_AVAILABLE "mm.locales_available"
#define CINEMO_OPTION_MM_ENABLE_JOURNALING "mm.enable_journaling"
#define CINEMO_OPTION_MM_SERVER_UUID "mm.server_uuid"
#define CINEMO_OPTION_MM_FILENAME_COVER_IMAGES "mm.filename_cover_images"
#define CINEMO_OPTION_AUDIO_ENABLE "audio.enable"
#define CINEMO_OPTION_MM_INDEXER_SKIP_DOT_FILES "mm.indexer_skip_dot_files"
#define CINEMO_OPTION_MM_INDEXER_SKIP_DOT_FOLDERS "mm.indexer_skip_dot_folders"
#define CINEMO_OPTION_MM_INDEXER_SKIP_HIDDEN_FILES "mm.indexer_skip_hidden_files"
#define CINEMO_OPTION_MM_INDEXER_SKIP_HIDDEN_FOLDERS "mm.indexer_skip_hidden_folders"
#define CINEMO_OPTION_IAP_TRACK_BY_TRACK_HEURISTIC_FLAGS "iap.track_by_track_heuristic_flags"

// Meta types of the iAP metapool items.
constexpr uint32_t kCinemoMetaText = 1;
constexpr uint32_t kCinemoMetaInt32 = 2;
constexpr uint32_t kCinemoMetaInt64 = 3;
constexpr uint32_t kCinemoMetaBytes = 6;

// Each item name of the iAP engine is an exported variable, with its meta type in the variable
// of the same name prefixed CINEMO_METATYPE_OF_.
#define CINEMO_IAP_META_NAME(NAME, TYPE)                \
    extern "C" const char* const CINEMO_METANAME_##NAME; \
    extern "C" const uint32_t CINEMO_METATYPE_OF_##NAME;
#include "platform/mediasdk/iap/CinemoIAPMetaNames.inc"
#undef CINEMO_IAP_META_NAME

// Further result codes of the iAP engine.
constexpr CinemoError CinemoErrorPortInUse = 66;
constexpr CinemoError CinemoErrorNotAvailable = 118;
constexpr CinemoError CinemoErrorStopped = 9;
constexpr CinemoError CinemoErrorTimeout = 10;

// A text handed out by the SDK: a metadata value, a DDP server's path.
class ICinemoString : public ICinemoObject {
public:
    virtual const char* Text() = 0;
};

// A packet's bytes handed out by the engine.
class ICinemoBuffer : public ICinemoObject {
public:
    virtual const uint8_t* Data() = 0;
    virtual uint32_t Size() = 0;
};

// The accessory's answer to the phone's request for its Wi-Fi access point.
struct AccessoryWifiConfigRecord {
    const char* ssid;
    uint8_t ssidPresent;
    uint8_t reserved9[7];
    const char* passphrase;
    uint8_t passphrasePresent;
    uint8_t securityType;
    uint8_t channelPresent;
    uint8_t channel;
    uint8_t reserved28[4];
};
static_assert(sizeof(AccessoryWifiConfigRecord) == 32);
static_assert(offsetof(AccessoryWifiConfigRecord, passphrase) == 16);
static_assert(offsetof(AccessoryWifiConfigRecord, passphrasePresent) == 24);
static_assert(offsetof(AccessoryWifiConfigRecord, channel) == 27);

// What the phone tells about its own Wi-Fi.
struct CinemoIAPWiFiInfo {
    char ssid[33];
    char passphrase[65];
};

// Implemented by the caller: the phone opens, feeds and ends external-accessory sessions.
class ICinemoIAPEAPAnnounce {
public:
    virtual void EAPSessionInitiated(unsigned short session_id, unsigned char protocol_id) = 0;
    virtual void EndEAPSession(unsigned short session_id) = 0;
    virtual void EAPPacketArrived(unsigned short session_id, unsigned long count) = 0;
    virtual ~ICinemoIAPEAPAnnounce() = default;
};

// Implemented by the caller: the phone asks for the accessory's Wi-Fi access point.
class ICinemoIAPWiFiInfoSharing {
public:
    virtual CinemoError WiFiInformation(const CinemoIAPWiFiInfo& info) = 0;
    virtual CinemoError RequestAccessoryWiFiConfigurationInformation() = 0;
    virtual ~ICinemoIAPWiFiInfoSharing() = default;
};

constexpr int32_t CINEMO_IAP_EAP_SESSION_STATUS_OK = 0;

// The engine's open parameters: all zero but the interfaces and, for a USB link, its options.
struct CinemoIAPOpenParams {
    uint8_t reserved0[8];
    const char* options;
    ICinemoMetapool* identification;
    uint8_t reserved24[8];
    ICinemoIAPEAPAnnounce* eapAnnounce;
    uint8_t reserved40[48];
    ICinemoIAPWiFiInfoSharing* wifiSharing;
    uint8_t reserved96[72];
};
static_assert(sizeof(CinemoIAPOpenParams) == 168);
static_assert(offsetof(CinemoIAPOpenParams, options) == 8);
static_assert(offsetof(CinemoIAPOpenParams, identification) == 16);
static_assert(offsetof(CinemoIAPOpenParams, eapAnnounce) == 32);
static_assert(offsetof(CinemoIAPOpenParams, wifiSharing) == 88);

// The engine's link options, set once the link is open.
struct CinemoIAPOptions {
    uint8_t switches[14];
    uint16_t value;
};
static_assert(sizeof(CinemoIAPOptions) == 16);
static_assert(offsetof(CinemoIAPOptions, value) == 14);

class ICinemoIAP : public ICinemoObject {
public:
    virtual CinemoError Open(const char* url, uint32_t flags, const CinemoIAPOpenParams* params,
                             ICinemoObject** out) = 0;
    virtual CinemoError Shutdown() = 0;
    virtual CinemoError EAPSessionStatus(unsigned short session_id, int32_t status) = 0;
    virtual CinemoError EAPSend(unsigned short session_id, const uint8_t* data, uint32_t length) = 0;
    // The next packet the phone sent on the session.
    virtual CinemoError EAPReceive(unsigned short session_id, ICinemoBuffer** out) = 0;
    virtual CinemoError AccessoryWiFiConfigurationInformation(const AccessoryWifiConfigRecord& record) = 0;
    // Asks the phone to launch the application of that bundle identifier.
    virtual CinemoError RequestAppLaunch(const char* bundleId, int32_t flags) = 0;
    virtual CinemoError SetOptions(const CinemoIAPOptions& options) = 0;
};

// The attributes of an opened VFS item; bit 0x200 of the type: the item can be watched.
constexpr uint32_t kCinemoVFSWatchable = 0x200;
struct CinemoVFSAttributes {
    uint32_t type;
    uint32_t reserved[15];
};

// The index with which an item's own properties are read; entries are read by their index.
constexpr int32_t kCinemoVFSItemSelf = -1;

class ICinemoVFSItem : public ICinemoObject {
public:
    virtual CinemoError GetMetaValue(const char* name, int32_t index, int32_t subIndex, int32_t flags,
                                     ICinemoString** out) = 0;
    virtual CinemoError GetMetaInteger(const char* name, int32_t index, int32_t subIndex, int32_t* out) = 0;
};

class ICinemoVFS : public ICinemoObject {
public:
    virtual CinemoError Open(const char* url, uint32_t flags, CinemoVFSAttributes* attributes,
                             ICinemoVFSItem** out) = 0;
    // Waits for the next change of the opened item: 0 with the new item, non-zero when watching ends.
    virtual CinemoError WaitForChange(ICinemoVFSItem** out, uint32_t flags) = 0;
    // The listing of a session's entries: `index` is the entry to start at (in) and the first
    // one listed (out); the root answers VFS_INDEX and VFS_COUNT and each entry's properties.
    virtual CinemoError Open(const char* url, uint32_t flags, uint32_t* index, ICinemoVFSItem** root) = 0;
    // Waits for the listing to change: a new root, or an error when `timeoutMs` passed first.
    virtual CinemoError Watch(ICinemoVFSItem** root, uint32_t timeoutMs) = 0;
    virtual CinemoError Stop() = 0;
    virtual CinemoError Close() = 0;
};

class ICinemoDDP : public ICinemoObject {
public:
    virtual CinemoError Open(const char* url) = 0;
    virtual CinemoError GetPath(ICinemoString** out) = 0;
};

CinemoError CinemoCreateIAP(ICinemoIAP** out);
CinemoError CinemoCreateVFS(ICinemoVFS** out);
CinemoError CinemoCreateDDP(ICinemoDDP** out);

// The transport interface: the engine calls the factory named by the option
// CINEMO_OPTION_IAP_TRANSPORT_LIBRARIES ("library:function") with the URL without its scheme.
struct ctli_create_args {
    const char* url;
    const char* options;
};
using CTLI_PARAM = int32_t;
using CTLI_DATAPORT_PARAM = int32_t;
struct ctli_params {
    uint8_t bytes[64];
};
struct ctli_audio_params {
    uint32_t sampleRate;
    uint32_t channels;
    uint32_t bits;
};
struct ctli_dataport_transit {
    uint16_t port;
    uint32_t events;
};
struct ctli_dataport_params {
    uint8_t bytes[16];
};

struct ctli_transport {
    uint16_t header;
    void* handle;
    int32_t (*delete_transport)(void* handle);
    int32_t (*receive_by_cinemo)(void* handle, uint8_t* buffer, uint32_t size);
    int32_t (*send_by_cinemo)(void* handle, const uint8_t* data, uint32_t size);
    int32_t (*abort)(void* handle);
    int32_t (*get_param)(void* handle, CTLI_PARAM param, ctli_params* answer);
    int32_t (*set_param)(void* handle, CTLI_PARAM param, const ctli_params* value);
    int32_t (*audio_create)(void* handle);
    int32_t (*audio_delete)(void* handle);
    int32_t (*audio_receive)(void* handle, uint8_t* buffer, uint32_t size);
    int32_t (*audio_abort)(void* handle);
    int32_t (*audio_get_params)(void* handle, ctli_audio_params* params);
    int32_t (*audio_set_params)(void* handle, const ctli_audio_params* params);
    int32_t (*dataport_select)(void* handle, ctli_dataport_transit* transits, uint32_t count);
    int32_t (*dataport_send)(void* handle, uint16_t port, const uint8_t* data, uint32_t size);
    int32_t (*dataport_recv)(void* handle, uint16_t port, uint8_t* buffer, uint32_t size);
    int32_t (*dataport_cancel)(void* handle, uint16_t port);
    int32_t (*dataport_enable)(void* handle, uint16_t port);
    int32_t (*dataport_get_param)(void* handle, uint16_t port, CTLI_DATAPORT_PARAM param,
                                  ctli_dataport_params* answer);
    int32_t (*dataport_set_param)(void* handle, uint16_t port, CTLI_DATAPORT_PARAM param,
                                  const ctli_dataport_params* value);
};
using ctli_create_transport = int32_t (*)(const ctli_create_args* args, ctli_transport* transport);
