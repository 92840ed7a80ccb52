#pragma once

// Between the parts of the media service: the module record, the one media channel with its sink
// endpoints, the signal queue its worker runs, and the A2DP stream handling.
//
// The channel's state is written in the kit's callback context (stream events) and read and
// written by the API, the jobs and the worker; all of them hold the kit's stack lock while they
// touch it, so the kit's callbacks and the rest never see half a change.

#include <stackkit/a2dp.h>
#include <stackkit/avrcp.h>
#include <stackkit/osapi.h>

#include <quenta/qjavaal.h>
#include <quenta/qjjobqueue.h>
#include <quenta/qjlog.h>
#include <quenta/qjmediamgr.h>
#include <quenta/qjosal.h>
#include <quenta/qjworker.h>

#include "quenta/core/qjservice_modules.h"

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
    uint16_t initialized;
    // Read by the kit's callbacks, which take no cover-art lock.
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
    // Play and pause requests awaiting their confirmation: function id and internal flag.
    std::deque<std::pair<uint32_t, uint16_t>> intExtQ;
    // Guards the phone's player-settings record, which the kit's and the worker's handlers share.
    QJOSAL_SemaHandle_t channelSema;
    uint8_t* playerSettings;
    uint16_t playerSettingsRequested;
    ArtVars artVars;
};

struct ModuleVars {
    uint16_t initialised;
    QJWORKER_ModuleHandle_t workerId;
    QJOSAL_SemaHandle_t semaQId;
    uint8_t timerId;
    uint16_t throwVolumeFromRemote;
    const QJAVCODECS_CodecTable_t* codecTable;
    QJMEDIA_AudioEventCb_t mediaEventCb;
};

ModuleVars& vars();
Channel& channel();

// The kit's stack lock, which guards the channel.
struct StackGuard {
    StackGuard() { OS_LockStack(); }
    ~StackGuard() { OS_UnlockStack(); }
    StackGuard(const StackGuard&) = delete;
    StackGuard& operator=(const StackGuard&) = delete;
};

// The null device address: six zero bytes, type 0x20.
void setNullAddress(uint8_t* address);
bool isNullAddress(const uint8_t* address);
// The connection record of the service that just came up, by A2DP or by AVRCP.
void fillConnInfo(const uint8_t* address, bool localStart);
void sendUpdate(uint32_t kind, uint32_t value, uint32_t data, uint32_t fid);
void sendEvent(uint32_t event, uint32_t fid, void* record, uint16_t length);
QJJOBQ_JobId_t queueTimerJob(uintptr_t event, uint32_t delayMs);

// The signal queue and its worker.
QJSTATUS_t postSignal(uint32_t code, uint32_t fid, const void* data);
void runSignalQ();
void workerCallback(const QJWORKER_InvokeView_t* invoke);
void runWorkerTimerCallback(uint32_t registeredValue, uint32_t channelIndex);
void deleteSignalQ();
// Closes the stream; true when the control channel is to be disconnected as well.
bool handleDisconnectSignal();

// The pending list of play and pause, under the queue semaphore.
void addPending(uint32_t fid, uint16_t internal);
// The first pending play, stop or pause: true with its id and flag, false when there is none.
bool getPending(uint32_t& fid, uint16_t& internal);
void freePending();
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

// Cover art over the imaging channel.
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
// For the track-attribute answers: whether the current get waits for the playing track's image
// handle, and its continuation with the handle found (empty: none), under the cover-art lock.
void artLock();
void artUnlock();
bool artIsCurrentImageHandleRequested();
QJSTATUS_t artContinueGetCurImage(const char imgHandle[8]);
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
