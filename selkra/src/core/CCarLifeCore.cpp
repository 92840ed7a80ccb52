// The session core's life: its session loop, the engine's set-up and tear-down and its modules.

#include "selkra/src/core/CCarLifeCore.h"

#include "selkra/src/brax/CarLifeBRAXAudio.h"
#include "selkra/src/brax/CarLifeBRAXBtPhone.h"

#include "common/Settings.h"
#include "selkra/src/core/CCarLifeCallbacks.h"
#include "selkra/src/headunit/CHeadUnit.h"
#include "selkra/src/jorn/CarLifeJORNFromQLM.h"
#include "selkra/src/jorn/CarLifeJORNFromVYN.h"
#include "selkra/src/utils/Clock.h"
#include "selkra/src/utils/Lasting.h"
#include "selkra/src/utils/Log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

constexpr const char* kCoreLog = "selkra/src/core/CCarLifeCore";

#define CORE_LOG(level, ...) CARLIFE_LOG(kCoreLog, level, __VA_ARGS__)
#define CORE_TRACE(what) CORE_LOG(plumex::kTraceInfo, "[CARLIFE] %s " what, __func__)

constexpr unsigned int kConnectionWaitMs = 5000;
constexpr unsigned int kSurfaceCheckMs = 100;
constexpr int kSurfaceChecks = 50;
constexpr unsigned int kDisconnectCheckMs = 100;
constexpr int kDisconnectChecks = 5;
constexpr unsigned int kWrongStatePauseMs = 1000;
constexpr uint32_t kExitCharacter = 'x';

void pause(unsigned int specifiedMs)
{
    selkra::clock().sleepMs(specifiedMs);
}

int systemLevelOf(int itemLevel)
{
    switch (itemLevel) {
    case 1:
    case 2:
        return plumex::kTraceInfo;
    case 3:
        return plumex::kTraceWarning;
    case 4:
        return plumex::kTraceError;
    case 5:
        return plumex::kTraceFatal;
    default:
        return plumex::kTraceVerbose;
    }
}

} // namespace

Timer& CCarLifeCore::m_objTimer = selkra::lasting<Timer>();
timer_t CCarLifeCore::m_tTimerForCarLifeAppInstallationCheck{};

CCarLifeCore* CCarLifeCore::getInstance()
{
    static CCarLifeCore* instance = new CCarLifeCore();
    return instance;
}

bool CCarLifeCore::init()
{
    CORE_TRACE("Enter");
    // Set before the thread starts, so that a finalize right after its start is not undone.
    mRunning = true;
    std::atomic_store(&mSession, std::make_shared<CCarLifeSession>());
    CinemoError result = CinemoCreateConfig(mConfig.put());
    if (result != CinemoNoError) {
        CORE_LOG(plumex::kTraceError, "[CARLIFE] CinemoCreateConfig returned %s\n", CinemoErrorToString(result));
        return false;
    }
    const std::string logFile = zorv::setting("SELKRA_ENGINE_LOG_FILE", "/tmp/cprojection.1");
    result = mConfig->SetLog(6, 2, logFile.c_str(), &CCarLifeCore::SetLogCallback, nullptr);
    if (result != CinemoNoError) {
        CORE_LOG(plumex::kTraceError, "[CARLIFE] SetLog returned %s\n", CinemoErrorToString(result));
    }
    result = CinemoCreateLogger(mLogger.put(), "[CARLIFE]");
    if (result != CinemoNoError) {
        CORE_LOG(plumex::kTraceError, "[CARLIFE] CinemoCreateLogger() ERR:%s\n", CinemoErrorToString(result));
        return false;
    }
    const std::string plugins = zorv::setting("SELKRA_ENGINE_PLUGIN_DIR", "/zorv/app_rw/lib64/cinemo");
    result = mConfig->SetPluginDirectory(plugins.c_str());
    if (result != CinemoNoError) {
        CORE_LOG(plumex::kTraceError, "[CARLIFE] SetPluginDirectory returned %s\n", CinemoErrorToString(result));
        return false;
    }
    CHeadUnit::get_instance()->readBorardId();
    std::string authPath;
    CHeadUnit::get_instance()->getAppleAuthPath(authPath);
    CORE_LOG(plumex::kTraceInfo, "[CARLIFE] CINEMO_OPTION_APPLEAUTH_URL : %s ------------------------------------\n",
             authPath.c_str());
    result = mConfig->SetOption(CINEMO_OPTION_APPLEAUTH_URL, authPath.c_str());
    if (result != CinemoNoError) {
        CORE_LOG(plumex::kTraceError, "[CARLIFE]  returned %s\n", CinemoErrorToString(result));
        return false;
    }
    CORE_TRACE("Exit");
    return true;
}

void CCarLifeCore::run()
{
    CORE_LOG(plumex::kTraceInfo, "[CARLIFE] +++++ +++++ CCarLifeCore::run thread start +++++ +++++");
    // Said once each time the core starts to wait, not at each of the wait's rounds.
    bool waitSaid = false;
    while (mRunning.load()) {
        if (getConnState() != 2) {
            if (!waitSaid) {
                CORE_LOG(plumex::kTraceInfo, "[CARLIFE] waiting for a new connection");
                waitSaid = true;
            }
            if (!waitForConnection(selkra::clock().waitMs(kConnectionWaitMs))) {
                continue;
            }
        } else {
            // The request came before this wait: its wake-up is spent here, or it would end the
            // wait for the phone's disconnect at this session's end at once.
            dropPendingWake();
        }
        waitSaid = false;
        const auto readyToSetUp = [this] {
            const int state = getConnState();
            if (state == 2) {
                return true;
            }
            if (state != 0) {
                CORE_LOG(plumex::kTraceError, "[CARLIFE] Wrong connection state : %d\n", state);
                pause(kWrongStatePauseMs);
            }
            return false;
        };
        if (!mRunning.load() || !readyToSetUp()) {
            continue;
        }
        if (mSurfaceId.load() == kNoSurface) {
            CORE_LOG(plumex::kTraceInfo, "[CARLIFE] waiting for a new surfaceID - timeout: 5 seconds");
            for (int check = 0; check < kSurfaceChecks && mSurfaceId.load() == kNoSurface; ++check) {
                pause(kSurfaceCheckMs);
            }
            if (mSurfaceId.load() != kNoSurface) {
                CORE_LOG(plumex::kTraceInfo, "[CARLIFE] received a new surfaceID: %d", mSurfaceId.load());
            }
        } else {
            CORE_LOG(plumex::kTraceInfo, "[CARLIFE] Already received a new surfaceID: %d", mSurfaceId.load());
        }
        if (!readyToSetUp()) {
            continue;
        }
        if (initCinemoCarLife()) {
            listenCinemoEvent();
        }
        shutdownCinemoCarLife();
        CarLifeJORNFromVYN::getInstance()->notifyVideoAvailable(false);
        waitForDisconnect();
        notifyDisconnected();
    }
    CORE_LOG(plumex::kTraceInfo, "[CARLIFE] +++++ +++++ CCarLifeCore::run thread end +++++ +++++");
}

void CCarLifeCore::finalize()
{
    mRunning = false;
    notifyConnection();
    if (getConnState() > 0) {
        onEndCarLifeSession();
    }
    if (isRunning()) {
        join();
    }
    std::atomic_store(&mSession, std::shared_ptr<CCarLifeSession>());
    mConfig.reset();
    forgetProcessState();
}

void CCarLifeCore::forgetProcessState()
{
    // Called once the run thread has ended: no session and no callback reads these any more.
    mHasResolution = false;
    mResolution = vyn::stResolution{};
    mWindowWidth = kDefaultWindowWidth;
    mWindowHeight = kDefaultWindowHeight;
    mReadyToConnectSent = false;
    mCoverArtCounter = 0;
    memset(mLastMediaSource, 0, sizeof(mLastMediaSource));
    memset(mLastMediaTitle, 0, sizeof(mLastMediaTitle));
    mLastCoverArtSize = 0;
}

void CCarLifeCore::reqConnect(const stSessionInfo_t* info)
{
    CORE_TRACE("Enter");
    // Under the request lock, so that the end of the previous session (state 0 and the reset)
    // happens wholly before or wholly after this request.
    std::lock_guard<std::mutex> requestHold(mRequestMutex);
    switch (getConnState()) {
    case 0:
        beginRequest(*info);
        break;
    case 2:
        currentSession()->setSessionInfo(info);
        CORE_LOG(plumex::kTraceWarning,
                 "[CARLIFE] CarLife Device is already connected! Need to check whether the same device");
        // A session that has begun is the answer: a daemon that was restarted during it asks
        // again, and hears it connected at once. One still being set up answers when it begins.
        if (mSessionReady.load()) {
            notifyConnectionResult();
        }
        break;
    default: {
        // The previous session is being torn down: the request starts once that is over,
        // so the daemon is never left without an answer.
        CORE_LOG(plumex::kTraceInfo, "[CARLIFE] request kept until the previous session has ended");
        mPendingRequest = *info;
        mRequestPending = true;
        break;
    }
    }
    CORE_TRACE("Exit");
}

void CCarLifeCore::beginRequest(const stSessionInfo_t& info)
{
    currentSession()->setSessionInfo(&info);
    currentSession()->mDeviceType = info.deviceType == CARLIFE_DEVICE_IOS ? CARLIFE_DEVICE_IOS : CARLIFE_DEVICE_ANDROID;
    currentSession()->mConnState = 2;
    notifyConnection();
}

void CCarLifeCore::startPendingRequest()
{
    if (!mRequestPending) {
        return;
    }
    mRequestPending = false;
    CORE_LOG(plumex::kTraceInfo, "[CARLIFE] starting the request kept during the tear-down");
    beginRequest(mPendingRequest);
}

bool CCarLifeCore::stopSession()
{
    CORE_TRACE("Enter");
    mStopRequested = true;
    bool ended = false;
    switch (getConnState()) {
    case 2:
        onEndCarLifeSession();
        ended = true;
        break;
    case 1:
        CORE_LOG(plumex::kTraceInfo, "[CARLIFE] already disconnected");
        notifyConnection();
        break;
    default:
        break;
    }
    {
        // A request kept for after the tear-down is withdrawn by the daemon's stop.
        std::lock_guard<std::mutex> hold(mRequestMutex);
        mRequestPending = false;
    }
    mPendingNaviState = -1;
    CORE_TRACE("Exit");
    return ended;
}

int CCarLifeCore::getConnState() const
{
    const std::shared_ptr<CCarLifeSession> session = currentSession();
    return session ? session->mConnState.load() : 0;
}

int CCarLifeCore::getDeviceType() const
{
    const std::shared_ptr<CCarLifeSession> session = currentSession();
    return session ? session->mDeviceType.load() : 0;
}

std::string CCarLifeCore::getMntPath() const
{
    const std::shared_ptr<CCarLifeSession> session = currentSession();
    return session ? session->getMntPath() : std::string();
}

const CinemoCarLifeCallbacks* CCarLifeCore::engineCallbacks() const
{
    return &CCarLifeCallbacks::record();
}

void CCarLifeCore::notifyConnection()
{
    AutoLock hold(mConnectionLock);
    mWakePending = true;
    mConnectionSignal.NotifyOne();
}

void CCarLifeCore::dropPendingWake()
{
    AutoLock hold(mConnectionLock);
    mWakePending = false;
}

bool CCarLifeCore::waitForConnection(unsigned int ms)
{
    AutoLock hold(mConnectionLock);
    // The deadline is kept across spurious wake-ups; a wake-up that came before the wait counts.
    const uint64_t deadline = selkra::clock().nowMicros() + uint64_t{ms} * 1000U;
    while (!mWakePending) {
        const uint64_t now = selkra::clock().nowMicros();
        if (now >= deadline) {
            return false;
        }
        mConnectionSignal.WaitFor(hold, static_cast<unsigned int>((deadline - now + 999U) / 1000U));
    }
    mWakePending = false;
    return true;
}

bool CCarLifeCore::initCinemoCarLife()
{
    CORE_TRACE("Enter");
    stSessionInfo_t info{};
    currentSession()->getSessionInfo(&info);
    const bool iPhone = currentSession()->mDeviceType.load() == CARLIFE_DEVICE_IOS;
    CinemoError result = CinemoNoError;
    {
        std::lock_guard<std::mutex> hold(mQueueMutex);
        result = CinemoCreateEventQueue(mEventQueue.put());
    }
    if (result != CinemoNoError) {
        CORE_LOG(plumex::kTraceError, "[CARLIFE] CinemoCreateEventQueue returned %s\n", CinemoErrorToString(result));
        return false;
    }
    {
        // The engine's threads use the wrapper under the module lock.
        const auto modulesHeld = lockModules();
        mCarLife.reset();
        mCarLife = std::make_unique<CCinemoCarLife>(this);
        result = CinemoCreateCarLife(mCarLife->mEngine.put());
    }
    if (result != CinemoNoError) {
        CORE_LOG(plumex::kTraceError, "[CARLIFE] CinemoCreateCarLife returned %s\n", CinemoErrorToString(result));
        return false;
    }
    if (!mCarLife->initCinemoCarLife(iPhone, info.usbPort)) {
        CORE_LOG(plumex::kTraceError, "[CARLIFE] initCinemoCarLife failed");
        return false;
    }
    if (!mCarLife->initCinemoPlayer(mSurfaceId.load(), mWindowWidth.load(), mWindowHeight.load(), mEventQueue.get())) {
        CORE_LOG(plumex::kTraceError, "[CARLIFE] initCinemoPlayer failed");
        return false;
    }
    if (!initModules()) {
        return false;
    }
    CORE_TRACE("Exit");
    return true;
}

bool CCarLifeCore::initModules()
{
    const auto modulesHeld = lockModules();
    const auto queried = [](CinemoError result) {
        if (result != CinemoNoError) {
            CORE_LOG(plumex::kTraceError, "[CARLIFE] QueryInterface returned %s\n", CinemoErrorToString(result));
            return false;
        }
        return true;
    };
    // The objects made before a failed query stay until the tear-down.
    mBluetooth = std::make_unique<CCinemoCarLifeBT>(this);
    if (!queried(mCarLife->mEngine.QueryInterface(mBluetooth->mBluetooth, CINEMO_IID_CARLIFE_BLUETOOTH))) {
        return false;
    }
    mInput = std::make_unique<CCinemoCarLifeInput>();
    if (!queried(mCarLife->mEngine.QueryInterface(mInput->mInput, CINEMO_IID_CARLIFE_INPUT))) {
        return false;
    }
    mNavi = std::make_unique<CCinemoCarLifeNavi>();
    if (!queried(mCarLife->mEngine.QueryInterface(mNavi->mNavigation, CINEMO_IID_CARLIFE_NAVIGATION))) {
        return false;
    }
    mSensor = std::make_unique<CCinemoCarLifeSensor>();
    return queried(mCarLife->mEngine.QueryInterface(mSensor->mSensor, CINEMO_IID_CARLIFE_SENSOR));
}

void CCarLifeCore::shutdownModules()
{
    const auto modulesHeld = lockModules();
    if (mBluetooth) {
        mBluetooth->shutdown();
        mBluetooth.reset();
    }
    if (mInput) {
        mInput->shutdown();
        mInput.reset();
    }
    if (mNavi) {
        mNavi->shutdown();
        mNavi.reset();
    }
    if (mSensor) {
        onSensorStartStop(false);
        mSensor->shutdown();
        mSensor.reset();
    }
    if (mCarLife) {
        mCarLife->shutdown();
        mCarLife.reset();
    }
}

void CCarLifeCore::listenCinemoEvent()
{
    CORE_TRACE("Enter");
    ICinemoEventQueue* queue = mEventQueue.get();
    for (;;) {
        CinemoEvent event{};
        const CinemoError result = queue->Read(&event, kCinemoWaitForever);
        if (result != CinemoNoError) {
            CORE_LOG(plumex::kTraceError, "[CARLIFE] ICinemoEvetQueue::Read() returned %s\n",
                     CinemoErrorToString(result));
            event.code = 0;
        }
        switch (event.code) {
        case CINEMO_EC_PICTURE_POSITION: {
            const auto modulesHeld = lockModules();
            if (mInput) {
                placePicture(event, *mInput);
            }
            continue;
        }
        case CINEMO_EC_VIDEO_STATUS:
            currentSession()->setStatus(MD_STATUS_VIDEO_ACTIVE, event.param != 0);
            continue;
        case CINEMO_EC_WINDOW_CHAR:
            if (event.param != kExitCharacter) {
                continue;
            }
            CORE_LOG(plumex::kTraceInfo, "[CARLIFE] CINEMO_EC_WINDOW_CHAR: x\n");
            break;
        case CINEMO_EC_ERROR:
            if (event.param == CinemoErrorAuthentication) {
                CORE_LOG(plumex::kTraceError, "[CARLIFE] Baidu CarLife Authentication Failed!\n");
            }
            break;
        case CINEMO_EC_END_4110:
        case CINEMO_EC_END_20:
        case CINEMO_EC_END_26:
            break;
        default:
            continue;
        }
        break;
    }
    CORE_TRACE("Exit");
}

void CCarLifeCore::placePicture(const CinemoEvent& event, CCinemoCarLifeInput& input)
{
    // The picture is centred in the window.
    const int32_t pictureWidth = int32_t{event.first[2]} - int32_t{event.first[0]};
    const int32_t pictureHeight = int32_t{event.first[3]} - int32_t{event.first[1]};
    const int32_t windowWidth = int32_t{event.second[2]} - int32_t{event.second[0]};
    const int32_t windowHeight = int32_t{event.second[3]} - int32_t{event.second[1]};
    input.mOffsetX = (windowWidth - pictureWidth) / 2;
    input.mOffsetY = (windowHeight - pictureHeight) / 2;
    input.mPictureWidth = pictureWidth;
    input.mPictureHeight = pictureHeight;
}

void CCarLifeCore::shutdownCinemoCarLife()
{
    CORE_TRACE("Enter");
    m_objTimer.erase(m_tTimerForCarLifeAppInstallationCheck, true);
    terminateAllSession();
    {
        std::lock_guard<std::mutex> hold(mQueueMutex);
        mEventQueue.reset();
    }
    shutdownModules();
    mSurfaceId = kNoSurface;
    mLastMediaSource[0] = '\0';
    mLastCoverArtSize = 0;
    CORE_TRACE("Exit");
}

void CCarLifeCore::waitForDisconnect()
{
    stSessionInfo_t info{};
    currentSession()->getSessionInfo(&info);
    int countTimer = 0;
    for (;;) {
        if (mStopRequested.load()) {
            break;
        }
        if (info.connectionType == CARLIFE_CONN_WIRELESS) {
            CORE_LOG(plumex::kTraceInfo, "[CARLIFE] Do not wait WIRELESS case");
            break;
        }
        if (waitForConnection(selkra::clock().waitMs(kDisconnectCheckMs)) || ++countTimer >= kDisconnectChecks) {
            break;
        }
    }
    CORE_LOG(plumex::kTraceInfo, "[CARLIFE] connection state: %d, countTimer = %d", getConnState(), countTimer);
}

void CCarLifeCore::notifyDisconnected()
{
    mStopRequested = false;
    CORE_LOG(plumex::kTraceInfo, "[CARLIFE] connection state: %d", getConnState());
    {
        // Tearing down from here on: a request that answers the end below is kept and started
        // once the session is reset, not taken for the ended session's own.
        std::lock_guard<std::mutex> requestHold(mRequestMutex);
        if (currentSession()->mConnState == 2) {
            currentSession()->mConnState = 1;
        }
    }
    CarLifeJORNFromQLM::getInstance()->notifyDisconnected();
    // The daemon may answer the end with a new request at once: it waits until the session is
    // idle and reset, or starts right after, never in between (where the reset would undo it).
    std::lock_guard<std::mutex> requestHold(mRequestMutex);
    currentSession()->mConnState = 0;
    currentSession()->resetCarLifeState();
    startPendingRequest();
}

void CCarLifeCore::onBeginCarLifeSession()
{
    CORE_TRACE("Enter");
    // The engine's callbacks come one after the other; a second begin of the session that is
    // running would report it to the daemon again, which takes it for a new connection.
    if (mSessionReady.load()) {
        CORE_LOG(plumex::kTraceInfo, "[CARLIFE] session already begun");
        CORE_TRACE("Exit");
        return;
    }
    if (mBraxBtPhone.load() == nullptr) {
        mBraxBtPhone = CarLifeBRAXBtPhone::getInstance();
    }
    // The client is kept for the process, the call it knew is not: that call was of the phone
    // of an earlier session, which has ended, and this session's first tone looks its own up.
    mBraxBtPhone.load()->forgetActiveCall();
    if (mHasResolution.load()) {
        CarLifeJORNFromVYN::getInstance()->updateAvailableResolution(&mResolution);
    }
    notifyConnectionResult();
    mSessionReady = true;
    {
        const auto modulesHeld = lockModules();
        if (mNavi) {
            mNavi->subscribeTBT();
        }
    }
    CarLifeBRAXAudio::getInstance()->initReqSencConnToAudioMgnt();
    const int pending = mPendingNaviState.exchange(-1);
    if (pending >= 0) {
        onNavStatus(pending != 0 ? 1 : 0);
    }
    CORE_TRACE("Exit");
}

void CCarLifeCore::notifyConnectionResult()
{
    stSessionInfo_t info{};
    currentSession()->getSessionInfo(&info);
    // The request names the phone's system only for a wired phone; a wireless phone tells it
    // in its device information, which corrects the session's device type. That word alone
    // says what the phone is.
    const bool iPhone = getDeviceType() == CARLIFE_DEVICE_IOS;
    qlm::ePONTILO_Technology_Type code;
    if (info.connectionType == CARLIFE_CONN_WIRELESS) {
        code = iPhone ? qlm::ePONTILO_TECH_CARLIFE_IOS_WIRELESS : qlm::ePONTILO_TECH_CARLIFE_ANDROID_WIRELESS;
    } else {
        code = iPhone ? qlm::ePONTILO_TECH_CARLIFE_IOS_WIRED : qlm::ePONTILO_TECH_CARLIFE_ANDROID_WIRED;
    }
    CarLifeJORNFromQLM::getInstance()->notifyConnected(true, code);
    std::string address;
    {
        const auto modulesHeld = lockModules();
        address = mBluetooth ? mBluetooth->getBtAddress() : "";
    }
    // A phone that has not told its address yet is reported with the placeholder.
    CarLifeJORNFromQLM::getInstance()->requestBtConnect(address.empty() ? CarLifeJORNFromQLM::kNoBtAddress
                                                                        : address.c_str());
}

void CCarLifeCore::onEndCarLifeSession()
{
    AutoLock hold(mSessionLock);
    CORE_TRACE("Enter");
    bool posted = false;
    {
        std::lock_guard<std::mutex> queueHold(mQueueMutex);
        if (mEventQueue && getConnState() == 2) {
            CORE_LOG(plumex::kTraceInfo, "[CARLIFE] send exit");
            // The state changes before the exit is posted: once posted, the loop may tear down
            // and return the state to 0 at any moment, which a later 1 would undo for good.
            currentSession()->mConnState = 1;
            CinemoEvent exit{};
            exit.code = CINEMO_EC_WINDOW_CHAR;
            exit.param = kExitCharacter;
            mEventQueue->Post(exit);
            posted = true;
        }
    }
    if (posted) {
        onStopVRSession();
        onStopMic();
        CarLifeBRAXAudio::getInstance()->deinitReqSencConnToAudioMgnt();
        CORE_LOG(plumex::kTraceInfo, "[CARLIFE] connection state: %d", getConnState());
    } else {
        CORE_LOG(plumex::kTraceInfo, "[CARLIFE] Event Queue is NULL");
    }
    mSessionReady = false;
    mVideoInitialised = false;
    mSpeechActive = false;
    CORE_TRACE("Exit");
}

void CCarLifeCore::OnDeviceInfo(const char* os, const char* btAddress)
{
    CORE_LOG(plumex::kTraceInfo, "[CARLIFE] phone os: %s, bt address: %s", os == nullptr ? "<NULL>" : os,
             btAddress == nullptr ? "<NULL>" : btAddress);
    currentSession()->mDeviceType = os != nullptr && strncmp(os, "iOS", 3) == 0 ? CARLIFE_DEVICE_IOS : CARLIFE_DEVICE_ANDROID;
    CORE_LOG(plumex::kTraceInfo, "[CARLIFE] device type = %d", currentSession()->mDeviceType.load());
    const auto modulesHeld = lockModules();
    if (mBluetooth) {
        mBluetooth->setBtAddress(btAddress);
    }
}

void CCarLifeCore::sendModuleStatus(CINEMO_CARLIFE_MODULE_ID id, int status)
{
    const auto modulesHeld = lockModules();
    if (mCarLife) {
        mCarLife->sendModuleStatus(id, status);
    }
}

void CCarLifeCore::setVideoEncoderStatus(bool start)
{
    const auto modulesHeld = lockModules();
    if (mCarLife) {
        mCarLife->SetVideoEncoderStatus(start);
    }
}

void CCarLifeCore::sendGoToForeground()
{
    const auto modulesHeld = lockModules();
    if (mCarLife) {
        mCarLife->onSendGoToForeground();
    }
}

void CCarLifeCore::sendLaunchCommand(CINEMO_CARLIFE_LAUNCH_MODE mode)
{
    const auto modulesHeld = lockModules();
    if (mCarLife) {
        mCarLife->sendLaunchCommand(mode);
    }
}

void CCarLifeCore::sendKey(int key)
{
    const auto modulesHeld = lockModules();
    if (mInput) {
        mInput->onKeyEvent(key);
    }
}

void CCarLifeCore::SetLogCallback(void*, const CinemoLogItem& item)
{
    char buffer[1024] = {};
    CinemoLogFormat(buffer, sizeof(buffer), item);
    CORE_LOG(systemLevelOf(item.level), "[CARLIFE] %s", buffer);
}

int CCarLifeCore::CinemoLogFormat(char* buffer, int size, const CinemoLogItem& item)
{
    const int64_t seconds = item.seconds;
    const char* name = item.instance != nullptr ? item.instance : (item.module != nullptr ? item.module : "");
    // The level's magnitude in 64 bits: the engine may hand any 32-bit level, the lowest too.
    return snprintf(buffer, static_cast<std::size_t>(size), "[CinemoLog] %c%lld %02d:%02d:%02d.%03d Z%d T%04u %s %s:%d  %s\n",
                    item.level >= 0 ? 'L' : 'V', std::llabs(static_cast<long long>(item.level)),
                    static_cast<int>((seconds / 3600) % 24),
                    static_cast<int>((seconds / 60) % 60), static_cast<int>(seconds % 60),
                    static_cast<int>(item.nanoseconds / 1000000U), item.zone, item.thread, name,
                    item.file != nullptr ? item.file : "", item.line, item.text != nullptr ? item.text : "");
}

void CCarLifeCore::timeOutCallback(int)
{
    CORE_LOG(plumex::kTraceWarning, "[CARLIFE] CarLife App has not been installed on mobile device yet!");
}

#undef CORE_TRACE
#undef CORE_LOG
