#pragma once

// The media service: the library's audio sink for one phone at a time. Its A2DP stream is opened
// by either side; the received audio goes through the audio path to the PCM buffers the
// application reads. The stream's state, its connection and its volume reach the application as
// events of service type QUENTA_SERVICE_MEDIA_AUDIO. Its AVRCP control connection carries the
// application's player keys to the phone and the phone's volume to the head unit.

#include <quenta/qjcallmgr.h>
#include <quenta/qjtypes.h>
#include <quenta/quenta_service.h>

QJ_EXTERN_C_BEGIN

#define QJMEDIA_NUMBER_OF_CHANNELS 1u

// Function ids of the media service.
#define QJMEDIA_FID_SERVICE_CREATE 10u
#define QJMEDIA_FID_SERVICE_DELETE 11u
#define QJMEDIA_FID_CONNECT 12u
#define QJMEDIA_FID_DISCONNECT 13u
#define QJMEDIA_FID_PLAY 32u
#define QJMEDIA_FID_STOP 33u
#define QJMEDIA_FID_PAUSE 34u
#define QJMEDIA_FID_PREVIOUS 35u
#define QJMEDIA_FID_NEXT 36u
#define QJMEDIA_FID_REWIND_PRESS 37u
#define QJMEDIA_FID_REWIND_RELEASE 38u
#define QJMEDIA_FID_FAST_FORWARD_PRESS 39u
#define QJMEDIA_FID_FAST_FORWARD_RELEASE 40u
#define QJMEDIA_FID_VOLUME_UP 41u
#define QJMEDIA_FID_VOLUME_DOWN 42u
#define QJMEDIA_FID_AVRCP_CONNECT 43u
#define QJMEDIA_FID_GROUP_PREVIOUS 48u
#define QJMEDIA_FID_GROUP_NEXT 49u
#define QJMEDIA_FID_NONE 65535u

// Kinds of QUENTA_EVENT_SERVICE_UPDATED.
#define QJMEDIA_UPDATE_A2DP_CONNECTION 0u
#define QJMEDIA_UPDATE_AVRCP_CONNECTION 1u
#define QJMEDIA_UPDATE_A2DP_STREAM 2u
#define QJMEDIA_UPDATE_ABS_VOLUME 3u
#define QJMEDIA_UPDATE_VOLUME_REGISTERED 22u

// Values of the AVRCP connection kind: the phone's AVRCP version when connected, the failed retry
// of a connection, and the disconnection.
#define QJMEDIA_AVRCP_VERSION_1_0 4u
#define QJMEDIA_AVRCP_VERSION_1_3 5u
#define QJMEDIA_AVRCP_VERSION_1_4 6u
#define QJMEDIA_AVRCP_VERSION_1_5 7u
#define QJMEDIA_AVRCP_VERSION_1_6 8u
#define QJMEDIA_AVRCP_RETRY_FAILED 3u
#define QJMEDIA_AVRCP_DISCONNECTED 9u

// Values of the A2DP kinds.
#define QJMEDIA_A2DP_CONNECTED 1u
#define QJMEDIA_A2DP_DISCONNECTED 2u
#define QJMEDIA_A2DP_STREAM_STARTED 10u
#define QJMEDIA_A2DP_STREAM_STOPPED 11u

// What the phone's player tells: its notifications, track metadata, play status and player
// application settings (equalizer, repeat, shuffle, scan).
#define QJMEDIA_FID_EQUALIZER_OFF 50u
#define QJMEDIA_FID_EQUALIZER_ON 51u
#define QJMEDIA_FID_REPEAT_OFF 52u
#define QJMEDIA_FID_REPEAT_SINGLE 53u
#define QJMEDIA_FID_REPEAT_ALL 54u
#define QJMEDIA_FID_REPEAT_GROUP 55u
#define QJMEDIA_FID_SHUFFLE_OFF 56u
#define QJMEDIA_FID_SHUFFLE_ALL 57u
#define QJMEDIA_FID_SHUFFLE_GROUP 58u
#define QJMEDIA_FID_SCAN_OFF 59u
#define QJMEDIA_FID_SCAN_ALL 60u
#define QJMEDIA_FID_SCAN_GROUP 61u
#define QJMEDIA_FID_GET_MEDIA_INFO 62u
#define QJMEDIA_FID_GET_PLAY_STATUS 63u

// Function groups of QJMEDIA_MediaControl for them.
#define QJMEDIA_CONTROL_EQUALIZER 4u
#define QJMEDIA_CONTROL_REPEAT 5u
#define QJMEDIA_CONTROL_SHUFFLE 6u
#define QJMEDIA_CONTROL_SCAN 7u
#define QJMEDIA_CONTROL_MEDIA_INFO 8u
#define QJMEDIA_CONTROL_PLAY_STATUS 9u

// Update kinds; the setting kinds carry the setting's function id as value.
#define QJMEDIA_UPDATE_MEDIA_STATUS 4u
#define QJMEDIA_UPDATE_EQUALIZER 5u
#define QJMEDIA_UPDATE_REPEAT 6u
#define QJMEDIA_UPDATE_SHUFFLE 7u
#define QJMEDIA_UPDATE_SCAN 8u
#define QJMEDIA_UPDATE_BATTERY 9u
#define QJMEDIA_UPDATE_SYSTEM 10u
#define QJMEDIA_UPDATE_TRACK_BOUNDARY 11u
#define QJMEDIA_UPDATE_TRACK_CHANGED 12u // data: identifier's low half, data2: its high half
#define QJMEDIA_UPDATE_PLAY_POSITION 13u // data: ms
#define QJMEDIA_UPDATE_NOW_PLAYING 15u
#define QJMEDIA_UPDATE_PLAYERS 16u
#define QJMEDIA_UPDATE_ADDRESSED_PLAYER 17u // data: player id, UID counter in the high 16 bits
#define QJMEDIA_UPDATE_UIDS 18u

// Values of the media status, battery, system and track boundary kinds.
#define QJMEDIA_STATUS_STOPPED 16u
#define QJMEDIA_STATUS_PLAYING 17u
#define QJMEDIA_STATUS_PAUSED 18u
#define QJMEDIA_STATUS_FWD_SEEK 19u
#define QJMEDIA_STATUS_REV_SEEK 20u
#define QJMEDIA_BATTERY_NORMAL 62u
#define QJMEDIA_BATTERY_WARNING 63u
#define QJMEDIA_BATTERY_CRITICAL 64u
#define QJMEDIA_BATTERY_EXTERNAL 65u
#define QJMEDIA_BATTERY_FULL 66u
#define QJMEDIA_SYSTEM_POWER_ON 67u
#define QJMEDIA_SYSTEM_POWER_OFF 68u
#define QJMEDIA_SYSTEM_UNPLUGGED 69u
#define QJMEDIA_TRACK_REACHED_END 70u
#define QJMEDIA_TRACK_REACHED_START 71u

// Kinds of QUENTA_EVENT_SERVICE_DATA.
#define QJMEDIA_DATA_NOTIF_SUPPORT 0u
#define QJMEDIA_DATA_PLAYER_SETTINGS 1u
#define QJMEDIA_DATA_MEDIA_INFO 2u
#define QJMEDIA_DATA_MEDIA_ELEMENT 6u

// The record of QUENTA_EVENT_SERVICE_DATA: the block belongs to the application, which gives it
// back with QUENTA_ServiceDataRelease.
typedef struct {
    QUENTA_ServiceId id;
    uint16_t length;
    void* pData;
    uint32_t kind;
    uint8_t reserved[16];
} QJMEDIA_MediaData;

// Which AVRCP events the phone notifies (1 = yes); all 0 for a phone of AVRCP 1.0 to 1.2.
typedef struct {
    uint16_t playbackStatus;
    uint16_t trackChanged;
    uint16_t trackReachedEnd;
    uint16_t trackReachedStart;
    uint16_t playbackPos;
    uint16_t reserved16;
    uint32_t reserved32;
    uint16_t battStatus;
    uint16_t systemStatus;
    uint16_t playerAppSetting;
    uint16_t nowPlayingContent;
    uint16_t availablePlayers;
    uint16_t addressedPlayer;
    uint16_t uidsChanged;
    uint16_t volumeChanged;
    uint16_t browsing;
    uint16_t coverArt;
} QJMEDIA_NotifSupport;

// One player application setting: its current value and its values as function ids, the texts
// of the values one after the other, each ended by a zero byte (NULL when the phone gave none).
typedef struct {
    uint32_t current;
    uint8_t count;
    uint32_t* values;
    char* texts;
} QJMEDIA_PlayerSetting;

// The phone's player application settings, in one block of QJMEDIA_PLAYER_SETTINGS_SIZE bytes
// that holds the lists and texts its pointers point to; setting[0] equalizer, then repeat,
// shuffle, scan. Status 0 complete (or without texts), 1 the values could not be read, 6 or 7
// the texts could not be asked for.
#define QJMEDIA_PLAYER_SETTINGS_SIZE 316u
typedef struct {
    uint32_t status;
    QJMEDIA_PlayerSetting setting[4];
} QJMEDIA_PlayerSettings;

// The playing track's attributes; the texts (NULL when absent) lie in the same block, after it.
typedef struct {
    uint32_t uid1;
    uint32_t uid2;
    uint8_t mediaType;
    uint32_t trackNumber;
    uint32_t totalTracks;
    uint32_t playingTimeMs;
    char* title;
    char* artist;
    char* album;
    char* genre;
    char imageHandle[8];
} QJMEDIA_MediaInfo;

// Stream states.
#define QJMEDIA_A2DP_NONE 0u
#define QJMEDIA_A2DP_IDLE 1u
#define QJMEDIA_A2DP_SUSPENDED 2u
#define QJMEDIA_A2DP_RECONFIGURING 3u
#define QJMEDIA_A2DP_OPENING 4u
#define QJMEDIA_A2DP_OPEN 5u
#define QJMEDIA_A2DP_STREAMING 6u

// Stream controls of QJMEDIA_MediaA2DPSetState.
#define QJMEDIA_STREAM_START 0u
#define QJMEDIA_STREAM_IDLE 1u
#define QJMEDIA_STREAM_SUSPEND 2u

typedef struct {
    uint16_t type;
    uint8_t length;
    const uint8_t* value;
} QJMEDIA_ContentProtection;

typedef struct {
    uint16_t notifyPlaybackStatus;
    uint16_t notifyTrackChanged;
    uint16_t notifyTrackReachedEnd;
    uint16_t notifyTrackReachedStart;
    uint16_t notifyPlaybackPos;
    uint32_t playbackPosInterval;
    uint16_t notifyBattStatus;
    uint16_t notifySystemStatus;
    uint16_t notifyPlayerAppSetting;
    uint16_t notifyNowPlayingContent;
    uint16_t notifyAvailablePlayers;
    uint16_t notifyAddressedPlayer;
    uint16_t notifyUidsChanged;
    uint16_t notifyVolumeChanged;
    uint16_t absoluteVolume;
    uint32_t securityMode;
    uint16_t fastKeyMute;
    uint16_t mediaInfoOnPlay;
    uint16_t pollPlaybackPos;
    uint8_t numContentProtections;
    const QJMEDIA_ContentProtection* contentProtections;
    uint16_t preventAvrcpOnly;
    uint16_t a2dpEnabled;
    uint16_t avrcpEnabled;
    uint16_t sinkDelay;
    uint16_t artNoReconnect;
    uint16_t artExtraHandleCheck;
    // The largest cover-art object taken, in bytes (0: the default, 4 MiB); a larger one ends its
    // operation with QJSTATUS_ERROR.
    uint32_t artMaxObjectSize;
} QJMEDIA_ServiceSettings;

// The record of QUENTA_EVENT_SERVICE_UPDATED.
typedef struct {
    QUENTA_ServiceId id;
    uint32_t kind;
    uint32_t value;
    uint32_t data;
    uint32_t data2;
    uint8_t reserved[16];
} QJMEDIA_ServiceUpdate;

typedef struct {
    QUENTA_ServiceId id;
    uint8_t address[7];
} QJMEDIA_ServiceConnected;

typedef struct {
    QUENTA_ServiceId id;
    uint32_t status;
    uint8_t hciError;
    uint16_t reason;
    uint8_t address[7];
} QJMEDIA_DisconnectInfo;

typedef struct {
    QUENTA_ServiceId id;
    uint64_t userData;
} QJMEDIA_ServiceCreated;

typedef struct {
    QUENTA_ServiceId id;
    uint32_t status;
} QJMEDIA_RequestResult;

typedef struct {
    QUENTA_ServiceId id;
    uint8_t address[7];
    uint32_t remoteService;
    uint8_t reserved;
    uint16_t initiator;
    uint32_t serviceClass;
    uint32_t remoteControlClass;
    uint32_t last;
} QJMEDIA_ConnInfo;

typedef struct {
    uint32_t function;
    uint32_t value;
} QJMEDIA_MediaControl_t;

// Browsing the phone's media: function ids, the updates and data records of their results, and
// the advanced control that carries them (QJMEDIA_MediaControlAdv).
#define QJMEDIA_FID_BROWSE_CONNECT 64u
#define QJMEDIA_FID_BROWSE_DISCONNECT 65u
#define QJMEDIA_FID_BROWSE_CHANGE_PATH 66u
#define QJMEDIA_FID_BROWSE_FOLDER_ITEMS 67u
#define QJMEDIA_FID_BROWSE_ITEM_ATTRIBUTES 68u
#define QJMEDIA_FID_BROWSE_PLAY_ITEM 69u
#define QJMEDIA_FID_BROWSE_ADD_TO_NOW_PLAYING 70u
#define QJMEDIA_FID_BROWSE_SET_ADDRESSED_PLAYER 71u
#define QJMEDIA_FID_BROWSE_SET_BROWSED_PLAYER 72u
#define QJMEDIA_FID_BROWSE_SEARCH 73u
#define QJMEDIA_FID_BROWSE_NUMBER_OF_ITEMS 78u

// Function groups of QJMEDIA_MediaControlAdv and their values.
#define QJMEDIA_ADV_BROWSE_CHANNEL 10u     // 64 connect, 65 disconnect
#define QJMEDIA_ADV_CHANGE_PATH 11u        // 66 up, 67 down into uid, 70 to the root
#define QJMEDIA_ADV_FOLDER_ITEMS 12u       // scope; items uid1 to uid2, with their attributes
#define QJMEDIA_ADV_FOLDER_ITEMS_BARE 13u  // the same without attributes
#define QJMEDIA_ADV_ITEM_ATTRIBUTES 14u    // scope 72..74; item uid
#define QJMEDIA_ADV_PLAY_ITEM 15u
#define QJMEDIA_ADV_ADD_TO_NOW_PLAYING 16u
#define QJMEDIA_ADV_SET_PLAYER 17u         // 68 addressed, 69 browsed; player id in uid1
#define QJMEDIA_ADV_NUMBER_OF_ITEMS 18u    // scope
#define QJMEDIA_ADV_PATH_UP 66u
#define QJMEDIA_ADV_PATH_DOWN 67u
#define QJMEDIA_ADV_ADDRESSED_PLAYER 68u
#define QJMEDIA_ADV_BROWSED_PLAYER 69u
#define QJMEDIA_ADV_PATH_ROOT 70u
#define QJMEDIA_SCOPE_PLAYER_LIST 71u
#define QJMEDIA_SCOPE_FILE_SYSTEM 72u
#define QJMEDIA_SCOPE_NOW_PLAYING 73u
#define QJMEDIA_SCOPE_SEARCH 74u

#define QJMEDIA_UPDATE_BROWSING 14u        // value 72 connected, 73 disconnected
#define QJMEDIA_UPDATE_PATH 19u            // data: items in the new current folder
#define QJMEDIA_UPDATE_SEARCH 20u          // data: items found
#define QJMEDIA_BROWSING_CONNECTED 72u
#define QJMEDIA_BROWSING_DISCONNECTED 73u

// Kinds of QUENTA_EVENT_SERVICE_DATA (QJMEDIA_MediaData.kind) of the browsing records.
#define QJMEDIA_DATA_PLAYER_ITEM 3u
#define QJMEDIA_DATA_BROWSED_PLAYER 4u
#define QJMEDIA_DATA_FOLDER_ITEM 5u
#define QJMEDIA_DATA_ITEM_COUNT 8u

typedef struct {
    uint32_t uidLow;
    uint32_t uidHigh;
    const char* name; // NULL when empty
    uint8_t folderType;
    uint16_t playable;
    // the name follows, zero-terminated
} QJMEDIA_FolderItem;

typedef struct {
    uint32_t playerId;
    uint32_t reserved;
    const char* name;
    uint8_t majorType;
    uint32_t subType;
    uint32_t playStatus; // 16 stopped .. 20 reverse seek, 255 error
    uint8_t features[16];
    uint8_t browsing;
    uint8_t searching;
    uint8_t addToNowPlaying;
    uint8_t uniqueUids;
    uint8_t persistentUids;
    uint8_t coverArt;
} QJMEDIA_PlayerItem;

typedef struct {
    uint32_t uidCounter;
    uint32_t numItems;
    uint8_t depth;
    const char* folderNames; // depth names from the root, each zero-terminated
} QJMEDIA_BrowsedPlayer;

typedef struct {
    uint32_t numItems;
    uint16_t uidCounter;
} QJMEDIA_ItemCount;

typedef struct {
    QJMEDIA_MediaControl_t mediacontrol;
    struct {
        uint32_t uid1;
        uint32_t uid2;
    } uid;
} QUENTA_MediaControlAdv_t;

QJ_API QJSTATUS_t QJMEDIA_MediaControlAdv(QUENTA_ServiceId id, QUENTA_MediaControlAdv_t control);
QJ_API QJSTATUS_t QJMEDIA_MediaControlAdvSearch(QUENTA_ServiceId id, const char* utf8String);

QJ_API QJSTATUS_t QJMEDIA_ServiceConnect(QUENTA_ServiceId id, const uint8_t* address);
QJ_API QJSTATUS_t QJMEDIA_ServiceDisconnect(QUENTA_ServiceId id);
QJ_API QJSTATUS_t QJMEDIA_HaltStream(QUENTA_ServiceId id);
QJ_API QJSTATUS_t QJMEDIA_RestoreStream(QUENTA_ServiceId id);
QJ_API QJSTATUS_t QJMEDIA_Mute(QUENTA_ServiceId id, uint16_t on);
QJ_API QJSTATUS_t QJMEDIA_MediaA2DPSetState(QUENTA_ServiceId id, uint32_t signal);
QJ_API QJSTATUS_t QJMEDIA_MediaControl(QUENTA_ServiceId id, QJMEDIA_MediaControl_t control, uint16_t internal);
// Tells the phone the head unit's volume (0..127) after it registered for volume changes.
QJ_API QJSTATUS_t QJMEDIA_MediaNotifyLocalVolume(QUENTA_ServiceId id, uint8_t volume);
QJ_API Boolean QJMEDIA_IsA2dpSupported(QUENTA_ServiceId id);
QJ_API Boolean QJMEDIA_IsAvrcpSupported(QUENTA_ServiceId id);

// Cover art: the current track's image, or that of an image handle, from the phone over the
// imaging channel. A request is answered at once; its result comes as QUENTA_EVENT_SERVICE_DATA
// (kind QJMEDIA_DATA_COVER_ART, a QUENTA_MediaArtData record) and QUENTA_EVENT_FUNCTION_COMPLETE
// with the request's function id (QUENTA_MEDIA_FID_ART_ABORT when it was aborted).
#define QUENTA_MEDIA_FID_ART_GET_THUMBNAIL 75u
#define QUENTA_MEDIA_FID_ART_GET_IMAGE 76u
#define QUENTA_MEDIA_FID_ART_ABORT 77u
#define QJMEDIA_UPDATE_COVER_ART 21u
#define QJMEDIA_COVER_ART_CONNECTED 74u
#define QJMEDIA_COVER_ART_DISCONNECTED 75u
#define QJMEDIA_DATA_COVER_ART 7u
#define QJMEDIA_ART_DEFAULT_MAX_OBJECT (4u * 1024u * 1024u)

// Size policies of an image request: the largest that fits the preferred size, the smallest that
// covers it, or the nearest to it.
#define QUENTA_MEDIA_ART_FORMAT_MAX_SIZE 0u
#define QUENTA_MEDIA_ART_FORMAT_MIN_SIZE 1u
#define QUENTA_MEDIA_ART_FORMAT_ANY_SIZE 2u

typedef struct {
    uint32_t format;
    uint16_t preferredWidth;
    uint16_t preferredHeight;
} QUENTA_MediaArtImageFormat;

// Encodings of a cover-art result, in order of preference; QJMEDIA_ART_ENCODING_NATIVE: the image
// as the phone keeps it.
#define QJMEDIA_ART_ENCODING_JPEG 0u
#define QJMEDIA_ART_ENCODING_JPEG2000 1u
#define QJMEDIA_ART_ENCODING_PNG 2u
#define QJMEDIA_ART_ENCODING_WBMP 3u
#define QJMEDIA_ART_ENCODING_BMP 4u
#define QJMEDIA_ART_ENCODING_GIF 5u
#define QJMEDIA_ART_ENCODING_NATIVE 6u

// A cover-art result: the received bytes follow in the same block, which the application gives
// back whole with QUENTA_ServiceDataRelease.
typedef struct {
    uint32_t status;
    uint16_t aborted;
    char imgHandle[8];
    uint32_t encoding;
    uint8_t* pData;
    uint32_t dataLength;
} QUENTA_MediaArtData;

// imgHandle: at most 7 characters, or NULL for the playing track's image.
QJ_API QJSTATUS_t QJMEDIA_ArtGetThumbnail(QUENTA_ServiceId id, const char* imgHandle);
QJ_API QJSTATUS_t QJMEDIA_ArtGetImage(QUENTA_ServiceId id, const char* imgHandle,
                                      const QUENTA_MediaArtImageFormat* format);
QJ_API QJSTATUS_t QJMEDIA_ArtAbort(QUENTA_ServiceId id);

QJ_EXTERN_C_END
