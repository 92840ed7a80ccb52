// The manager core: the library's start and stop in their fixed order, the state machine that
// takes the controller to ACTIVE on the manager worker, and the state timer.
//
// A start that fails after QUENTA_Init returned (its 50 s timer ran out, or the core stack did
// not come up) is taken down again on a thread of its own once its event is out, so that the
// library is stopped and can be started again in the same process.

#include <stackkit/me.h>
#include <stackkit/osapi.h>
#include <stackkit/remote.h>

#include <quenta/qjdb.h>

#include <quenta/qjconfig.h>
#include <quenta/qjeventq.h>
#include <quenta/qjhwal.h>
#include <quenta/qjmgr.h>
#include <quenta/qjmgrmps.h>
#include <quenta/qjosal.h>
#include <quenta/qjosal_heap.h>
#include <quenta/qjtime.h>
#include <quenta/qjutf.h>
#include <quenta/qjutils.h>
#include <quenta/qjworker.h>

#include "portal/osal/posix/qjclock_internal.h"
#include "quenta/manager/qjmgr_modules.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <mutex>
#include <pthread.h>

namespace quenta::manager {
namespace {

constexpr uint32_t kStateTimerMs = 50000;
constexpr uint32_t kStateTimerTag = 1;
constexpr uint64_t kRadioDownDeadlineMs = 15000;
constexpr uint32_t kLibraryVersion = 0x0350;
constexpr const char* kLibraryVersionText = "quenta 3.50";
constexpr size_t kMaxPinBytes = 16;
constexpr size_t kMaxDidTextBytes = 127;
constexpr uint32_t kDefaultCod = 0x240408;
constexpr uint32_t kCodDefaultMarker = 0x80000000;

struct Common {
    // The manager lock (recursive): the state, this record, the settings and the manager's lists. Taken by the
    // application's threads, the manager's worker steps and the timer task's callbacks; the first of the
    // library's locks (portal/osal/common/qjosal_lock.h).
    QJOSAL_SemaHandle_t sema = nullptr;
    uint8_t timerState = QJTIME_INVALID_ID;
};

struct Manager {
    std::atomic<uint32_t> state{QJMGR_STATE_IDLE};
    uint32_t initFid = 0;
    std::atomic<QUENTA_EventCallback> callback{nullptr};
    BtHandler globalHandler{};
    CmgrHandler cmgrHandler{};
    MeCommandToken token{};
    uint8_t tokenParams[255]{};
    std::atomic<bool> tokenBusy{false};
    QUENTA_LocalInfo_t localInfo{};
    std::atomic<uint32_t> radioState{kRadioUnknown};
    Boolean* started = nullptr;
    QUENTA_Settings settings{};
    bool settingsCopied = false;
    // What the start set up, so that a stop or a failed start takes down exactly that.
    bool osal = false;
    bool log = false;
    bool hwal = false;
    bool eventQueue = false;
    bool stackOs = false;
    bool globalHandlerRegistered = false;
    bool cmgrRegistered = false;
    bool managers = false;
    bool services = false;
};

Common common;
Manager m;

// The unwinding of a failed start: asked for (`unwinding`) until the next start or stop has
// joined its thread (`unwinder`, once it runs), so that no caller goes on (and no application
// unloads the library) while that thread may still be inside the library.
std::mutex unwindMutex;
std::condition_variable unwound;
bool unwinding = false;
bool unwinderRuns = false;
bool joiningUnwinder = false;
pthread_t unwinder;
// The start calls that still run (StartCallRunning): a failure the stack reports meanwhile (the
// transport's, on the worker) is taken down only once they have returned, as they still set the
// library up, read what the start set up and mark the library started.
int startCallsRunning = 0;

const char* const kStateNames[] = {"QJMGR_STATE_IDLE",        "QJMGR_STATE_INIT_CORE", "QJMGR_STATE_INIT_BTSETTINGS",
                                   "QJMGR_STATE_INIT_LOCALINFO", "QJMGR_STATE_DEINIT",    "QJMGR_STATE_FAIL",
                                   "QJMGR_STATE_HCI_FAILURE",  "QJMGR_STATE_ACTIVE"};

char* copyText(const char* text, size_t maxBytes)
{
    if (text == nullptr || text[0] == '\0') {
        return nullptr;
    }
    // Cut at the byte limit without leaving a broken last character.
    size_t length = strnlen(text, maxBytes);
    length = QJUTF_GetRealLength8(reinterpret_cast<const uint8_t*>(text), static_cast<uint16_t>(length));
    auto* copy = static_cast<char*>(QJOSAL_Malloc(static_cast<uint32_t>(length + 1)));
    if (copy != nullptr) {
        memcpy(copy, text, length);
        copy[length] = '\0';
    }
    return copy;
}

void freeText(const char*& text)
{
    if (text != nullptr) {
        QJOSAL_Free(const_cast<char*>(text));
        text = nullptr;
    }
}

void freeSettingsTexts()
{
    if (!m.settingsCopied) {
        return;
    }
    freeText(m.settings.localName);
    freeText(m.settings.fixedPin);
    freeText(m.settings.description);
    freeText(m.settings.documentationUrl);
    freeText(m.settings.clientExecUrl);
    m.settingsCopied = false;
}

void setSettings(const QUENTA_Settings& given)
{
    m.settings = given;
    m.settings.localName = copyText(given.localName, kMaxNameBytes);
    m.settings.fixedPin = copyText(given.fixedPin, kMaxPinBytes);
    m.settings.description = copyText(given.description, kMaxDidTextBytes);
    m.settings.documentationUrl = copyText(given.documentationUrl, kMaxDidTextBytes);
    m.settings.clientExecUrl = copyText(given.clientExecUrl, kMaxDidTextBytes);
    m.settingsCopied = true;
    QUENTA_Timeouts& t = m.settings.timeout;
    t.localIdle = t.localIdle != 0 ? t.localIdle : 2500;
    t.remoteIdle = t.remoteIdle != 0 ? t.remoteIdle : 5000;
    t.idleLinkUnused = t.idleLinkUnused != 0 ? t.idleLinkUnused : 60000;
    t.failed = t.failed != 0 ? t.failed : 30000;
    t.failedInteractive = t.failedInteractive != 0 ? t.failedInteractive : 60000;
    if (t.LST == 0) {
        t.LST = 16000;
    } else if (t.LST < 0x0190) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "Link supervision is under the minimum of 0x0190");
        t.LST = 0x0190;
    }
}

void stateTimer(uint32_t context, uint32_t)
{
    if (context != kStateTimerTag) {
        return;
    }
    if (failStartUnderWay("QJMGR_TIMER_STATE, timeout during initialization")) {
        return;
    }
    const uint32_t state = m.state.load();
    if (state != QJMGR_STATE_ACTIVE) {
        QJTIME_TimerStop(common.timerState);
        return;
    }
    // While active, the timer steps the inquiry's transmit power.
    inquiryStep();
}

void applyBtSettings()
{
    MGR_LOG(QJLOG_LEVEL_DEBUG, "QJMGR_STATE_INIT_BTSETTINGS");
    QUENTA_Settings& s = m.settings;
    if (s.localName != nullptr) {
        QJMGRDEV_SetLocalName(s.localName, QUENTA_FID_NONE);
    }
    if (s.ioCap > 4) {
        s.ioCap = 3;
    }
    SEC_SetIoCapabilities(s.ioCap);
    SEC_SetBondingMode(4);
    SEC_SetAuthRequirements(1);
    SEC_SetAuthorizeRequirements(0);
    SEC_SetRequiredPinLenForMode4Level3(4);
    if (s.cod == kCodDefaultMarker) {
        QJMGR_UpdateClassOfDevice(kDefaultCod);
    } else {
        QJ_CHECK(kModule, ME_SetClassOfDevice(s.cod) == BT_STATUS_SUCCESS, "BT_STATUS_SUCCESS == ME_SetClassOfDevice( cod )");
    }
    const U8 inquiryMode = ME_CheckRadioFeature(0x30) ? 2 : ME_CheckRadioFeature(0x1E) ? 1 : 0;
    QJ_CHECK(kModule, ME_SetInquiryMode(inquiryMode) == BT_STATUS_PENDING,
             "BT_STATUS_PENDING == ME_SetInquiryMode( inqMode )");
    const U16 policy = static_cast<U16>((s.linkPolicy.allowRoleSwitch ? 1 : 0) + (s.linkPolicy.allowSniffMode ? 4 : 0));
    ME_SetDefaultLinkPolicy(policy, policy);
    CMGR_SetUseEnhancedSco(FALSE);
    QJMGRMPS_MdHandlingAddSdpRecord(s.mdHandling);
}

} // namespace

void stateMachine()
{
    const uint32_t state = m.state.load();
    MGR_LOG(QJLOG_LEVEL_DEBUG, "State = %s", QJMGRINT_DebugState2Str(state));
    if (state == QJMGR_STATE_INIT_CORE) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Waiting for managers, try again");
        QJMGRINT_StartWorkerDelayed(QJMGRINT_CMD_STATE_MACHINE, kRetryMs);
        return;
    }
    if (state != QJMGR_STATE_INIT_BTSETTINGS) {
        return;
    }
    applyBtSettings();
    if (ME_GetStackInitState() == 1) {
        {
            Locked locked;
            changeState(QJMGR_STATE_INIT_LOCALINFO);
        }
        QJMGRDEV_InitDID();
        QJMGR_ReadLocalInfo(TRUE, 0);
        return;
    }
    stopStateTimer();
    {
        Locked locked;
        changeState(QJMGR_STATE_FAIL);
    }
    MGR_LOG(QJLOG_LEVEL_ERROR, "CORE STACK INIT failed! :-(");
    QUENTA_FunctionComplete_t record{};
    record.status = QJSTATUS_ERROR;
    failStart(QUENTA_EVENT_FUNCTION_COMPLETE, m.initFid, &record, sizeof record);
}

namespace {

// Waits, polling on the library's clock, until the kit reported the HCI de-initialised.
void waitForRadioDown()
{
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Waiting for radio to be deinitialized");
    const uint64_t deadline = clock::nowMs() + kRadioDownDeadlineMs;
    while (m.radioState.load() != kRadioDown) {
        if (clock::nowMs() >= deadline) {
            MGR_LOG(QJLOG_LEVEL_ERROR, "Radio did not report its stop in time");
            return;
        }
        const timespec poll = clock::sleepBefore(1);
        nanosleep(&poll, nullptr);
    }
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Radio deinitialized");
}

// Ends the stack's runs (the kit's event manager on job queue 2) and the kit's binding to the
// operating-system layer.
void stopStackOs()
{
    if (m.stackOs) {
        OS_Deinit();
        m.stackOs = false;
    }
}

// Takes down what the start set up, in the stop's order; the result of the worker's stop. A start
// that failed after it let the stack run finds the stack maybe still starting the radio (the
// shutdown found no radio yet, or the start raced it): the stack's runs end before anything they
// use goes, the device database the radio's start opens first among them.
QJSTATUS_t teardown(bool failedStart)
{
    QJSTATUS_t servicesStopped = QJSTATUS_OK;
    if (m.services) {
        servicesStopped = serviceDeinitServices();
        m.services = false;
    }
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Deinit: Device info");
    QJMGRDEV_DeinitDID();
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Deinit: Radio");
    if (m.stackOs && servicesStopped == QJSTATUS_OK) {
        QJOSAL_StackLocked stack;
        const BtStatus shutdown = ME_RadioShutdownTime(0);
        stack.unlock();
        if (shutdown == BT_STATUS_PENDING) {
            waitForRadioDown();
        } else if (QJUTILS_ConvertBlueSdkStatus(shutdown) == QJSTATUS_ERROR) {
            MGR_LOG(QJLOG_LEVEL_DEBUG, "Radio is already down");
        }
    }
    if (failedStart) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Deinit: OS AL");
        stopStackOs();
    }
    if (m.globalHandlerRegistered) {
        QJ_CHECK(kModule, ME_UnregisterGlobalHandler(&m.globalHandler) == BT_STATUS_SUCCESS,
                 "BT_STATUS_SUCCESS == ME_UnregisterGlobalHandler( &qjmgr.globalHandler )");
        m.globalHandlerRegistered = false;
    }
    if (m.cmgrRegistered) {
        CMGR_DeregisterHandler(&m.cmgrHandler);
        m.cmgrRegistered = false;
    }
    if (m.localInfo.extendedFeatures != nullptr) {
        QJOSAL_Free(m.localInfo.extendedFeatures);
    }
    m.localInfo = QUENTA_LocalInfo_t{};
    resetDevice();
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Deinit: Timers");
    if (common.timerState != QJTIME_INVALID_ID) {
        QJTIME_TimerDeRegister(common.timerState);
        common.timerState = QJTIME_INVALID_ID;
    }
    const bool managersUp = m.managers;
    if (m.managers) {
        inqDeInit();
        nameDeInit();
        deletionDeInit();
        connDeInit();
        authorDeInit();
        QJMGRMPS_Deinit();
        m.managers = false;
    }
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Deinit: Event queue");
    if (m.eventQueue) {
        QJ_CHECK(kModule, QJEVENTQ_DeInit() == QJSTATUS_OK, "QJSTATUS_OK == QJEVENTQ_DeInit( )");
        m.eventQueue = false;
    }
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Deinit: Worker");
    const QJSTATUS_t result = workerDeInit();
    freeDelayedActions();
    // The services' records go once nothing delivers events any more: a service created by an
    // event still on its way while the stop ran would otherwise be recorded after the records
    // were released, and lost at the next start.
    if (managersUp) {
        serviceDeInit();
    }
    if (!failedStart) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Deinit: OS AL");
        stopStackOs();
    }
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Deinit: Free memory");
    freeSettingsTexts();
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Deinit: OS structures");
    if (common.sema != nullptr) {
        QJOSAL_SemaDelete(common.sema);
        common.sema = nullptr;
    }
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Deinit: HWAL");
    if (m.hwal) {
        QJ_CHECK(kModule, QJHWAL_Stop() == QJSTATUS_OK, "QJSTATUS_OK == QJHWAL_Stop( )");
        QJHWAL_DeInit();
        m.hwal = false;
    }
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Deinit: Log");
    if (m.log) {
        QJLOG_DeInit();
        m.log = false;
    }
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Deinit: OSAL");
    if (m.osal) {
        QJOSAL_DeInit();
        m.osal = false;
    }
    changeState(QJMGR_STATE_IDLE);
    return result;
}

// Under the manager lock: whether the stop must wait for the application or the links. A stop
// beside a live service would take the modules, their threads' job queues and their memory down
// under the instance, so every instance left is named; a service search still running loses the
// link it searches on, so that it ends and the next stop can go ahead. The radio's own work
// (inquiry, links, deletions) only holds a controller that still answers.
bool refuseStop(bool radioUp)
{
    if (radioUp && inquiryActive()) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "Can't QJMGR_Deinit with active Inquiry");
        return true;
    }
    bdAddr searched{};
    if (radioUp && QJMGRSDP_GetSearchDevice(&searched)) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "Can't QJMGR_Deinit with active ServiceSearch");
        Acl* acl = findAcl(searched);
        if (acl != nullptr) {
            MGR_LOG(QJLOG_LEVEL_WARNING, "Disconnecting the ACL used for search...");
            forceDisconnectAcl(*acl, kReasonUserTerminated);
        } else {
            MGR_LOG(QJLOG_LEVEL_WARNING, "Could not find ACL");
        }
        return true;
    }
    bool servicesLeft = false;
    for (ServiceRecord* r = serviceIterate(nullptr); r != nullptr; r = serviceIterate(r)) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "Can't QJMGR_Deinit, still has service: id = %d, service = %d (%s)",
                r->serviceId.id, static_cast<int>(r->serviceId.service), serviceTypeText(r->serviceId.service));
        servicesLeft = true;
    }
    if (servicesLeft) {
        return true;
    }
    if (radioUp && !aclListEmpty()) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "Can't QJMGR_Deinit with ACL Connections");
        return true;
    }
    if (radioUp && !pendingDeletionsEmpty()) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "Can't QJMGR_Deinit with ongoing device deletions");
        return true;
    }
    return false;
}

void* unwind(void*)
{
    {
        std::unique_lock<std::mutex> lock(unwindMutex);
        unwound.wait(lock, [] { return startCallsRunning == 0; });
    }
    Boolean* started = m.started;
    // A start whose own call failed as well took itself down before it returned.
    if (m.state.load() != QJMGR_STATE_IDLE) {
        teardown(true);
    }
    if (started != nullptr) {
        *started = FALSE;
    }
    return nullptr;
}

QJSTATUS_t failInit(QJSTATUS_t status)
{
    teardown(true);
    return status;
}

} // namespace

void lock()
{
    QJ_CHECK(kModule, QJOSAL_SemaPend(common.sema, QJOSAL_INFINITE),
             "QJOSAL_SemaPend( QJMGRINT_Common()->sema, QJOSAL_INFINITE )");
}

void unlock()
{
    QJOSAL_SemaPost(common.sema);
}

void changeState(uint32_t state)
{
    MGR_LOG(QJLOG_LEVEL_DEBUG, "QJMGR changing state from %s to %s", QJMGRINT_DebugState2Str(m.state.load()),
            QJMGRINT_DebugState2Str(state));
    m.state = state;
}

QUENTA_Settings& settings()
{
    return m.settings;
}

QUENTA_LocalInfo_t& localInfo()
{
    return m.localInfo;
}

uint32_t initFid()
{
    return m.initFid;
}

bool raise(uint32_t event, uint32_t fid, void* param, uint16_t length)
{
    return QJWORKER_GenerateServiceEvent(event, fid, param, length, 0) == QJSTATUS_OK;
}

void raiseHandingOver(uint32_t event, uint32_t fid, void* param, uint16_t length, std::initializer_list<void*> blocks)
{
    if (raise(event, fid, param, length)) {
        return;
    }
    for (void* block : blocks) {
        if (block != nullptr) {
            QJOSAL_Free(block);
        }
    }
}

StartCallRunning::StartCallRunning()
{
    std::lock_guard<std::mutex> lock(unwindMutex);
    ++startCallsRunning;
}

StartCallRunning::~StartCallRunning()
{
    std::lock_guard<std::mutex> lock(unwindMutex);
    --startCallsRunning;
    unwound.notify_all();
}

void failStart(uint32_t event, uint32_t fid, void* param, uint16_t length)
{
    bool underWay = false;
    {
        std::lock_guard<std::mutex> lock(unwindMutex);
        underWay = unwinding;
        unwinding = true;
    }
    raise(event, fid, param, length);
    if (underWay) {
        return;
    }
    // Not on a thread of the library: the stop waits for the library's threads and ends them.
    std::lock_guard<std::mutex> lock(unwindMutex);
    if (pthread_create(&unwinder, nullptr, unwind, nullptr) == 0) {
        unwinderRuns = true;
    } else {
        MGR_LOG(QJLOG_LEVEL_ERROR, "Failed to start the stop of a failed start");
        unwinding = false;
    }
    unwound.notify_all();
}

void waitForUnwinding()
{
    std::unique_lock<std::mutex> lock(unwindMutex);
    // One caller joins the thread; another waits until it has.
    unwound.wait(lock, [] { return !unwinding || (unwinderRuns && !joiningUnwinder); });
    if (!unwinding) {
        return;
    }
    joiningUnwinder = true;
    const pthread_t thread = unwinder;
    lock.unlock();
    pthread_join(thread, nullptr);
    lock.lock();
    joiningUnwinder = false;
    unwinderRuns = false;
    unwinding = false;
    unwound.notify_all();
}

bool failStartUnderWay(const char* why)
{
    Locked locked;
    const uint32_t state = m.state.load();
    if (state != QJMGR_STATE_INIT_CORE && state != QJMGR_STATE_INIT_BTSETTINGS && state != QJMGR_STATE_INIT_LOCALINFO) {
        return false;
    }
    MGR_LOG(QJLOG_LEVEL_WARNING, "%s, current state: %s", why, QJMGRINT_DebugState2Str(state));
    stopStateTimer();
    const uint32_t fid = m.initFid;
    m.initFid = QUENTA_FID_NONE;
    locked.unlock();
    failStart(QUENTA_EVENT_STACK_FAILURE, fid, nullptr, 0);
    return true;
}

void stopStateTimer()
{
    if (common.timerState != QJTIME_INVALID_ID) {
        QJTIME_TimerStop(common.timerState);
    }
}

BtStatus sendOwnCommand(uint16_t opcode, const uint8_t* params, uint8_t length, bool async)
{
    bool idle = false;
    if (!m.tokenBusy.compare_exchange_strong(idle, true)) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "Manager HCI command 0x%04X refused: another one is outstanding", opcode);
        return BT_STATUS_BUSY;
    }
    if (length > 0 && params != nullptr) {
        memcpy(m.tokenParams, params, length);
    }
    m.token = MeCommandToken{};
    m.token.callback = stackCommandHandler;
    m.token.in.opCode = opcode;
    m.token.in.parmLen = length;
    m.token.in.parms = m.tokenParams;
    m.token.in.event = HCE_COMMAND_COMPLETE;
    QJOSAL_StackLocked stack;
    const BtStatus status = async ? ME_SendHciCommandAsync(&m.token) : ME_SendHciCommandSync(&m.token);
    stack.unlock();
    if (status != BT_STATUS_PENDING) {
        m.tokenBusy = false;
    }
    return status;
}

void startInquiryTimer(uint32_t periodMs)
{
    if (common.timerState != QJTIME_INVALID_ID) {
        QJTIME_TimerStart(common.timerState, 0, periodMs, TRUE);
    }
}

void stopInquiryTimer()
{
    stopStateTimer();
}

uint32_t codOf(const bdAddr& address)
{
    QJOSAL_StackLocked stack;
    const BtDeviceContext* context = DS_FindDeviceEx(address.addr);
    const uint32_t kitCod = context != nullptr ? context->classOfDevice : 0;
    stack.unlock();
    if (kitCod != 0) {
        return kitCod;
    }
    const auto* record = static_cast<const QJDB_DeviceRecord_t*>(QJDB_ReadRecord(QJDB_RECORD_DEVICE, &address));
    return record != nullptr ? record->classOfDevice : kNoCod;
}

bool encryptionValid(uint8_t keyType, uint8_t encryptMode)
{
    // A P-256 key goes only with AES-CCM encryption.
    if ((keyType == 7 || keyType == 8) && encryptMode != 2) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "Link-key type %d not allowed with encrypt-mode %d", keyType, encryptMode);
        return false;
    }
    return true;
}

bool isOwnCommand(const MeCommandToken* token)
{
    return token == &m.token;
}

void ownCommandEnded()
{
    m.tokenBusy = false;
}

void setApplicationCallback(QUENTA_EventCallback callback)
{
    m.callback = callback;
}

QUENTA_EventCallback applicationCallback()
{
    return m.callback.load();
}

void setRadioState(uint32_t state)
{
    m.radioState = state;
}

} // namespace quenta::manager

using namespace quenta;
using quenta::manager::common;
using quenta::manager::m;

extern "C" {

QJSTATUS_t QJMGR_Init(const QUENTA_Settings* settings, const QUENTA_StackSettings* stackSettings,
                      QUENTA_EventCallback callback,
                      QJMGR_LinePrinter_t printer, Boolean* started)
{
    using namespace quenta::manager;
    if (settings == nullptr) {
        MGR_LOG(QJLOG_LEVEL_ERROR, "Invalid pSettings");
        return QJSTATUS_INVALID_PARAMETER;
    }
    waitForUnwinding();
    if (m.state.load() != QJMGR_STATE_IDLE) {
        return QJSTATUS_NOT_ALLOWED;
    }
    const StartCallRunning running;
    if (settings->mdHandling) {
        MGR_LOG(QJLOG_LEVEL_ERROR, "Mutiple device handling is not supported when using more than 1 call channels");
        return QJSTATUS_INVALID_PARAMETER;
    }
    m.initFid = QUENTA_FID_INIT;
    m.callback = callback;
    m.globalHandler = BtHandler{};
    m.cmgrHandler = CmgrHandler{};
    m.tokenBusy = false;
    m.localInfo = QUENTA_LocalInfo_t{};
    m.localInfo.hciVersion = 255;
    m.localInfo.libraryVersion = kLibraryVersion;
    strncpy(m.localInfo.libraryVersionText, kLibraryVersionText, sizeof m.localInfo.libraryVersionText - 1);
    m.radioState = kRadioUnknown;
    m.started = started;
    common.timerState = QJTIME_INVALID_ID;
    changeState(QJMGR_STATE_INIT_CORE);

    const QJSTATUS_t osal = QJOSAL_Init();
    if (osal != QJSTATUS_OK) {
        MGR_LOG(QJLOG_LEVEL_ERROR, "QJOSAL_Init failed with QJSTATUS_t: %d", static_cast<int>(osal));
        return failInit(QJSTATUS_ERROR);
    }
    m.osal = true;
    QJOSAL_SetDeadlockCallback(callback);
    QJLOG_Init(printer, nullptr);
    m.log = true;

    static const uint8_t kNoAddress[6] = {};
    const uint8_t* address = memcmp(settings->setLocalBDAddress.addr, kNoAddress, 6) == 0 ? nullptr
                                                                                          : settings->setLocalBDAddress.addr;
    const QJSTATUS_t hwal = QJHWAL_Init(address);
    if (hwal != QJSTATUS_OK) {
        MGR_LOG(QJLOG_LEVEL_ERROR, "BHWAL_Init failed to init radio with QJSTATUS_t: %d", static_cast<int>(hwal));
        return failInit(QJSTATUS_ERROR);
    }
    m.hwal = true;
    QJ_CHECK(kModule, QJHWAL_Start() == QJSTATUS_OK, "QJSTATUS_OK == QJHWAL_Start( )");

    QJSTATUS_t status = QJSTATUS_OK;
    if (!QJOSAL_SemaCreate(&common.sema)) {
        status = QJSTATUS_OS_ERROR;
    } else if ((status = workerInit()) == QJSTATUS_OK && (status = QJEVENTQ_Init(scanEventCb)) == QJSTATUS_OK) {
        m.eventQueue = true;
        common.timerState = QJTIME_TimerRegister(stateTimer, kStateTimerTag);
        QJTIME_TimerStart(common.timerState, 0, kStateTimerMs, FALSE);
    }
    inqInit();
    resetTestMode();
    nameInit();
    deletionInit();
    connInit();
    serviceInit();
    authorInit();
    QJMGRSDP_Init();
    QJMGRMPS_Init();
    m.managers = true;
    QJMGRDEV_Init();
    if (status == QJSTATUS_OK) {
        setSettings(*settings);
    }
    QJ_CHECK(kModule, QJCONFP_ParseOptions(), "QJCONFP_ParseOptions()");

    if (!OS_Init()) {
        m.stackOs = true; // the failed start raised its use count: the matching stop cleans up
        stopStateTimer();
        MGR_LOG(QJLOG_LEVEL_ERROR, "Failed to init stack OS");
        return failInit(QJSTATUS_ERROR);
    }
    m.stackOs = true;
    m.globalHandler.callback = stackGlobalHandler;
    if (ME_RegisterGlobalHandler(&m.globalHandler) != BT_STATUS_SUCCESS) {
        status = QJSTATUS_ERROR;
    } else {
        m.globalHandlerRegistered = true;
        if (ME_SetEventMaskEx(&m.globalHandler, 0xFFFFFFFFu, 0xFFFFFFFFu) != BT_STATUS_SUCCESS) {
            status = QJSTATUS_ERROR;
        }
    }
    if (status == QJSTATUS_OK) {
        authenInit();
        OS_StartProcessing();
    }
    if (CMGR_RegisterHandler(&m.cmgrHandler, globalCmgrHandler) != BT_STATUS_SUCCESS) {
        MGR_LOG(QJLOG_LEVEL_ERROR, "Failed to register globalCmgrHandler");
        status = QJSTATUS_ERROR;
    } else {
        m.cmgrRegistered = true;
        if (CMGR_EnableConCnfEventForDisassoc(&m.cmgrHandler, TRUE) != BT_STATUS_SUCCESS) {
            MGR_LOG(QJLOG_LEVEL_ERROR, "Failed to setup globalCmgrHandler");
            status = QJSTATUS_ERROR;
        }
    }
    if (status == QJSTATUS_OK && (status = setGlobalCmgrHandler(&m.cmgrHandler)) == QJSTATUS_OK) {
        status = setupConnectionRolePolicy();
    }
    if (status == QJSTATUS_OK && (status = serviceInitServices(stackSettings)) == QJSTATUS_OK) {
        m.services = true;
    }
    if (status != QJSTATUS_OK) {
        MGR_LOG(QJLOG_LEVEL_ERROR, "Failed to init managers, %d", static_cast<int>(status));
        stopStateTimer();
        MGR_LOG(QJLOG_LEVEL_ERROR, "Failed to init");
        return failInit(status);
    }
    Locked locked;
    changeState(QJMGR_STATE_INIT_BTSETTINGS);
    // The radio may have come up while the managers were still being set up: its event then
    // found the start short of the settings and left the state machine a retry on the library's
    // clock. The settings are applied now instead of a retry later.
    if (m.radioState.load() == kRadioUp) {
        QJMGRINT_StartWorker(QJMGRINT_CMD_STATE_MACHINE);
    }
    return QJSTATUS_OK;
}

QJSTATUS_t QJMGR_DeInit(Boolean* started)
{
    using namespace quenta::manager;
    waitForUnwinding();
    const uint32_t state = m.state.load();
    if (state != QJMGR_STATE_ACTIVE) {
        // A controller that is gone (fatal transport error) cannot report its stop any more.
        if (state != QJMGR_STATE_IDLE && (m.radioState.load() == kRadioDown || state == QJMGR_STATE_HCI_FAILURE)) {
            MGR_LOG(QJLOG_LEVEL_WARNING,
                    "Not in active state, but radio is deinitialized so proceeding anyway. qjmgr.state: %s",
                    QJMGRINT_DebugState2Str(state));
        } else {
            MGR_LOG(QJLOG_LEVEL_WARNING, "DeInit is only allowed if qjmgr is in active state. Current state: %s",
                    QJMGRINT_DebugState2Str(state));
            return QJSTATUS_NOT_ALLOWED;
        }
    }
    {
        Locked locked;
        if (m.managers && refuseStop(state == QJMGR_STATE_ACTIVE)) {
            return QJSTATUS_NOT_ALLOWED;
        }
        changeState(QJMGR_STATE_DEINIT);
    }
    const QUENTA_EventCallback callback = m.callback.load();
    const QJSTATUS_t result = teardown(false);
    if (result == QJSTATUS_OK) {
        if (started != nullptr) {
            *started = FALSE;
        }
        MGR_LOG(QJLOG_LEVEL_INFO, "Deinit quenta ok");
    } else {
        MGR_LOG(QJLOG_LEVEL_ERROR, "Deinit quenta failed");
    }
    if (callback != nullptr) {
        QUENTA_FunctionComplete_t record{};
        record.status = result;
        callback(QUENTA_EVENT_FUNCTION_COMPLETE, 0, QUENTA_FID_DEINIT, &record);
    }
    return result;
}

Boolean QJMGR_IsStateActive(void)
{
    return m.state.load() == QJMGR_STATE_ACTIVE ? TRUE : FALSE;
}

QJSTATUS_t QJMGR_GetQuentaSettings(const QUENTA_Settings** ppSettings)
{
    if (ppSettings == nullptr) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    *ppSettings = &m.settings;
    return QJSTATUS_OK;
}

QJSTATUS_t QJMGR_UpdateClassOfDevice(uint32_t cod)
{
    QJ_CHECK(manager::kModule, ME_SetClassOfDevice(cod) == BT_STATUS_SUCCESS, "BT_STATUS_SUCCESS == ME_SetClassOfDevice( cod )");
    m.settings.cod = cod;
    m.localInfo.classOfDevice = cod;
    return QJSTATUS_OK;
}

QJSTATUS_t QJMGR_DataRelease(void* pointer)
{
    // The application gives a block back whenever it is done with it: during a stop, which
    // delivers the events queued before it, or after a transport failure cut a download, whose
    // blocks keep coming out of the event queue. Refused then, they would stay allocated for good.
    // Only a library that never started (or has stopped) has no heap to give them back to.
    if (m.state.load() == QJMGR_STATE_IDLE) {
        return QJSTATUS_NOT_ALLOWED;
    }
    if (!QJOSAL_Free(pointer)) {
        QJLOG_Log(QJLOG_LEVEL_WARNING, manager::kModule, __FILE__, __func__, __LINE__, "memory not allocated");
    }
    return QJSTATUS_OK;
}

uint32_t QJMGRINT_CurrentState(void)
{
    return m.state.load();
}

void QJMGRINT_SetState(uint32_t state)
{
    m.state = state;
}

const char* QJMGRINT_DebugState2Str(uint32_t state)
{
    return state < sizeof manager::kStateNames / sizeof manager::kStateNames[0] ? manager::kStateNames[state] : "unknown";
}

const char* QJMGRINT_CurrentStateAsString(void)
{
    return QJMGRINT_DebugState2Str(m.state.load());
}

Boolean QJMGRINT_IsQjmgrStateValid(void)
{
    const uint32_t state = m.state.load();
    return state != QJMGR_STATE_IDLE && state != QJMGR_STATE_DEINIT && state != QJMGR_STATE_FAIL ? TRUE : FALSE;
}

} // extern "C"
