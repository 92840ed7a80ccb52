#pragma once

// Between the parts of the media service: the module record, the one media channel with its sink
// endpoints, the signal queue its worker runs, and the A2DP stream handling.
//
// The channel's state is written in the kit's callback context (stream events) and read and
// written by the API, the jobs and the worker; all of them hold the kit's stack lock while they
// touch it, so the kit's callbacks and the rest never see half a change.

#include <stackkit/a2dp.h>
#include <stackkit/avrcp.h>
#include <stackkit/avrcp_browsing.h>
#include <stackkit/avrcp_metadata.h>
#include <stackkit/osapi.h>

#include <quenta/qjavaal.h>
#include <quenta/qjjobqueue.h>
#include <quenta/qjlog.h>
#include <quenta/qjmediamgr.h>
#include <quenta/qjosal.h>
#include <quenta/qjworker.h>
#include <quenta/quenta.h>

#include "portal/osal/common/qjosal_lock.h"
#include "quenta/service/qjservice_modules.h"

#include <array>
#include <atomic>
#include <deque>
#include <vector>

namespace quenta::media {

constexpr uint8_t kModule = 52;
constexpr uint8_t kFree = 255;
constexpr uint32_t kMaxEndpoints = 5;
constexpr uint32_t kRetryMs = 1000;
constexpr uint32_t kDiscRetryMs = 100;
constexpr uint8_t kDiscRetries = 5;
constexpr uint16_t kMaxSinkDelay = 6553;
constexpr uint32_t kElementBuffer = 8;
constexpr uint32_t kAvrcpConnectLocalMs = 200;
constexpr uint32_t kAvrcpConnectRemoteMs = 2000;

#define MEDIA_LOG(level, ...) QJLOG_Log((level), ::quenta::media::kModule, __FILE__, __func__, __LINE__, __VA_ARGS__)

// Signal codes of the worker's queue.
enum SignalCode : uint32_t {
    kCtrlConnect = 0,
    kDisconnect = 1,
    kCtrlDisconnect = 2,
    kThrowVolumeFromRemote = 3,
    kGetAbsVolume = 7,
    kPlay = 8,
    kPause = 9,
    kStreamEvtInterval = 37,
    // Browsing.
    kBrowseConnect = 22,
    kBrowseDisconnect = 23,
    kBrowseCdUp = 24,
    kBrowseCdDown = 25,
    kBrowseCdToRoot = 26,
    kBrowseCdToRootCdUp = 27,
    kBrowseFolder = 28,
    kBrowseItemAttr = 29,
    kBrowseItemAttrRsp = 30,
    kBrowsePlayItem = 31,
    kBrowseAddToPlaying = 32,
    kBrowseSetAddressedPlayer = 33,
    kBrowseSetBrowsedPlayer = 34,
    kBrowseSearch = 35,
    kBrowseGetTotalNumOfItems = 36,
};

// Signal codes of the AVRCP notifications and metadata.
enum MetaSignalCode : uint32_t {
    kGetCapabilities = 10,
    kSetCharSet = 11,
    kGetSettings = 12,
    kGetSettingsInfo1 = 13,
    kGetSettingsInfo2 = 14,
    kGetSettingsInfo3 = 15,
    kRegisterNotification = 16,
    kGetMediaInfo = 17,
    kGetMediaInfoRsp = 18,
    kGetPlayStatus = 19,
    kGetPlayStatusRsp = 20,
    kSetPSV = 21,
};

// Events of the service's timer job.
enum TimerEvent : uintptr_t {
    kTimerThrowVolume = 3,
    kTimerTweak = 4,
    kTimerCheckConnect = 5,
    kTimerIdle = 6,
};

// Halt states of a stream the manager halted.
enum HaltState : uint32_t {
    kHaltNone = 0,
    kHaltSuspending = 1,
    kHaltSuspended = 2,
    kHaltIdling = 3,
    kHaltIdle = 4,
    kHaltRestorePending = 5,
};

struct Signal {
    uint32_t code;
    uint32_t fid;
    uint8_t eventData[40];
};

// Cover art: the signals of the imaging channel's events and requests, the get operation a
// request queues, and the channel's cover-art state.
enum ArtSignalCode : uint32_t {
    kArtConnected = 38,
    kArtDisconnected = 39,
    kArtTpDisconnected = 40,
    kArtData = 41,
    kArtOperationDone = 42,
    kArtGet = 43,
    kArtRequestReconnect = 44,
    kArtReconnect = 45,
};

struct ArtStatusData {
    uint64_t status;
};
struct ArtTpDisconnectData {
    uint64_t status;
    uint16_t reason;
    uint8_t hciError;
};
struct ArtChunkData {
    uint16_t kind;
    uint8_t* pData; // the worker's own copy
    uint32_t length;
};
struct ArtDoneData {
    uint8_t event;
    uint64_t status;
};

struct ArtGetOperation {
    char imgHandle[8];
    uint32_t encoding;
    uint8_t* descBuf;
    uint16_t descLen;
    uint16_t aborted;
    QUENTA_MediaArtImageFormat preferences;
    uint32_t getState;
};

struct ArtSignal {
    uint32_t code;
    uint32_t fid;
    ArtGetOperation op;
};

struct ArtVars {
    // Read by the kit's callbacks, which take no cover-art lock.
    std::atomic<uint16_t> initialized;
    std::atomic<uint16_t> connected;
    std::atomic<uint16_t> tpDisconnectPending;
    std::deque<ArtSignal*> artPdQ;
    ArtSignal* current;
    // The object buffer: a result record's room, then the object's bytes.
    uint8_t* buf;
    uint32_t len;
    uint32_t maxLen;
    // The kit's answer to an abort the service sent on its own is not an operation's end.
    uint16_t dropAbortDone;
    QJMEDIA_MediaData dataEvent;
};

// One sink endpoint: the kit's stream object, then what the service keeps for it.
struct Endpoint {
    A2dpStream stream;
    AvdtpCodec localCodec;
    uint8_t localElements[kElementBuffer];
    AvdtpCodec remoteCodec;
    uint8_t remoteElements[kElementBuffer];
    AvdtpCodec cfgCodec;
    uint8_t cfgElements[kElementBuffer];
    AvdtpContentProt* contentProtections;
    QJAVAAL_Instance_t* aal;
    uint16_t registered;
};

// What the control connection learnt of the phone's player: its events, the notifications
// registered and the last values reported (to drop repeats), the player-settings record being
// collected. Re-armed at each connect, cleared at each disconnect.
struct AvrcpMeta {
    uint16_t remoteEvents;
    uint16_t eventsToRegister;
    uint16_t notifSupportSent;
    uint16_t playerSettingsWanted;
    uint16_t utf8Accepted;
    uint32_t lastMediaStatus;
    uint32_t settingValues[4];
    uint32_t lastBattery;
    uint32_t lastSystem;
    uint32_t lastTrackId[2]; // low half, high half
    // 255 until the first INTERIM of track start, track end, now playing, available players.
    uint8_t firstInterim[4];
    uint16_t addressedPlayer[2]; // player id, UID counter
    uint8_t settingChangeCount[4];
    // Under the channel lock: the record being collected and its next free byte.
    QJMEDIA_PlayerSettings* pPlayerSettings;
    uint8_t* playerSettingsArea;
    uint16_t playerSettingsRequested;
    QJJOBQ_JobId_t playStatusJob;
    uint32_t lastPosition;
    uint16_t mediaStatusRepeated;
    uint16_t uidCounter;
    // The player list was asked for after an available-players notification.
    uint16_t playersListRequested;
};

// The browsing state of the channel.
struct Browse {
    uint16_t connected;
    uint16_t connectRequested;
    uint16_t disconnectRequested;
    uint32_t cdToRootState;
    uint32_t cdToRootIterations;
    uint32_t cdToRootLastItemCnt;
    uint64_t itemAttrUid;
    // Item-attributes requests awaiting their answer, oldest first: who asked (0 the
    // application, 1 cover art, 2 the image-handle check).
    std::deque<uint8_t> itemAttrOrigins;
    // Folder-items requests awaiting their answer, oldest first: 1 for the library's own players
    // list, whose end the application does not hear of; and that mark of the one being handled.
    std::deque<uint8_t> folderItemsOwn;
    uint8_t folderItemsOwnNow = 0;
};

struct Channel {
    uint16_t inUse;
    uint8_t channelIndex;
    std::deque<Signal*> signalQ;
    uint16_t localConnect;
    uint16_t disconnectRequested;
    uint16_t incomingAllowedA2dpConnect;
    uint16_t remoteAvdtpConnect;
    std::vector<std::array<uint8_t, 7>> avdtpConns;
    uint32_t haltState;
    QJMEDIA_ServiceSettings settings;
    QJMEDIA_ServiceUpdate update;
    QJMEDIA_ConnInfo connInfo;
    uint8_t remoteAddr[7];
    uint16_t hciHandle;
    uint32_t a2dpState;
    uint16_t muted;
    uint16_t internalMuted;
    AvdtpMediaHeader mediaHeader;
    Endpoint* endPoints[kMaxEndpoints];
    uint8_t numEndPoints;
    Endpoint* connectedEndPoint;
    uint16_t a2dpOpenReported;
    uint16_t lastCloseReason;
    uint32_t ctrlState;
    uint32_t tweakState;
    uint8_t a2dpDiscRetries;
    uint32_t playStalls;
    // Media packets a phone sent while its stream was not started.
    uint32_t droppedPackets;
    // The AVRCP control side.
    AvrcpChannel avrcpChannel;
    uint32_t avrcpConnectState;
    uint8_t avrcpDiscRetries;
    uint8_t lastPressRsp;
    uint16_t fastPressRequested;
    uint16_t fastReleaseRequested;
    uint16_t remoteVolumeRegistered;
    QJJOBQ_JobId_t checkConnectStatesJob;
    QJJOBQ_JobId_t avrcpConnectJob;
    // Requests awaiting the phone's answer: function id and a value (the internal flag, or the
    // event id of a registration).
    std::deque<std::pair<uint32_t, uint16_t>> intExtQ;
    // Guards the phone's player-settings record, which the kit's and the worker's handlers share.
    QJOSAL_SemaHandle_t channelSema;
    AvrcpMeta meta;
    Browse browse;
    ArtVars artVars;
};

struct ModuleVars {
    uint16_t initialised;
    QJWORKER_ModuleHandle_t workerId;
    // The signal queue's lock: the queue of the module's signals. Taken alone by the threads that post signals
    // (the kit's thread, the application's threads, delayed jobs) and by the worker that takes them.
    QJOSAL_SemaHandle_t semaQId;
    uint8_t timerId;
    uint16_t throwVolumeFromRemote;
    const QJAVCODECS_CodecTable_t* codecTable;
    QJMEDIA_AudioEventCb_t mediaEventCb;
};

ModuleVars& vars();
Channel& channel();

// The kit's stack lock, which guards the channel.
using StackGuard = QJOSAL_StackLocked;

// The null device address: six zero bytes, type 0x20.
void setNullAddress(uint8_t* address);
// The 7-byte address of a phone the kit names (its six bytes, then the classic type 0x20, as the
// manager has its links: it finds the services on a link by this address); the null address
// without one.
void remoteAddressOf(const BtRemoteDevice* device, uint8_t* address);
bool isNullAddress(const uint8_t* address);
// The connection record of the service that just came up, by A2DP or by AVRCP.
void fillConnInfo(const uint8_t* address, bool localStart);
void sendUpdate(uint32_t kind, uint32_t value, uint32_t data, uint32_t fid);
void sendEvent(uint32_t event, uint32_t fid, void* record, uint16_t length);
QJJOBQ_JobId_t queueTimerJob(uintptr_t event, uint32_t delayMs);
// Queues one of the module's delayed jobs (timers, retries, checks) on the low-priority queue.
// The module's stop cancels them all and waits for one that runs: none reaches a module that has
// stopped, or started again.
QJJOBQ_JobId_t queueModuleJob(uint32_t delayMs, QJJOBQ_JobFunc_t job, void* param);

// The signal queue and its worker.
QJSTATUS_t postSignal(uint32_t code, uint32_t fid, const void* data);
void runSignalQ();
void workerCallback(const QJWORKER_InvokeView_t* invoke);
void runWorkerTimerCallback(uint32_t registeredValue, uint32_t channelIndex);
// The module's start opens the queue; its stop closes it and drops what waits. A job that fires
// once the queue is closed posts nothing.
void openSignalQ();
void closeSignalQ();
// Closes the stream; true when the control channel is to be disconnected as well.
bool handleDisconnectSignal();

// The pending list, under the queue semaphore.
void addPending(uint32_t fid, uint16_t internal);
// The first pending play, stop or pause: true with its id and flag, false when there is none.
bool getPending(uint32_t& fid, uint16_t& internal);
// The first pending request with an id from `low` to `high`: true with its id and value.
bool getPendingIn(uint32_t low, uint32_t high, uint32_t& fid, uint16_t& value);
void freePending();
// Command PDUs of the control channel: a parameter buffer of the kit's PDU size; the kit's own
// internal operations are never freed here.
AvrcpAdvancedPdu* allocCmdPdu();
void freePdu(AvrcpAdvancedPdu* pdu);
void internalMute(uint16_t on);

// The AVRCP side.
void avrcpCallback(AvrcpChannel* kitChannel, const AvrcpCallbackParms* parms);
BtStatus mediaControlAvrcp(const QJMEDIA_MediaControl_t& control, uint16_t internal);
void handleCtrlConnect();
void handleCtrlDisconnect();
void handlePlayPause(const Signal& s);
void stopCheckConnectStatesTimer();
void freePlayerSettings();
Boolean avrcpTimerCallback(void* param);
Boolean avrcpDiscTimerCallback(void* param);
void functionComplete(uint32_t fid, QJSTATUS_t status);

// The AVRCP notifications and metadata: re-armed at each connect, cleared at each disconnect;
// the kit's events 17 to 20, the worker's signals and the media-control groups 4 to 9.
void metaConnected();
void metaDisconnected();
void handleMetaEvent(const AvrcpCallbackParms& parms);
void handleMetaSignal(const Signal& s);
BtStatus mediaControlMeta(const QJMEDIA_MediaControl_t& control, uint16_t internal);
// Registers the next notification not yet registered, or starts the player-settings fetch.
void registerAllNotifications();
// One track attribute into a QJMEDIA_MediaInfo block whose text area (after the record) has room
// for it at `textOffset`, which moves past the stored text.
void parseMediaAttribute(bool utf8Accepted, QJMEDIA_MediaInfo& info, uint32_t& textOffset, const AvrcpMediaAttr& a);
// Sends a data block to the application; a block that cannot be queued is freed (false).
bool sendData(uint32_t kind, void* block, uint16_t length, uint32_t fid);
// The player application settings: a new record to collect (false when one is being collected or
// none could be had), the fetch's answers and time-outs, values the phone or a set reports, a set
// the phone accepted, the fetch's and the set's signals, the set groups 4 to 7.
bool startPlayerSettings();
void playerSettingsAnswered(const AvrcpCallbackParms& parms, const AvrcpAdvParms& adv, bool timedOut);
void updatePlayerSettings(const AvrcpPlayerSettings& values, bool dedup, uint32_t fid);
void settingSet(uint32_t fid);
void handleSettingsSignal(const Signal& s);
BtStatus mediaControlSettings(const QJMEDIA_MediaControl_t& control);

// Browsing (qjmediaadvavrcp*): the signals' data lengths, the worker's signals, the kit's
// browsing events, and what the service's life cycle and the control channel tell it.
int browseSignalLength(uint32_t code);
void handleBrowseSignal(const Signal& s);
void browseCallback(AvrcpChannel* kitChannel, const AvrcpCallbackParms& parms);
// The function a browsing or browsing controller answer completes, 65535 none.
uint32_t browseFidOfPdu(uint8_t pduId);
// Asks the phone for an item's attributes for the application, the cover art or the image-handle
// check; the answer reaches whoever asked, and only the application's request completes with it.
enum ItemAttrOrigin : uint8_t { kItemAttrForApplication = 0, kItemAttrForArt = 1, kItemAttrForHandleCheck = 2 };
BtStatus browseItemAttributes(uint64_t uid, uint8_t scope, uint8_t origin);
// Asks the phone for its whole media player list.
void browsePlayersList();
void browseReset();
void browseControlDown();
bool isBrowsingConnectionDown();
// Cover art over the imaging channel, which the phone's AVRCP supported features announce.
constexpr uint32_t kFeatureCoverArt = 1u << 8;
struct DisconnectData {
    uint16_t reason;
    uint8_t hciError;
};
void generateServiceDisconnected(const DisconnectData& data);
QJSTATUS_t artInit();
void artDeinit();
QJSTATUS_t artCreate();
QJSTATUS_t artDelete();
// The kit's cover-art events, in its callback context.
void artCallback(AvrcpChannel* kitChannel, const AvrcpCallbackParms& parms);
// The worker's cover-art signals of the channel's queue, and the next queued cover-art request
// once that queue is drained.
void handleArtSignal(const Signal& s);
void runArtPdQueue();
bool artConnectionDown();
// The imaging channel opens and closes with the phone's browsing channel (AVRCP 1.6 phones).
void artOpenWithBrowsing(uint16_t remoteVersion);
void artCloseWithBrowsing(uint16_t remoteVersion);
QJSTATUS_t artRequestReconnect();
// After a folder change: a player without a UID database may have changed its image handles too.
void artCheckDisconnect();
// For the track-attribute answers: whether the current get waits for the playing track's image
// handle, and its continuation with the handle found (empty: none), under the cover-art lock.
void artLock();
void artUnlock();
bool artIsCurrentImageHandleRequested();
QJSTATUS_t artContinueGetCurImage(const char imgHandle[8]);
// The library's own track-attribute answer (a QJMEDIA_MediaInfo block, or none) goes to the get
// that waits for the playing track's image handle: true when it took (and freed) the block.
bool artTakeTrackAttributes(QJSTATUS_t status, void* block);
// The image-properties XML (the received bytes, not terminated) against the caller's
// preferences: pull the native image, pull the chosen variant, or nothing fits.
enum class ArtPull { kNative, kVariant, kNone };
struct ArtChoice {
    ArtPull pull;
    uint32_t encoding; // the native encoding for a native pull, else the variant's
    uint16_t width;
    uint16_t height;
};
ArtChoice chooseArtVariant(const uint8_t* xml, uint32_t length, const QUENTA_MediaArtImageFormat& prefs);
// The image descriptor of a pull: its text with the terminating NUL (empty for the native form).
std::vector<uint8_t> artDescriptor(uint32_t encoding, uint16_t width, uint16_t height);

// The A2DP side.
void a2dpCallback(A2dpStream* stream, const A2dpCallbackParms* parms);
uint8_t checkSbcConfiguration(const AvdtpCodec* codec);
void handleGetAbsVolume();
void reportAudioStreaming(bool on);
void startAudio();

} // namespace quenta::media
