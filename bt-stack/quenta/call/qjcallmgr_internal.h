#pragma once

// Between the parts of the call service: the channel record, the command lists and worker, the
// hands-free event handling and the call list.

#include <stackkit/hf.h>

#include <quenta/qjcallmgr.h>
#include <quenta/qjjobqueue.h>
#include <quenta/quenta.h>
#include <quenta/qjlog.h>
#include <quenta/qjosal.h>
#include <quenta/qjscomgr.h>
#include <quenta/qjsll.h>

#include <atomic>

#include "portal/osal/common/qjosal_lock.h"

namespace quenta::call {

constexpr uint8_t kModule = 48;
constexpr uint32_t kFidNone = 0xFFFF;
constexpr uint8_t kFree = 255;
constexpr uint32_t kJobs = 128;
constexpr uint32_t kFilterMs = 250;
constexpr uint32_t kVrActivationMs = 5000;
constexpr uint32_t kExtraCallStatusMs = 3000;
constexpr uint32_t kDataEventLimit = 20;
// How long the service waits for the phone's answer to an AT command before the request ends with
// QJSTATUS_REMOTE_TIMEOUT (setting QUENTA_AT_ANSWER_MS): a phone that never answers must not hold
// the request, and every one queued behind it, for ever.
constexpr uint32_t kAtAnswerMs = 20000;

// The gateway's supported features (its +BRSF answer) the service looks at.
constexpr uint32_t kAgThreeWayCalling = 0x001u;
constexpr uint32_t kAgVoiceRecognition = 0x004u;
constexpr uint32_t kAgEnhancedCallStatus = 0x040u;
constexpr uint32_t kAgEnhancedCallControl = 0x080u;
constexpr uint32_t kAgCodecNegotiation = 0x200u;
constexpr uint32_t kAgEnhancedVoiceRecognition = 0x1000u;
// The hands-free unit's own feature the service looks at.
constexpr uint32_t kHfEnhancedVoiceRecognition = 0x400u;
// The gateway's call-hold options (+CHLD), as the kit reports them.
constexpr uint32_t kChldReleaseHeld = 0x01u;         // 0: release the held calls, or reject the waiting one
constexpr uint32_t kChldReleaseActive = 0x02u;       // 1: release the active calls, accept the other
constexpr uint32_t kChldReleaseSpecific = 0x04u;     // 1x: release call x
constexpr uint32_t kChldHoldActive = 0x08u;          // 2: hold the active calls, accept the other
constexpr uint32_t kChldPrivateConsultation = 0x10u; // 2x: keep call x, hold the others
constexpr uint32_t kChldAddHeld = 0x20u;             // 3: join the held call to the conversation
// The phone's character sets (+CSCS) as the service records them.
constexpr uint32_t kCharsetAscii = 0x01u;
constexpr uint32_t kCharsetUtf8 = 0x02u;
constexpr uint32_t kCharsetLatin1 = 0x10u;
constexpr uint32_t kCharsetGsm = 0x20u;
constexpr uint32_t kCharsetUcs2 = 0x40u;

#define CALL_LOG(level, ...) QJLOG_Log((level), ::quenta::call::kModule, __FILE__, __func__, __LINE__, __VA_ARGS__)

// Function types of a command.
enum FunctionType : uint32_t {
    kExtAudio = 0,
    kExtPending = 1,
    kIntAudio = 2,
    kIntPending = 3,
    kInstant = 4,
};

// Internal pending-dependent commands: the connection's set-up steps.
enum InternalFid : uint32_t {
    kIntClip = 1,
    kIntCcwa = 2,
    kIntNrec = 3,
    kIntCmee = 4,
    kIntClcc = 5,
    kIntCharsetQuery = 6,
    kIntCharsetSelect = 7,
};

// Instantly-executed commands.
enum InstantFid : uint32_t {
    kIeRunAgain = 1,
    kIeVrTimeout = 2,
    kIeCallState = 3,
    kIeHangupAllCheck = 4,
    kIeHangupAllStep = 5,
    kIeQueryOperator = 6,
    kIeResetPending = 7,
};

// Line states.
enum LineState : uint32_t {
    kIdle = 0,
    kActive = 1,
    kHeld = 2,
    kIncoming = 8,
    kDialling = 20,
    kAlerting = 36,
    kWaiting = 64,
};

// What a channel's calls are doing together (`Channel::callState`, combined from the line states
// by combineCallStates): bits of the calls' activities and of their number. The application gets
// these values as they are.
enum CallStateBit : uint32_t {
    kCallBitActive = 0x001,
    kCallBitHeld = 0x002,
    kCallBitOutgoing = 0x004,
    kCallBitIncoming = 0x008,
    kCallBitDialling = 0x010,
    kCallBitAlerting = 0x020,
    kCallBitWaiting = 0x040,
    kCallBitTwoCalls = 0x100,
    kCallBitThreeCalls = 0x200,
};

// The combined call states the lines can make.
enum CallState : uint32_t {
    kNoCall = 0,
    kOneActive = kCallBitActive,
    kOneHeld = kCallBitHeld,
    // Also a waiting call with no other call.
    kOneIncoming = kCallBitIncoming,
    kOneDialling = kCallBitOutgoing | kCallBitDialling,
    kOneAlerting = kCallBitOutgoing | kCallBitAlerting,
    kActiveAndHeld = kCallBitTwoCalls | kCallBitActive | kCallBitHeld,
    kHeldAndDialling = kCallBitTwoCalls | kCallBitHeld | kCallBitOutgoing | kCallBitDialling,
    kHeldAndAlerting = kCallBitTwoCalls | kCallBitHeld | kCallBitOutgoing | kCallBitAlerting,
    // The second call incoming or waiting.
    kActiveAndWaiting = kCallBitTwoCalls | kCallBitActive | kCallBitWaiting,
    kHeldAndWaiting = kCallBitTwoCalls | kCallBitHeld | kCallBitWaiting,
    kActiveHeldAndWaiting = kCallBitThreeCalls | kCallBitActive | kCallBitHeld | kCallBitWaiting,
};

// An active call with another beside it: the active one can be released or joined with the other.
inline bool activeBesideAnother(uint32_t state)
{
    return state == kActiveAndHeld || state == kActiveAndWaiting || state == kActiveHeldAndWaiting;
}

// An incoming or waiting call beside another one.
inline bool waitingBesideAnother(uint32_t state)
{
    return state == kActiveAndWaiting || state == kHeldAndWaiting || state == kActiveHeldAndWaiting;
}

// Where a "hang up all" stands: the request that the phone's answer to the running one leads to.
enum HangupAllStep : uint32_t {
    kHangupAllIdle = 0,
    kHangupAllThenHangup = 1,
    kHangupAllThenReleaseActive = 2,
    // Every call should be gone: a check a second later, and a last hang-up when one remains.
    kHangupAllThenCheck = 3,
};

struct CallSlot {
    uint8_t id;
    char number[QJCALL_TEXT_SIZE];
    char name[QJCALL_TEXT_SIZE];
    uint32_t direction;
    uint16_t listed;
};

struct Line {
    uint32_t state;
    uint16_t conference;
    CallSlot call[QUENTA_CALL_NUMBER_OF_CALLS];
};

struct CallList {
    Line line[QUENTA_CALL_NUMBER_OF_LINES];
};

struct Command {
    QJSLL_Node_t node;
    int32_t runOffset; // then the due time
    uint32_t functionType;
    uint32_t functionId;
    // Set (under semaVId) on a pending command that the link's end left to the worker's reset
    // (kIeResetPending): the reset ends only these, never a command the application asked for
    // after the end was reported.
    uint16_t leftByLinkEnd;
    union {
        struct {
            uint16_t length;
            char* pData;
        } dataSend;
        struct {
            uint8_t length;
            char* number;
        } dial;
        uint16_t releaseActive;
        uint8_t callId;
        struct {
            uint8_t volume;
            uint16_t speaker;
        } volume;
        struct {
            uint32_t indicator;
            uint16_t value;
        } indicator;
        struct {
            uint32_t type;
            char at[16];
        } request;
        uint16_t codecId;
        struct {
            uint16_t accept;
            uint16_t codecId;
        } authorize;
        uint32_t recordedType;
        struct {
            uint8_t number;
            uint16_t codecIds[2];
        } codecs;
    } inData;
    HfCommand kitCommand; // the codec registration's own kit record
};

// The parameters a caller gives with a command.
union CommandParams {
    struct {
        uint16_t length;
        const char* text;
    } text;
    uint16_t releaseActive;
    uint8_t callId;
    struct {
        uint8_t volume;
        uint16_t speaker;
    } volume;
    struct {
        uint32_t indicator;
        uint16_t value;
    } indicator;
    uint32_t requestType;
    uint16_t codecId;
    struct {
        uint16_t accept;
        uint16_t codecId;
    } authorize;
    struct {
        uint8_t number;
        uint16_t codecIds[2];
    } codecs;
};

struct Channel {
    QUENTA_ServiceId idService;
    QJSLL_t audioList;
    QJSLL_t pendingList;
    QJSLL_t instantList;
    Command* pPendingAudioCmd;
    uint16_t audioResultReported;
    uint8_t pendingAudioTimer;
    Command* pendingCommand;
    uint16_t resultReported;
    // Set while the pending command waits for the phone's answer, due at answerDue. Whoever
    // clears it under semaVId while the command is pending owns the command's end: the answer's
    // handler, the answer timer, or the starter whose request the kit refused.
    uint16_t answerWatched;
    uint32_t answerDue;
    // Set when the answer timer ended the pending command while the kit still held its request:
    // the kit has one AT request out at a time, so the next completion it reports is that late
    // answer, which belongs to no command any more.
    uint16_t lateAnswer;
    // Set when the kit reported the end of the pending command's request (under semaVId): from
    // then on the kit holds no request of the channel, whatever the command's own end.
    uint16_t answerArrived;
    // The pending or audio command the worker is using outside semaVId, set under it as the worker
    // takes the command: a side that ends that command meanwhile (the link's end, the answer, the
    // answer timer) takes it off the channel but leaves its free to the worker (`workerHeldEnded`),
    // which frees it as it lets go. A command is freed only by the side that owns it.
    Command* workerHeld;
    uint16_t workerHeldEnded;
    uint16_t disableNrec;
    uint16_t forwardAtData;
    uint16_t appAuthorisesAudio;
    pcmSettings scoCodecSettings;
    // Changed under semaVId; read without it where an event or a call only looks at it.
    std::atomic<uint32_t> serviceState;
    QJSLL_t deferredUpdates;
    QJCALL_ConnInfo connInfo;
    CallList callInfoList;
    uint16_t listingComplete;
    uint16_t suppressStateUpdate;
    uint32_t callState;
    CallList callInfoListStable;
    uint32_t lastCallState;
    uint8_t lastNumberOfCalls;
    uint16_t lastMultiparty;
    uint16_t filterActive;
    char dialledNumber[QJCALL_TEXT_SIZE];
    uint8_t extraCallStatusTimer;
    uint32_t hangupAllStep;
    uint32_t operatorQueryStep;
    uint16_t vrActivationPending;
    uint16_t vrActive;
    uint16_t callDtmfDelayMs;
    char dtmfDigits[QJCALL_TEXT_SIZE];
    uint16_t dtmfCancel;
    HfChannel hfChannel;
    HfCommand* pHfCommand;
    uint32_t agVersion;
    uint32_t agFeatures;
    uint16_t agFeaturesReceived;
    uint32_t agHoldFeatures;
    uint16_t codecNegotiationSupported;
    uint16_t codecNegotiated;
    uint32_t supportedCharsets;
    uint16_t utf8WrittenUtf8;
    uint32_t currentCharset;
    uint32_t requestedCharset;
    QJSCOMGR_Handler scoHandler;
};

struct Vars {
    uint16_t initialised;
    // The queue lock: each channel's instant, audio and pending command lists and the retry timer. Taken by the
    // application's threads that post requests, the worker that runs them and the timer task's retry callback;
    // only ever taken inside the variables lock or alone.
    QJOSAL_SemaHandle_t semaQId;
    // The variables lock: each channel's call lists, dialled number, DTMF digits and pending commands with their
    // results. Taken by the application's threads, the kit's thread (its HF events), the worker and the timer
    // task's callbacks.
    QJOSAL_SemaHandle_t semaVId;
    uint8_t retryTimer;
    // One timer for the answers of every channel, armed for the earliest due one.
    uint8_t answerTimer;
    uint32_t atAnswerMs;
    uint32_t hfFeatures;
    QJJOBQ_Allocator_t allocator;
    QJJOBQ_Job_t jobs[kJobs];
    uint32_t dataEvents[2];
};

extern Vars vars;
extern Channel channels[QJCALL_NUMBER_OF_CHANNELS];

void lockV();
void unlockV();
void lockQ();
void unlockQ();
// The variables lock and the queue lock for a scope.
using LockedV = QJOSAL_ScopedLock<lockV, unlockV>;
using LockedQ = QJOSAL_ScopedLock<lockQ, unlockQ>;

// Whether the gateway offers three-way calling.
inline bool threeWay(const Channel* c)
{
    return (c->agFeatures & kAgThreeWayCalling) != 0;
}

// One of the gateway's call-hold options (+CHLD).
inline bool hold(const Channel* c, uint32_t bit)
{
    return (c->agHoldFeatures & bit) != 0;
}

// Hangs up through the kit; a hang-up the kit took starts the wait for the call status.
void hfHangup(Channel* channel, BtStatus& kit);
// The kit request of a pending-dependent command; `failure` is the status of a failure that is
// not the kit's.
BtStatus startPending(Channel* channel, Command* c, QJSTATUS_t& failure);

// The channel an operation names, or nullptr (not initialised, out of range, free).
Channel* channelOf(uint8_t id);
bool connected(const Channel* channel);

// Events.
void generateEvent(Channel* channel, uint32_t event, uint32_t fid, const void* param, uint16_t length);
void generateServiceUpdated(Channel* channel, uint32_t type, uint32_t value);
void generateFunctionComplete(Channel* channel, uint32_t fid, QJSTATUS_t status);
void sendDevice(Channel* channel, uint32_t event, uint32_t fid, const uint8_t* address, uint8_t type);
void handleServiceDataSendResult(Channel* channel, const char* data, uint16_t length);
void sendCallRequestServiceData(Channel* channel, uint32_t type, const char* text, uint16_t length);
void setOutputVolume(Channel* channel, uint32_t volume);

// Commands.
QJSTATUS_t postCommand(Channel* channel, uint32_t type, uint32_t fid, int32_t runOffset, const CommandParams* params);
// Queues a run of the worker for the channel after `delay` ms.
void runCmdList(Channel* channel, uint32_t delay);
// One run of the worker for a channel (the job's callback).
Boolean workerCallback(void* channel);
void retryTimerCallback(uint32_t context, uint32_t channelId);
void pendingAudioTimerCallback(uint32_t context, uint32_t channelId);
void extraCallStatusCallback(uint32_t context, uint32_t channelId);
// The pending command's request goes to the phone: its answer is awaited at most vars.atAnswerMs
// from now. Called before the request, under the pending command's lifetime.
void watchAnswer(Channel* channel);
// The pending command, held against the answer timer while the caller handles it outside the
// variables lock (the timer ends only a command that waits for an answer); `watched` tells
// whether it waited. The caller then ends it, watches it again as its next request goes out, or
// gives it back with releasePending. May be called under semaVId.
// The worker holds it as well (`byWorker`, see workerHold).
Command* holdPending(Channel* channel, bool& watched, bool byWorker = false);
// Gives a held command that is still pending back to the answer timer with the bound it had: a
// bound that passed while it was held ends it now.
void releasePending(Channel* channel, const Command* held, bool watched);
// After the kit refused the request of the pending command `c`: true when `c` is still pending
// and the caller ends it; false when the answer timer ended it meanwhile (the caller must not
// touch it again).
bool keepRefusedStart(Channel* channel, const Command* c);
// The worker's form of keepRefusedStart for the command it started: when `c` is still pending it
// is taken off the channel, so that no other side can end it, and the answer is true.
bool takeRefusedStart(Channel* channel, Command* c);
// Runs the test hook of QJCALL_SetAnswerHook, if any, at a stage.
void atAnswerStage(uint32_t stage);
void answerTimerCallback(uint32_t context, uint32_t parameter);
bool removeInstant(Channel* channel, uint32_t fid);
void flushCmdList(Channel* channel);
// After the flush at the link's end: the pending commands the flush left are marked for the
// worker's reset, which is posted.
void requestPendingCmdsReset(Channel* channel);
// The worker's reset: ends the pending commands the link's end left, if they are still pending.
void resetLeftPendingCmds(Channel* channel);
// A new command of the type and function, not yet on a list; nullptr when there is no memory.
Command* newCommand(uint32_t type, uint32_t fid);
void freeCmd(Command* command);
// The worker holds the command it took, under semaVId: until workerLetGo, no other side frees it.
void workerHold(Channel* channel, Command* command);
// The worker is done with the command it held: frees it when another side ended it meanwhile,
// and then answers false (the caller must not touch it again).
bool workerLetGo(Channel* channel, Command* command);
// A command taken off the channel by the side that ends it: true when that side frees it, false
// when the worker holds it and frees it as it lets go. Under semaVId.
bool endedHere(Channel* channel, const Command* command);
void resetAndFreePendingCmd(Channel* channel);
void resetAndFreeAudioPendingCmd(Channel* channel);
// Ends the pending audio command before its result goes out (when `report`): the application,
// told of the end, may ask for audio again at once.
void endPendingAudio(Channel* channel, uint32_t fid, QJSTATUS_t status, bool report);
void deactivateExtraCallStatusReq(Channel* channel);
QJSTATUS_t postAudioRequest(Channel* channel, uint32_t fid, uint32_t source, const QJSCOMGR_RequestParams* params);

// The phone's events and the SCO manager's callback.
// The function ids of the channel's pending commands (kFidNone, or 0 for the internal one, when
// there is none).
struct PendingFunctions {
    uint32_t external = kFidNone;
    uint32_t internal = 0;
    uint32_t audio = kFidNone;
};
PendingFunctions pendingFunctions(Channel* channel);
void hfCallback(HfChannel* hfChannel, const HfCallbackParms* parms);
void scoAudioHandlerCallback(QJSCOMGR_Handler* handler, uint32_t event, const QJSCOMGR_CbStatus* status);

// The call list.
void resetCallLists(Channel* channel);
void emptySlot(CallSlot& slot);
uint32_t combineCallStates(uint32_t previous, uint32_t line0, uint32_t line1, uint32_t line2);
void recomputeCallState(Channel* channel);
void triggerEventCallState(Channel* channel);
void generateEventCallState(Channel* channel);
uint8_t callLine(Channel* channel, uint8_t callId);
uint32_t stableCallCount(Channel* channel);
uint8_t currentNumberOfCalls(Channel* channel);
void parseCallState(Channel* channel, const HfCallStateParms& state);
void parseCallerId(Channel* channel, const HfCallerIdParms& id);

} // namespace quenta::call
