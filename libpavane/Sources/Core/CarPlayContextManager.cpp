// The shared state of the CarPlay receiver, under its locks.

#include "libpavane/Sources/Core/CarPlayContextManager.h"

#include "libpavane/Sources/Core/CFHolder.h"
#include "libpavane/Sources/Core/CarPlayControlClientImp.h"
#include "libpavane/Sources/Core/EngineVersion.h"
#include "libpavane/Sources/Core/OSStatusError.h"
#include "platform/airplay/Clock.h"
#include "platform/airplay/Utilities.h"

#include <system_error>

std::shared_ptr<CarPlayContextManager> CarPlayContextManager::sInstance;
std::once_flag CarPlayContextManager::sOnceFlag;

namespace {

constexpr uint64_t kScreenSetupTimeoutNs = 2 * airplay::kTicksPerSecond;
constexpr uint64_t kCommandGateLimitMs = 3000;
constexpr uint64_t kCommandWaitNs = airplay::kTicksPerSecond;

uint64_t nowMilliseconds()
{
    return UpTicksToMilliseconds(UpTicks());
}

// Hands out a retained reference to `handle` under `mutex`, as the three retained readers do;
// null (with the error reported) when the handle is missing or already without references.
template <typename Handle>
Handle retainedHandle(std::mutex& mutex, Handle& handle, const char* operation, const char* nullFormat,
                      const char* zeroCountMessage, const char* mayBeInvalidFormat, int retainedLevel,
                      const char* retainedFormat)
{
    std::lock_guard<std::mutex> lock(mutex);
    OSStatus status = kUnknownErr;
    try {
        if (handle == nullptr) {
            CPLOG(kLogLevelModes, nullFormat, operation);
            return nullptr;
        }
        if (CFGetRetainCount(handle) == 0) {
            throw OSStatusError(__LINE__, kFormatErr, zeroCountMessage);
        }
        CFRetain(handle);
        const int count = static_cast<int>(CFGetRetainCount(handle));
        if (count == 1) {
            CPLOG(kLogLevelWarning, mayBeInvalidFormat, operation, count);
        }
        CPLOG(retainedLevel, retainedFormat, operation, static_cast<void*>(handle), count);
        return handle;
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_CarPlayReceiver, __FILE__, operation, status);
    }
    return nullptr;
}

} // namespace

std::shared_ptr<CarPlayContextManager> CarPlayContextManager::getInstance()
{
    std::call_once(sOnceFlag, [] { sInstance.reset(new CarPlayContextManager()); });
    return sInstance;
}

CarPlayContextManager::CarPlayContextManager() : mMediaFrameworkPlugin(new MediaFrameworkPlugin())
{
    mScreenBorrowId = keepText(std::string());
    mAudioBorrowId = mScreenBorrowId;
    resetModeState();

    std::shared_ptr<ILogUtils> logUtils = LogFactory::makeLogUtils();
    if (logUtils && logUtils->initialize() != kNoErr) {
        logUtils->finalize();
    }
    CPLOG(kLogLevelInfo, "%s: CarPlay engine version %s\n", "CarPlayContextManager", kCarPlayEngineVersion);
    CPLOG(kLogLevelInfo, "%s: AirPlay source version %s\n", "CarPlayContextManager", AirPlaySourceVersionString());
    mLogUtils = logUtils;

    std::shared_ptr<PlatformAudioControl> audio;
    mMediaFrameworkPlugin->initAudioControl(audio);
    if (!audio) {
        DebugPrintAssert(0, kNoErr, "mAudioControl != nullptr", "CarPlayContextManager", __LINE__, __func__, "%s",
                         "the media plug-in made no audio control; the base control stands in");
    }
    setAudioControl(audio);
    std::shared_ptr<PlatformScreenControl> screen;
    mMediaFrameworkPlugin->initScreenControl(screen);
    if (!screen) {
        DebugPrintAssert(0, kNoErr, "mScreenControl != nullptr", "CarPlayContextManager", __LINE__, __func__, "%s",
                         "the media plug-in made no screen control; the base control stands in");
    }
    setScreenControl(screen);
}

CarPlayContextManager::~CarPlayContextManager()
{
    CPLOG(kLogLevelInfo, "%s\n", "~CarPlayContextManager");
    std::shared_ptr<ILogUtils> logUtils;
    {
        std::lock_guard<std::mutex> lock(mStateMutex);
        mScreenControl.reset();
        mAudioControl.reset();
        logUtils = mLogUtils;
    }
    clearControlClientMap();
    if (logUtils) {
        logUtils->finalize();
    }
    {
        std::lock_guard<std::mutex> lock(mSessionMutex);
        if (mScreenSetupTimer != nullptr) {
            DispatchTimerRelease(mScreenSetupTimer);
            mScreenSetupTimer = nullptr;
        }
    }
}

// ---- AirPlay handles ----

void CarPlayContextManager::setAirPlayServer(AirPlayReceiverServerRef server)
{
    std::lock_guard<std::mutex> lock(mServerMutex);
    CPLOG(kLogLevelInfo, "%s: current=%p, new=%p\n", "setAirPlayServer", static_cast<void*>(mAirPlayServer),
          static_cast<void*>(server));
    mAirPlayServer = server;
}

AirPlayReceiverServerRef CarPlayContextManager::getAirPlayServer()
{
    return retainedHandle(mServerMutex, mAirPlayServer, "getAirPlayServer", "%s: AirPlayServer is null\n",
                          "CFGetRetainCount(mAirPlayServer) == 0", "%s: mAirPlayServer may be invalid (%d)",
                          kLogLevelVerbose, "%s: AirPlayServer(%p) retained (%d)\n");
}

void CarPlayContextManager::setAirPlaySession(AirPlayReceiverSessionRef session)
{
    std::lock_guard<std::mutex> lock(mSessionMutex);
    CPLOG(kLogLevelInfo, "%s: current=%p, new=%p\n", "setAirPlaySession", static_cast<void*>(mAirPlaySession),
          static_cast<void*>(session));
    mAirPlaySession = session;
    setModesChangedCount(session != nullptr);
}

AirPlayReceiverSessionRef CarPlayContextManager::getAirPlaySession()
{
    return retainedHandle(mSessionMutex, mAirPlaySession, "getAirPlaySession", "%s: AirPlaySession is null\n",
                          "CFGetRetainCount(mAirPlaySession) == 0", "%s: mAirPlaySession may be invalid (%d)",
                          kLogLevelTrace, "%s: AirPlaySession(%p) retained (%d)\n");
}

AirPlayReceiverSessionRef CarPlayContextManager::getAirPlaySessionNoRetain()
{
    std::lock_guard<std::mutex> lock(mSessionMutex);
    return mAirPlaySession;
}

void CarPlayContextManager::releaseAirPlaySessionNullSafe(AirPlayReceiverSessionRef session)
{
    if (session == nullptr) {
        return;
    }
    DispatchQueueRef queue = AirPlayReceiverSessionGetDispatchQueue(session);
    if (queue == nullptr) {
        CPLOG(kLogLevelWarning, "%s: server queue is null", "releaseAirPlaySessionNullSafe");
        return;
    }
    DispatchAsync(queue, session, [](void* context) { CFRelease(static_cast<AirPlayReceiverSessionRef>(context)); });
}

void CarPlayContextManager::setCarPlayControlClient(CarPlayControlClientRef client)
{
    std::lock_guard<std::mutex> lock(mControlClientMutex);
    CPLOG(kLogLevelInfo, "%s: current=%p, new=%p\n", "setCarPlayControlClient",
          static_cast<void*>(mCarPlayControlClient), static_cast<void*>(client));
    mCarPlayControlClient = client;
}

CarPlayControlClientRef CarPlayContextManager::getCarPlayControlClient()
{
    return retainedHandle(mControlClientMutex, mCarPlayControlClient, "getCarPlayControlClient",
                          "%s: ControlClient is null\n", "", "%s: mCarPlayControlClient may be invalid (%d)",
                          kLogLevelVerbose, "%s: ControlClient(%p) retained (%d)\n");
}

// ---- Controllers ----

bool CarPlayContextManager::addUpdateController(std::shared_ptr<CarPlayControlClientImp> controller)
{
    if (!controller) {
        return false;
    }
    // Asked before the controller lock is taken: the controller object locks itself.
    const std::string key = controller->getBluetoothMacAddress();
    const std::string secured = LogFactory::getSecuredString(key);
    CarPlayControllerRef handle = controller->getController();
    std::lock_guard<std::mutex> lock(mControllerMutex);
    auto found = mControllers.find(key);
    if (found != mControllers.end()) {
        if (found->second->getController() == handle) {
            CPLOG(kLogLevelVerbose, "%s: controller[%p] already exists in the map (%u)\n", "addUpdateController",
                  static_cast<void*>(handle), static_cast<unsigned>(mControllers.size()));
            return true;
        }
        CPLOG(kLogLevelWarning, "%s: controller mismatch. map[%p], in[%p] (%u)\n", "addUpdateController",
              static_cast<void*>(found->second->getController()), static_cast<void*>(handle),
              static_cast<unsigned>(mControllers.size()));
        mControllers.erase(found);
    }
    const bool inserted = mControllers.emplace(key, controller).second;
    if (inserted) {
        CPLOG(kLogLevelInfo, "%s: controller[%p] is inserted (%u)\n", "addUpdateController", static_cast<void*>(handle),
              static_cast<unsigned>(mControllers.size()));
    } else {
        CPLOG(kLogLevelError, "%s: failed to insert controller[%p] (%u)\n", "addUpdateController",
              static_cast<void*>(handle), static_cast<unsigned>(mControllers.size()));
    }
    return mControllers.count(key) != 0;
}

std::shared_ptr<CarPlayControlClientImp> CarPlayContextManager::findController(const std::string& btId)
{
    const std::string secured = LogFactory::getSecuredString(btId);
    std::lock_guard<std::mutex> lock(mControllerMutex);
    auto found = mControllers.find(btId);
    if (found == mControllers.end()) {
        CPLOG(kLogLevelWarning, "%s: Controller is not found. BT=%s (%u)\n", "findController", secured.c_str(),
              static_cast<unsigned>(mControllers.size()));
        return nullptr;
    }
    CPLOG(kLogLevelInfo, "%s: Controller[%p] is found. BT=%s (%u)\n", "findController",
          static_cast<void*>(found->second->getController()), secured.c_str(),
          static_cast<unsigned>(mControllers.size()));
    return found->second;
}

std::shared_ptr<CarPlayControlClientImp> CarPlayContextManager::removeController(const std::string& btId,
                                                                                 const CarPlayController* handle)
{
    std::lock_guard<std::mutex> lock(mControllerMutex);
    auto found = mControllers.find(btId);
    if (found == mControllers.end()) {
        CPLOG(kLogLevelWarning, "%s: controller[%p] is not found (%u)", "removeController",
              static_cast<const void*>(handle), static_cast<unsigned>(mControllers.size()));
        return nullptr;
    }
    std::shared_ptr<CarPlayControlClientImp> removed = found->second;
    mControllers.erase(found);
    if (removed->getController() != handle) {
        CPLOG(kLogLevelWarning, "%s: controller mismatch. map[%p], in[%p] (%u)", "removeController",
              static_cast<void*>(removed->getController()), static_cast<const void*>(handle),
              static_cast<unsigned>(mControllers.size()));
    } else {
        CPLOG(kLogLevelInfo, "%s: controller[%p] removed (%u)", "removeController", static_cast<const void*>(handle),
              static_cast<unsigned>(mControllers.size()));
    }
    return removed;
}

void CarPlayContextManager::clearControlClientMap()
{
    std::map<std::string, std::shared_ptr<CarPlayControlClientImp>> dropped;
    std::lock_guard<std::mutex> lock(mControllerMutex);
    dropped.swap(mControllers);
}

void CarPlayContextManager::setInConnectController(std::shared_ptr<CarPlayControlClientImp> controller)
{
    std::lock_guard<std::mutex> lock(mControllerMutex);
    if (mInConnectController) {
        CPLOG(kLogLevelInfo, "%s: overwriting current controller [%p]\n", "setInConnectController",
              static_cast<void*>(mInConnectController->getController()));
    }
    mInConnectController = std::move(controller);
    if (mInConnectController) {
        CPLOG(kLogLevelInfo, "%s: controller is set [%p]\n", "setInConnectController",
              static_cast<void*>(mInConnectController->getController()));
    } else {
        CPLOG(kLogLevelInfo, "%s: controller is null\n", "setInConnectController");
    }
}

std::shared_ptr<CarPlayControlClientImp> CarPlayContextManager::getInConnectController()
{
    std::lock_guard<std::mutex> lock(mControllerMutex);
    return mInConnectController;
}

OSStatus CarPlayContextManager::releaseInConnectController()
{
    std::lock_guard<std::mutex> lock(mControllerMutex);
    if (!mInConnectController) {
        CPLOG(kLogLevelInfo, "%s: controller is null\n", "releaseInConnectController");
        return kParamErr;
    }
    CPLOG(kLogLevelModes, "%s: controller is released [%p]\n", "releaseInConnectController",
          static_cast<void*>(mInConnectController->getController()));
    mInConnectController.reset();
    return kNoErr;
}

void CarPlayContextManager::setInSessionController(std::shared_ptr<CarPlayControlClientImp> controller)
{
    std::lock_guard<std::mutex> lock(mControllerMutex);
    if (mInSessionController) {
        CPLOG(kLogLevelWarning, "%s: overwriting current controller [%p]\n", "setInSessionController",
              static_cast<void*>(mInSessionController->getController()));
    }
    mInSessionController = std::move(controller);
    if (mInSessionController) {
        CPLOG(kLogLevelInfo, "%s: controller is set [%p]\n", "setInSessionController",
              static_cast<void*>(mInSessionController->getController()));
    } else {
        CPLOG(kLogLevelInfo, "%s: controller is null\n", "setInSessionController");
    }
}

std::shared_ptr<CarPlayControlClientImp> CarPlayContextManager::getInSessionController()
{
    std::lock_guard<std::mutex> lock(mControllerMutex);
    return mInSessionController;
}

OSStatus CarPlayContextManager::releaseInSessionController()
{
    std::lock_guard<std::mutex> lock(mControllerMutex);
    if (!mInSessionController) {
        CPLOG(kLogLevelInfo, "%s: controller is null\n", "releaseInSessionController");
        return kParamErr;
    }
    CPLOG(kLogLevelModes, "%s: controller is released [%p]\n", "releaseInSessionController",
          static_cast<void*>(mInSessionController->getController()));
    mInSessionController.reset();
    return kNoErr;
}

int CarPlayContextManager::isInSessionCtrlClientWireless()
{
    std::shared_ptr<CarPlayControlClientImp> controller = getInSessionController();
    return controller ? controller->isWireless() : -1;
}

// ---- Modes ----

AirPlayModeState CarPlayContextManager::getModeState()
{
    std::lock_guard<std::mutex> lock(mStateMutex);
    return mModeState;
}

void CarPlayContextManager::setModeState(const AirPlayModeState& state)
{
    int32_t previous;
    {
        std::lock_guard<std::mutex> lock(mStateMutex);
        mModeState = state;
        previous = mPrevScreenEntity;
        mPrevScreenEntity = state.screen;
    }
    if (previous == kCarPlayEntity_Controller && state.screen != kCarPlayEntity_Controller) {
        cancelScreenSetupTimer();
    } else if (previous != kCarPlayEntity_Controller && state.screen == kCarPlayEntity_Controller) {
        startScreenSetupTimer();
    }
    std::lock_guard<std::mutex> lock(mModesMutex);
    if (mWaitingModesChanged) {
        ++mModesChangedCount;
        if (mModesChangedCount >= 2) {
            mWaitingModesChanged = false;
            mModesCond.notify_all();
        }
    }
}

void CarPlayContextManager::resetModeState()
{
    std::lock_guard<std::mutex> lock(mStateMutex);
    mModeState = AirPlayModeState{kCarPlayEntity_Accessory, kCarPlayEntity_Accessory, kCarPlayEntity_Accessory,
                                  kCarPlayEntity_Accessory, 0, 0, 0, 0};
}

AirPlayModeChanges CarPlayContextManager::getInitialModesRaw()
{
    std::lock_guard<std::mutex> lock(mStateMutex);
    return mInitialModesRaw;
}

AirPlayModeChanges CarPlayContextManager::getBorrowModesRaw()
{
    std::lock_guard<std::mutex> lock(mStateMutex);
    return mBorrowModesRaw;
}

const std::string* CarPlayContextManager::keepText(const std::string& text)
{
    return &*mBorrowIdTexts.insert(text).first;
}

void CarPlayContextManager::setInitialModesRaw(const AirPlayModeChanges& modes)
{
    std::lock_guard<std::mutex> lock(mStateMutex);
    mInitialModesRaw = modes;
    // The caller's texts may go; the record points at the manager's own copies.
    for (AirPlayResourceChange* resource : {&mInitialModesRaw.screen, &mInitialModesRaw.mainAudio}) {
        if (resource->borrowID != nullptr) {
            resource->borrowID = keepText(resource->borrowID)->c_str();
        }
    }
}

void CarPlayContextManager::setBorrowModesRaw(const AirPlayModeChanges& modes)
{
    std::lock_guard<std::mutex> lock(mStateMutex);
    mBorrowModesRaw = modes;
    for (AirPlayResourceChange* resource : {&mBorrowModesRaw.screen, &mBorrowModesRaw.mainAudio}) {
        if (resource->borrowID != nullptr) {
            resource->borrowID = keepText(resource->borrowID)->c_str();
        }
    }
}

OSStatus CarPlayContextManager::updateScreenInitialModes(const CarPlayResourceChanges& changes)
{
    static const ResourceSlots kScreen{&AirPlayModeChanges::screen,
                                       &AirPlayModeState::screen,
                                       &CarPlayContextManager::mScreenBorrowCount,
                                       &CarPlayContextManager::mScreenBorrowId,
                                       "updateScreenInitialModes",
                                       "%s : BorrowOrUnborrowBorrowID is empty. screen.borrowID = nullptr  \n"};
    return updateResourceInitialModes(changes, kScreen);
}

OSStatus CarPlayContextManager::updateMainAudioInitialModes(const CarPlayResourceChanges& changes)
{
    static const ResourceSlots kMainAudio{&AirPlayModeChanges::mainAudio,
                                          &AirPlayModeState::mainAudio,
                                          &CarPlayContextManager::mMainAudioBorrowCount,
                                          &CarPlayContextManager::mAudioBorrowId,
                                          "updateMainAudioInitialModes",
                                          "%s : borrowOrUnborrowBorrowID is empty. mainAudio.borrowID = nullptr \n"};
    return updateResourceInitialModes(changes, kMainAudio);
}

OSStatus CarPlayContextManager::updateResourceInitialModes(const CarPlayResourceChanges& changes,
                                                           const ResourceSlots& slots)
{
    const bool sessionPresent = getAirPlaySessionNoRetain() != nullptr;
    bool emptyBorrowId = false;
    {
        std::lock_guard<std::mutex> lock(mStateMutex);
        AirPlayResourceChange& initial = mInitialModesRaw.*(slots.resource);
        AirPlayResourceChange& borrow = mBorrowModesRaw.*(slots.resource);
        int32_t& entity = mModeState.*(slots.entity);
        uint32_t& borrowCount = this->*(slots.borrowCount);
        switch (changes.getType()) {
        case kCarPlayTransferType_Take:
            initial.type = changes.getType();
            initial.priority = changes.getPriority();
            initial.takeConstraint = changes.getTakeConstraint();
            initial.borrowOrUnborrowConstraint = changes.getBorrowOrUnborrowConstraint();
            if (!sessionPresent || entity == kCarPlayEntity_NotApplicable) {
                entity = kCarPlayEntity_Accessory;
            }
            borrowCount = 0;
            break;
        case kCarPlayTransferType_Borrow:
            borrow.type = changes.getType();
            borrow.priority = changes.getPriority();
            borrow.takeConstraint = kCarPlayConstraint_NotApplicable;
            borrow.borrowOrUnborrowConstraint = changes.getBorrowOrUnborrowConstraint();
            initial.type = kCarPlayTransferType_Borrow;
            if (sessionPresent && entity != kCarPlayEntity_NotApplicable) {
                ++borrowCount;
            } else {
                entity = kCarPlayEntity_Accessory;
            }
            break;
        case kCarPlayTransferType_Unborrow:
            if (!sessionPresent) {
                borrowCount = 1;
            }
            // An unborrow without a borrow left leaves the count at 0 instead of wrapping
            // around, which would keep the resource borrowed for good.
            if (borrowCount > 0) {
                --borrowCount;
            }
            if (borrowCount == 0) {
                initial.type = kCarPlayTransferType_Take;
            }
            break;
        case kCarPlayTransferType_Untake:
            initial.type = kCarPlayTransferType_Take;
            break;
        default:
            break;
        }
        if (changes.getType() == kCarPlayTransferType_Borrow || changes.getType() == kCarPlayTransferType_Unborrow) {
            if (!changes.getBorrowOrUnborrowBorrowID().empty()) {
                this->*(slots.borrowId) = keepText(changes.getBorrowOrUnborrowBorrowID());
                borrow.borrowID = (this->*(slots.borrowId))->c_str();
            } else {
                borrow.borrowID = nullptr;
                emptyBorrowId = true;
            }
        }
    }
    if (emptyBorrowId) {
        CPLOG(kLogLevelError, slots.emptyIdFormat, slots.operation);
    }
    return kNoErr;
}

OSStatus CarPlayContextManager::updateAppStateInitialModes(const CarPlayModeChanges& changes)
{
    std::lock_guard<std::mutex> lock(mStateMutex);
    if (changes.getSpeech() != kCarPlaySpeechMode_NotApplicable) {
        mInitialModesRaw.speech = changes.getSpeech();
    }
    if (changes.getPhoneCall() != kCarPlayTriState_NotApplicable) {
        mInitialModesRaw.phoneCall = changes.getPhoneCall();
    }
    if (changes.getTurnByTurn() != kCarPlayTriState_NotApplicable) {
        mInitialModesRaw.turnByTurn = changes.getTurnByTurn();
    }
    return kNoErr;
}

std::string CarPlayContextManager::getScreenBorrowId()
{
    std::lock_guard<std::mutex> lock(mStateMutex);
    return *mScreenBorrowId;
}

void CarPlayContextManager::setScreenBorrowId(const std::string& id)
{
    std::lock_guard<std::mutex> lock(mStateMutex);
    mScreenBorrowId = keepText(id);
    if (mBorrowModesRaw.screen.borrowID != nullptr) {
        mBorrowModesRaw.screen.borrowID = mScreenBorrowId->c_str();
    }
}

std::string CarPlayContextManager::getAudioBorrowId()
{
    std::lock_guard<std::mutex> lock(mStateMutex);
    return *mAudioBorrowId;
}

void CarPlayContextManager::setAudioBorrowId(const std::string& id)
{
    std::lock_guard<std::mutex> lock(mStateMutex);
    mAudioBorrowId = keepText(id);
    if (mBorrowModesRaw.mainAudio.borrowID != nullptr) {
        mBorrowModesRaw.mainAudio.borrowID = mAudioBorrowId->c_str();
    }
}

uint32_t CarPlayContextManager::getScreenBorrowCount()
{
    std::lock_guard<std::mutex> lock(mStateMutex);
    return mScreenBorrowCount;
}

void CarPlayContextManager::setScreenBorrowCount(uint32_t count)
{
    std::lock_guard<std::mutex> lock(mStateMutex);
    mScreenBorrowCount = count;
}

uint32_t CarPlayContextManager::getMainAudioBorrowCount()
{
    std::lock_guard<std::mutex> lock(mStateMutex);
    return mMainAudioBorrowCount;
}

void CarPlayContextManager::setMainAudioBorrowCount(uint32_t count)
{
    std::lock_guard<std::mutex> lock(mStateMutex);
    mMainAudioBorrowCount = count;
}

// ---- Screen-setup watchdog ----

OSStatus CarPlayContextManager::startScreenSetupTimer()
{
    OSStatus status = kUnknownErr;
    AirPlayReceiverServerRef server = getAirPlayServer();
    AirPlayReceiverSessionRef session = getAirPlaySession();
    // Let go of in this order: the server, then the session.
    const CFHolder<AirPlayReceiverSessionRef> sessionHeld(session);
    const CFHolder<AirPlayReceiverServerRef> serverHeld(server);
    try {
        std::lock_guard<std::mutex> lock(mSessionMutex);
        if (server == nullptr) {
            throw OSStatusError(__LINE__, kStateErr, "server == null");
        }
        if (session == nullptr) {
            throw OSStatusError(__LINE__, kStateErr, "session == null");
        }
        if (mScreenSetupTimer != nullptr) {
            throw OSStatusError(__LINE__, kStateErr, "screen setup timer is running");
        }
        DispatchQueueRef timerQueue = AirPlayReceiverServerGetDispatchQueue(server);
        if (timerQueue == nullptr) {
            throw OSStatusError(__LINE__, kStateErr, "timerQueue == null");
        }
        DispatchTimerRef timer = DispatchTimerCreate(timerQueue);
        if (timer == nullptr) {
            throw OSStatusError(__LINE__, kNoMemoryErr, "dispatch_source_create failed");
        }
        DispatchTimerSetContext(timer, session);
        DispatchTimerSetHandler(timer, &CarPlayContextManager::screenSetupTimeoutCallback);
        DispatchTimerSetTimer(timer, kScreenSetupTimeoutNs, kScreenSetupTimeoutNs, kScreenSetupTimeoutNs);
        DispatchTimerResume(timer);
        mScreenSetupTimer = timer;
        CPLOG(kLogLevelInfo, "%s: screen setup timer started\n", "startScreenSetupTimer");
        status = kNoErr;
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_CarPlayReceiver, __FILE__, __func__, status);
    }
    return status;
}

void CarPlayContextManager::cancelScreenSetupTimer()
{
    std::lock_guard<std::mutex> lock(mSessionMutex);
    if (mScreenSetupTimer == nullptr) {
        CPLOG(kLogLevelInfo, "%s: screen setup timer is not running\n", "cancelScreenSetupTimer");
        return;
    }
    if (DispatchTimerGetContext(mScreenSetupTimer) != mAirPlaySession) {
        CPLOG(kLogLevelWarning, "%s: timer session is mismatching to current session\n", "cancelScreenSetupTimer");
    }
    DispatchTimerCancel(mScreenSetupTimer);
    DispatchTimerRelease(mScreenSetupTimer);
    mScreenSetupTimer = nullptr;
    CPLOG(kLogLevelInfo, "%s: screen setup timer canceled\n", "cancelScreenSetupTimer");
}

void CarPlayContextManager::screenSetupTimeoutCallback(void*)
{
    CPLOG(kLogLevelWarning, "### %s called\n", "screenSetupTimeoutCallback");
    std::shared_ptr<CarPlayContextManager> self = getInstance();
    OSStatus status = kUnknownErr;
    try {
        std::lock_guard<std::mutex> lock(self->mSessionMutex);
        if (self->mScreenSetupTimer == nullptr) {
            throw OSStatusError(__LINE__, kNotInitializedErr, "timer is not running");
        }
        const bool mismatch = DispatchTimerGetContext(self->mScreenSetupTimer) != self->mAirPlaySession;
        // The watchdog reports once per start: also a timer of another session ends here,
        // or it would report again every 2 seconds for ever.
        DispatchTimerCancel(self->mScreenSetupTimer);
        DispatchTimerRelease(self->mScreenSetupTimer);
        self->mScreenSetupTimer = nullptr;
        CPLOG(kLogLevelInfo, "%s: screen setup timer canceled\n", "screenSetupTimeoutCallback");
        if (mismatch) {
            throw OSStatusError(__LINE__, kNotInitializedErr, "timer session is mismatching");
        }
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_CarPlayReceiver, __FILE__, __func__, status);
    }
    std::shared_ptr<ICarPlaySessionListener> listener = self->getSessionListener();
    if (!listener) {
        CPLOG(kLogLevelWarning, "%s: mSessionListener is null\n", "screenSetupTimeoutCallback");
        return;
    }
    CPLOG(kLogLevelVerbose, "%s: onScreenSessionFailed call\n", "screenSetupTimeoutCallback");
    listener->onScreenSessionFailed(1);
    CPLOG(kLogLevelVerbose, "%s: onScreenSessionFailed return\n", "screenSetupTimeoutCallback");
}

// ---- Command gate ----

void CarPlayContextManager::setModesChangedCount(bool sessionPresent)
{
    std::lock_guard<std::mutex> lock(mModesMutex);
    if (sessionPresent && !mWaitingModesChanged) {
        mWaitingModesChanged = true;
        mModesChangedCount = 0;
        mSessionStartMs = nowMilliseconds();
    } else if (!sessionPresent && mWaitingModesChanged) {
        mWaitingModesChanged = false;
        mModesCond.notify_all();
    }
}

void CarPlayContextManager::waitReadyToSend()
{
    const uint64_t entryMs = nowMilliseconds();
    std::unique_lock<std::mutex> lock(mModesMutex);
    if (!mWaitingModesChanged || mModesChangedCount >= 2) {
        CPLOG(kLogLevelModes, "%s: bypass\n", "waitReadyToSend");
        return;
    }
    if (entryMs - mSessionStartMs > kCommandGateLimitMs) {
        CPLOG(kLogLevelWarning, "%s: modesChanged Count timed-out\n", "waitReadyToSend");
        mWaitingModesChanged = false;
        return;
    }
    CPLOG(kLogLevelModes, "%s: wait until command ready\n", "waitReadyToSend");
    std::shared_ptr<airplay::Clock> clock = airplay::currentClock();
    const uint64_t deadline = clock->upTicks() + kCommandWaitNs;
    // A wake-up is not a release: a condition variable may wake spuriously, and a clock moved
    // on wakes its waiters. Only the second mode update or the session's end lets the command
    // go before the deadline; taken for ready, an early wake would send it to a phone that is
    // not.
    std::cv_status result = std::cv_status::no_timeout;
    while (mWaitingModesChanged && mModesChangedCount < 2 && result == std::cv_status::no_timeout) {
        result = clock->waitUntil(mModesCond, lock, deadline);
    }
    if (!mWaitingModesChanged || mModesChangedCount >= 2) {
        result = std::cv_status::no_timeout;
    }
    const unsigned long delayed = static_cast<unsigned long>(nowMilliseconds() - entryMs);
    if (result == std::cv_status::no_timeout) {
        CPLOG(kLogLevelModes, "%s: %lu msec delayed for command\n", "waitReadyToSend", delayed);
    } else {
        CPLOG(kLogLevelWarning, "### %s: %lu msec delayed for command (timeout)\n", "waitReadyToSend", delayed);
        mWaitingModesChanged = false;
    }
}

// ---- Plain accessors ----

std::shared_ptr<PlatformAudioControl> CarPlayContextManager::getAudioControl()
{
    std::lock_guard<std::mutex> lock(mStateMutex);
    return mAudioControl;
}

void CarPlayContextManager::setAudioControl(std::shared_ptr<PlatformAudioControl> control)
{
    if (!control) {
        control = std::make_shared<PlatformAudioControl>();
    }
    std::lock_guard<std::mutex> lock(mStateMutex);
    mAudioControl = std::move(control);
}

std::shared_ptr<PlatformScreenControl> CarPlayContextManager::getScreenControl()
{
    std::lock_guard<std::mutex> lock(mStateMutex);
    return mScreenControl;
}

void CarPlayContextManager::setScreenControl(std::shared_ptr<PlatformScreenControl> control)
{
    if (!control) {
        control = std::make_shared<PlatformScreenControl>();
    }
    std::lock_guard<std::mutex> lock(mStateMutex);
    mScreenControl = std::move(control);
}

#define PAVANE_GUARDED_ACCESSORS(Type, Getter, Setter, member)          \
    Type CarPlayContextManager::Getter()                                \
    {                                                                   \
        std::lock_guard<std::mutex> lock(mStateMutex);                  \
        return member;                                                  \
    }                                                                   \
    void CarPlayContextManager::Setter(Type value)                      \
    {                                                                   \
        std::lock_guard<std::mutex> lock(mStateMutex);                  \
        member = std::move(value);                                      \
    }

PAVANE_GUARDED_ACCESSORS(std::shared_ptr<ILogUtils>, getLogUtils, setLogUtils, mLogUtils)
PAVANE_GUARDED_ACCESSORS(std::shared_ptr<CarPlayHUProperty>, getHUProperty, setHUProperty, mHUProperty)
PAVANE_GUARDED_ACCESSORS(std::shared_ptr<ICarPlayCommandListener>, getCommandListener, setCommandListener,
                         mCommandListener)
PAVANE_GUARDED_ACCESSORS(std::shared_ptr<ICarPlaySessionListener>, getSessionListener, setSessionListener,
                         mSessionListener)
PAVANE_GUARDED_ACCESSORS(std::shared_ptr<ICarPlayAudioStreamListener>, getAudioStreamListener,
                         setAudioStreamListener, mAudioStreamListener)
PAVANE_GUARDED_ACCESSORS(std::shared_ptr<ICarPlayScreenStreamListener>, getScreenStreamListener,
                         setScreenStreamListener, mScreenStreamListener)

#undef PAVANE_GUARDED_ACCESSORS

std::string CarPlayContextManager::getClientModel()
{
    std::lock_guard<std::mutex> lock(mStateMutex);
    return mClientModel;
}

void CarPlayContextManager::setClientModel(const std::string& model)
{
    std::lock_guard<std::mutex> lock(mStateMutex);
    mClientModel = model;
}
