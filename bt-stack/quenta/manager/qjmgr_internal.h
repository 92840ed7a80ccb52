#pragma once

// What the manager's modules share: the common record with the manager lock, the settings copy,
// the copied stack events, the manager's own HCI command, and the hand-overs between the core,
// the local device and the event handling.

#include <stackkit/me.h>
#include <stackkit/remote.h>

#include <quenta/qjmgr.h>
#include <quenta/qjosal.h>

#include "portal/osal/common/qjosal_lock.h"
#include "quenta/base/qjcheck.h"

#include <initializer_list>

namespace quenta::manager {

constexpr uint8_t kModule = kModMgr;
// The local name the controller takes, in bytes.
constexpr size_t kMaxNameBytes = 248;
// The pause before a step the kit was not ready for is tried again.
constexpr uint32_t kRetryMs = 30;

#define MGR_LOG(level, ...) QJLOG_Log((level), ::quenta::manager::kModule, __FILE__, __func__, __LINE__, __VA_ARGS__)

// Radio states.
constexpr uint32_t kRadioUnknown = 0;
constexpr uint32_t kRadioUp = 1;
constexpr uint32_t kRadioDown = 2;

// A stack event copied out of the kit's callback, which is all that crosses to the worker.
struct StackEvent {
    uint8_t type;
    uint8_t errCode;
    uint8_t accessMode;
    // A command completion: the command, the event that ended it, and its parameters.
    bool ownCommand;
    uint16_t opcode;
    uint8_t completingEvent;
    uint8_t resultLength;
    // A remote device's event: the device, the kit's object of it, the command or name token it
    // answers, and for a connection-manager event its handler and status.
    bdAddr addr;
    BtRemoteDevice* remDev;
    const void* token;
    CmgrHandler* handler;
    uint8_t status;
    bool keyReplace;
    uint8_t mode;
    uint8_t role;
    uint16_t interval;
    uint16_t lstSlots;
    uint32_t numeric;
    uint8_t encryptMode;
    uint8_t keySize;
    uint8_t keyType;
    uint8_t features[8];
    // An authorization request: the service of the kit's security record.
    QUENTA_ServiceId serviceId;
    // Command results, a remote name (resultLength bytes), or an inquiry result.
    union {
        uint8_t result[255];
        BtInquiryResult inquiry;
    };
};
static_assert(sizeof(StackEvent) <= 336, "a copied stack event stays small");

// The manager lock (recursive), taken around the state, the common record and the settings.
void lock();
void unlock();
using Locked = QJOSAL_ScopedLock<lock, unlock>;

void changeState(uint32_t state);
QUENTA_Settings& settings();
QUENTA_LocalInfo_t& localInfo();
uint32_t initFid();
// Raises an event for the application through the event queue; false when the queue did not
// take it (full, or the library on its way down), and the event reaches nobody.
bool raise(uint32_t event, uint32_t fid, void* param, uint16_t length);
// Raises an event whose record hands blocks of the tracked heap to the application, which gives
// them back with QUENTA_DataRelease. An event the queue does not take reaches nobody, so its
// blocks are freed here instead. Null blocks are skipped.
void raiseHandingOver(uint32_t event, uint32_t fid, void* param, uint16_t length,
                      std::initializer_list<void*> blocks);
// Ends a start that cannot finish: raises `event` (the start's end for the application), then
// takes everything the start set up down again on a thread of its own and stops the library.
// The stop counts as under way before the event is raised, so that a stop or a start that the
// application asks for on the event waits for it.
void failStart(uint32_t event, uint32_t fid, void* param, uint16_t length);
// Fails a start still under way (its event QUENTA_EVENT_STACK_FAILURE, as at its time-out), with a
// log line of `why`; false when no start is under way.
bool failStartUnderWay(const char* why);
// Returns once a failed start has been taken down and the thread that took it down has been
// joined: nothing of the library runs on it any more.
void waitForUnwinding();
// For its lifetime a start call runs (the manager's, and the API's around it, which reads the
// started library's local information and marks it started): the take-down of a start that fails
// meanwhile waits until every such call has returned. Taken only once waitForUnwinding returned.
class StartCallRunning {
public:
    StartCallRunning();
    ~StartCallRunning();
    StartCallRunning(const StartCallRunning&) = delete;
    StartCallRunning& operator=(const StartCallRunning&) = delete;
};
// The manager's own HCI command: one at a time. Pending, or the kit's refusal.
BtStatus sendOwnCommand(uint16_t opcode, const uint8_t* params, uint8_t length, bool async);
void stopStateTimer();
bool isOwnCommand(const MeCommandToken* token);
// The kit is done with the manager's command: the next one may go.
void ownCommandEnded();
QUENTA_EventCallback applicationCallback();
void setRadioState(uint32_t state);

// The manager's worker (its module on the worker lane) from the start to the stop; the stop frees
// the delayed actions whose job never ran.
QJSTATUS_t workerInit();
QJSTATUS_t workerDeInit();
void freeDelayedActions();
// One step of the state machine that takes the controller to ACTIVE (worker command
// QJMGRINT_CMD_STATE_MACHINE).
void stateMachine();

// Worker commands of the local device and of the event handling.
void localNameStep(void* param);
void accessStep(uint32_t code);
void handleDeviceEvent(const StackEvent& event);
void handleStackEvent(const StackEvent& event);
void handleCommandEvent(const StackEvent& event);
// The local information reading, continued by the answers to the manager's commands.
void localInfoAnswer(const StackEvent& event);

// Stack callbacks and the event-queue consumer.
void stackGlobalHandler(const BtEvent* event);
void stackCommandHandler(const BtEvent* event);
// Copies a kit event (nullptr when memory is short); the worker frees the copy.
StackEvent* copyEvent(const BtEvent* event);
void globalCmgrHandler(CmgrHandler* handler, U8 event, BtStatus status);
void scanEventCb(uint32_t event, uint32_t service, uint32_t fid, void* param);
void setApplicationCallback(QUENTA_EventCallback callback);

// Clears the local device's pending work at a stop.
void resetDevice();

} // namespace quenta::manager
