// The framework's public face: starting and stopping the CarPlay receiver.

#include "libpavane/Sources/Core/CarPlayReceiver.h"

#include "libpavane/Sources/Core/CarPlayClientInfo.h"
#include "libpavane/Sources/Core/CarPlayCommandImp.h"
#include "libpavane/Sources/Core/CarPlayContextManager.h"
#include "libpavane/Sources/Core/CarPlayControlClientImp.h"
#include "libpavane/Sources/Core/CarPlayPlatformControlImp.h"
#include "libpavane/Sources/Core/CarPlayServerCallbacks.h"
#include "libpavane/Sources/Core/OSStatusError.h"
#include "libpavane/Sources/Core/SessionTransport.h"
#include "platform/airplay/Clock.h"
#include "platform/airplay/Utilities.h"

#include <cstdlib>
#include <string>

std::shared_ptr<CarPlayReceiver> CarPlayReceiver::sInstance;
std::once_flag CarPlayReceiver::sOnceFlag;

namespace {

constexpr int kDisconnectAttempts = 5;
constexpr uint64_t kStopStepNs = airplay::kTicksPerSecond;
constexpr uint64_t kDefaultSessionEndWaitMs = 10000;

// How long stop() waits for the session to end once the phone was asked to disconnect.
uint64_t sessionEndWaitMs()
{
    const char* text = std::getenv("PAVANE_STOP_SESSION_WAIT_MS");
    if (text == nullptr || *text == '\0') {
        return kDefaultSessionEndWaitMs;
    }
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    return (end != nullptr && *end == '\0') ? value : kDefaultSessionEndWaitMs;
}

// The host's form of one resource of the raw initial modes: the borrow entry when the
// initial transfer is a borrow.
CarPlayResourceChanges initialResource(const AirPlayResourceChange& initial, const AirPlayResourceChange& borrow)
{
    CarPlayResourceChanges changes;
    const bool borrowed = initial.type == kCarPlayTransferType_Borrow;
    const AirPlayResourceChange& source = borrowed ? borrow : initial;
    changes.setType(static_cast<CarPlayTransferType>(source.type));
    changes.setPriority(static_cast<CarPlayTransferPriority>(source.priority));
    changes.setTakeConstraint(static_cast<CarPlayConstraint>(source.takeConstraint));
    changes.setBorrowOrUnborrowConstraint(static_cast<CarPlayConstraint>(source.borrowOrUnborrowConstraint));
    changes.setBorrowOrUnborrowBorrowID(borrowed && source.borrowID != nullptr ? source.borrowID : "");
    return changes;
}

void logResource(const char* format, const CarPlayResourceChanges& changes)
{
    CPLOG(kLogLevelModes, format, static_cast<int>(changes.getType()), static_cast<int>(changes.getPriority()),
          static_cast<int>(changes.getTakeConstraint()), static_cast<int>(changes.getBorrowOrUnborrowConstraint()),
          changes.getBorrowOrUnborrowBorrowID().c_str());
}

} // namespace

std::shared_ptr<CarPlayReceiver> CarPlayReceiver::getInstance()
{
    std::call_once(sOnceFlag, [] { sInstance.reset(new CarPlayReceiver()); });
    return sInstance;
}

CarPlayReceiver::CarPlayReceiver()
{
    CarPlayContextManager::getInstance();
    mCommand = std::make_shared<CarPlayCommandImp>();
    mPlatformControl = std::make_shared<CarPlayPlatformControlImp>();
    mClientInfo = std::make_shared<CarPlayClientInfoImp>();
}

CarPlayReceiver::~CarPlayReceiver()
{
    // A host that did not stop the receiver: the thread cannot outlive the object.
    if (mCarPlayThread.joinable()) {
        stop();
    }
}

void CarPlayReceiver::setCarPlayHUProperty(const CarPlayHUProperty& property)
{
    CarPlayContextManager::getInstance()->setHUProperty(std::make_shared<CarPlayHUProperty>(property));
}

std::shared_ptr<CarPlayHUProperty> CarPlayReceiver::getCarPlayHUProperty() const
{
    return CarPlayContextManager::getInstance()->getHUProperty();
}

void CarPlayReceiver::setSessionListener(std::shared_ptr<ICarPlaySessionListener> listener)
{
    CarPlayContextManager::getInstance()->setSessionListener(std::move(listener));
}

void CarPlayReceiver::setCommandListener(std::shared_ptr<ICarPlayCommandListener> listener)
{
    CarPlayContextManager::getInstance()->setCommandListener(std::move(listener));
}

void CarPlayReceiver::setAudioStreamListener(std::shared_ptr<ICarPlayAudioStreamListener> listener)
{
    CarPlayContextManager::getInstance()->setAudioStreamListener(std::move(listener));
}

void CarPlayReceiver::setScreenStreamListener(std::shared_ptr<ICarPlayScreenStreamListener> listener)
{
    CarPlayContextManager::getInstance()->setScreenStreamListener(std::move(listener));
}

std::shared_ptr<ICarPlaySessionListener> CarPlayReceiver::getSessionListener() const
{
    return CarPlayContextManager::getInstance()->getSessionListener();
}

std::shared_ptr<ICarPlayCommandListener> CarPlayReceiver::getCommandListener() const
{
    return CarPlayContextManager::getInstance()->getCommandListener();
}

std::shared_ptr<ICarPlayAudioStreamListener> CarPlayReceiver::getAudioStreamListener() const
{
    return CarPlayContextManager::getInstance()->getAudioStreamListener();
}

std::shared_ptr<ICarPlayScreenStreamListener> CarPlayReceiver::getScreenStreamListener() const
{
    return CarPlayContextManager::getInstance()->getScreenStreamListener();
}

int CarPlayReceiver::start()
{
    OSStatus status = kUnknownErr;
    try {
        CPLOG(kLogLevelInfo, "%s\n", "start");
        std::shared_ptr<CarPlayHUProperty> property = CarPlayContextManager::getInstance()->getHUProperty();
        if (!property || !property->isConfigured()) {
            PAVANE_RAISE(kNotPreparedErr, "isConfigured() == false");
        }
        if (mCarPlayThread.joinable()) {
            PAVANE_RAISE(kStateErr, "mCarPlayThread already started");
        }
        try {
            mThreadRunning.store(true);
            mCarPlayThread = std::thread(&CarPlayReceiver::MyThread, this);
        } catch (const std::system_error&) {
            mThreadRunning.store(false);
            PAVANE_RAISE(kNoMemoryErr, "mCarPlayThread start failed");
        }
        status = kNoErr;
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_CarPlayReceiver, __FILE__, "start", status);
        CPLOG(kLogLevelError, "### %s failed(%#m)\n", "start", status);
    }
    return CONVERT_ERROR(status);
}

void CarPlayReceiver::MyThread()
{
    if (SetThreadName("CarPlayReceiverThread") != kNoErr) {
        CPLOG(kLogLevelWarning, "%s: SetThreadName failed\n", "MyThread");
    }
    CPLOG(kLogLevelInfo, "%s started\n", "MyThread");
    std::shared_ptr<CarPlayContextManager> manager = CarPlayContextManager::getInstance();
    AirPlayReceiverServerRef server = nullptr;
    CarPlayControlClientRef client = nullptr;
    OSStatus status = kUnknownErr;
    try {
        status = AirPlayReceiverServerCreate(&server);
        if (status != kNoErr) {
            PAVANE_RAISE(status, "AirPlayReceiverServerCreate failed");
        }
        AirPlayReceiverServerDelegate delegate{};
        delegate.context = this;
        delegate.control_f = CarPlayServerCallbacks::handleControl;
        delegate.copyProperty_f = CarPlayServerCallbacks::handleCopyProperty;
        delegate.setProperty_f = CarPlayServerCallbacks::handleSetProperty;
        delegate.sessionCreated_f = CarPlayServerCallbacks::handleSessionCreated;
        delegate.sessionFailed_f = CarPlayServerCallbacks::handleSessionFailed;
        AirPlayReceiverServerSetDelegate(server, &delegate);

        status = CarPlayControlClientCreateWithServer(&client, server, CarPlayServerCallbacks::handleControlClientEvent,
                                                      this);
        if (status != kNoErr) {
            PAVANE_RAISE(status, "CarPlayControlClientCreateWithServer failed");
        }
        manager->setAirPlayServer(server);
        manager->setCarPlayControlClient(client);

        AirPlayReceiverServerControl(server, 1, CFSTR("startServer"), nullptr, nullptr, nullptr);
        CarPlayControlClientStart(client);
        // stop() ends exactly the loop this thread runs.
        mRunLoop.store(CFRunLoopGetCurrent());
        CFRunLoopRun();
        CarPlayControlClientStop(client);
        AirPlayReceiverServerControl(server, 1, CFSTR("stopServer"), nullptr, nullptr, nullptr);
        CPLOG(kLogLevelInfo, "%s finished\n", "MyThread");
        status = kNoErr;
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_CarPlayReceiver, __FILE__, "MyThread", status);
    }
    manager->setAirPlayServer(nullptr);
    manager->setCarPlayControlClient(nullptr);
    CFReleaseNullSafe(client);
    CFReleaseNullSafe(server);
    mThreadRunning.store(false);
}

int CarPlayReceiver::stop()
{
    OSStatus status = kUnknownErr;
    std::shared_ptr<CarPlayContextManager> manager = CarPlayContextManager::getInstance();
    try {
        std::shared_ptr<CarPlayControlClientImp> controller = manager->getInSessionController();
        CPLOG(kLogLevelInfo, "%s\n", "stop");
        if (!mCarPlayThread.joinable()) {
            PAVANE_RAISE(kStateErr, "mCarPlayThread is not joinable");
        }
        if (controller && manager->getAirPlaySessionNoRetain() != nullptr) {
            for (int attempt = 0; attempt < kDisconnectAttempts; ++attempt) {
                if (controller->disconnect() == 0) {
                    break;
                }
                SleepForUpTicks(kStopStepNs);
            }
            // The session ends by itself once the phone has left; a phone that never lets it go
            // must not keep the host from stopping, so the wait is bounded.
            const uint64_t limitMs = sessionEndWaitMs();
            uint64_t waitedMs = 0;
            while (manager->getAirPlaySessionNoRetain() != nullptr) {
                if (waitedMs >= limitMs) {
                    CPLOG(kLogLevelWarning, "### %s : session is not finalized after %llu msec; stopping anyway\n",
                          "stop", static_cast<unsigned long long>(waitedMs));
                    break;
                }
                CPLOG(kLogLevelInfo, "%s : %s\n", "stop", "wait until session is finalized...");
                SleepForUpTicks(kStopStepNs);
                waitedMs += kStopStepNs / airplay::kTicksPerMillisecond;
            }
        }
        // A thread that failed before its run loop has ended already; a stop sent then would
        // be kept by the loop and end the next start's run at once.
        CFRunLoopRef loop = mRunLoop.exchange(nullptr);
        if (mThreadRunning.load()) {
            CFRunLoopStop(loop != nullptr ? loop : CFRunLoopGetMain());
        }
        mCarPlayThread.join();
        status = kNoErr;
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_CarPlayReceiver, __FILE__, "stop", status);
        CPLOG(kLogLevelError, "### %s failed(%#m)\n", "stop", status);
    }
    return CONVERT_ERROR(status);
}

std::shared_ptr<ICarPlayControlClient> CarPlayReceiver::getControlClient(const std::string& btId)
{
    OSStatus status = kUnknownErr;
    try {
        if (btId.empty()) {
            PAVANE_RAISE(kUnknownErr, "inBtID is empty");
        }
        CPLOG(kLogLevelInfo, "%s: Bluetooth ID [%s]\n", "getControlClient",
              LogFactory::getSecuredString(btId).c_str());
        std::shared_ptr<CarPlayControlClientImp> found = CarPlayContextManager::getInstance()->findController(btId);
        if (found) {
            CPLOG(kLogLevelInfo, "%s : Found Controller [%p]\n", "getControlClient",
                  static_cast<void*>(found->getController()));
        } else {
            CPLOG(kLogLevelWarning, "%s : Couldn't find controller has [%s] Bluetooh ID.\n", "getControlClient",
                  LogFactory::getSecuredString(btId).c_str());
        }
        return found;
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_CarPlayReceiver, __FILE__, "getControlClient", status);
    }
    return nullptr;
}

std::shared_ptr<ICarPlayControlClient> CarPlayReceiver::getControlClientInSession()
{
    std::shared_ptr<CarPlayControlClientImp> controller = CarPlayContextManager::getInstance()->getInSessionController();
    if (!controller) {
        CPLOG(kLogLevelWarning, "%s: AirPlay session is not created\n", "getControlClientInSession");
    }
    return controller;
}

int CarPlayReceiver::isControlClientWireless(ICarPlayControlClient& client)
{
    CPLOG(kLogLevelVerbose, "%s called\n", "isControlClientWireless");
    std::shared_ptr<CarPlayContextManager> manager = CarPlayContextManager::getInstance();
    AirPlayReceiverSessionRef session = manager->getAirPlaySession();
    if (session != nullptr) {
        int32_t type = 0;
        const OSStatus status = copySessionTransportType(session, &type);
        manager->releaseAirPlaySessionNullSafe(session);
        if (status != kNoErr) {
            return -1;
        }
        CPLOG(kLogLevelInfo, "%s: Session transport type is %s!###\n", "isControlClientWireless",
              transportTypeName(type));
        return isWirelessTransport(type) ? 1 : 0;
    }
    auto* own = dynamic_cast<CarPlayControlClientImp*>(&client);
    if (own == nullptr) {
        CPLOG(kLogLevelWarning, "%s: invalid control client\n", "isControlClientWireless");
        return -1;
    }
    CPLOG(kLogLevelInfo, "%s: find connection type using Controller [%p]\n", "isControlClientWireless",
          static_cast<void*>(own->getController()));
    return CarPlayServerCallbacks::isControlClientWireless(own->getController());
}

CarPlayModeState CarPlayReceiver::getCurrentModes()
{
    const AirPlayModeState state = CarPlayContextManager::getInstance()->getModeState();
    CPLOG(kLogLevelInfo, "%s: screen(%s/%s), mainAudio(%s/%s), speech(%s/%s), phoneCall(%s), turnByTurn(%s).\n",
          "getCurrentModes", entityName(state.screen), entityName(state.permScreen),
          entityName(state.mainAudio), entityName(state.permMainAudio),
          entityName(state.speech), speechModeName(state.speechMode),
          entityName(state.phoneCall), entityName(state.turnByTurn));
    return CarPlayModeState::fromAirPlay(state);
}

int CarPlayReceiver::getInitialModes(CarPlayModeChanges& out)
{
    std::shared_ptr<CarPlayContextManager> manager = CarPlayContextManager::getInstance();
    const AirPlayModeChanges initial = manager->getInitialModesRaw();
    const AirPlayModeChanges borrow = manager->getBorrowModesRaw();
    out.setScreen(initialResource(initial.screen, borrow.screen));
    out.setMainAudio(initialResource(initial.mainAudio, borrow.mainAudio));
    out.setSpeech(static_cast<CarPlaySpeechMode>(initial.speech));
    out.setPhoneCall(static_cast<CarPlayTriState>(initial.phoneCall));
    out.setTurnByTurn(static_cast<CarPlayTriState>(initial.turnByTurn));
    logResource("current screen initial mode: type=%d, pr=%d, take-const=%d, borrow-const=%d(%s)\n", out.getScreen());
    logResource("current main-audio initial mode: type=%d, pr=%d, take-const=%d, borrow-const=%d(%s)\n",
                out.getMainAudio());
    CPLOG(kLogLevelModes, "current app-state initial mode: speech=%d, phonecall=%d, tbt=%d\n",
          static_cast<int>(out.getSpeech()), static_cast<int>(out.getPhoneCall()),
          static_cast<int>(out.getTurnByTurn()));
    return 0;
}

int CarPlayReceiver::setInitialModes(const CarPlayModeChanges& changes)
{
    OSStatus status = kUnknownErr;
    try {
        logResource("set initial mode (screen): type=%d, pr=%d, take-const=%d, borrow-const=%d(%s)\n",
                    changes.getScreen());
        logResource("set initial mode (main-audio): type=%d, pr=%d, take-const=%d, borrow-const=%d(%s)\n",
                    changes.getMainAudio());
        CPLOG(kLogLevelModes, "set initial mode (app-state): speech=%d, phonecall=%d, tbt=%d\n",
              static_cast<int>(changes.getSpeech()), static_cast<int>(changes.getPhoneCall()),
              static_cast<int>(changes.getTurnByTurn()));
        std::shared_ptr<CarPlayContextManager> manager = CarPlayContextManager::getInstance();
        manager->resetModeState();
        status = manager->updateScreenInitialModes(changes.getScreen());
        if (status != kNoErr) {
            PAVANE_RAISE(status, "updateScreenInitialModes failed");
        }
        status = manager->updateMainAudioInitialModes(changes.getMainAudio());
        if (status != kNoErr) {
            PAVANE_RAISE(status, "updateMainAudioInitialModes failed");
        }
        status = manager->updateAppStateInitialModes(changes);
        if (status != kNoErr) {
            PAVANE_RAISE(status, "updateAppStateInitialModes failed");
        }
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_CarPlayReceiver, __FILE__, "setInitialModes", status);
    }
    return CONVERT_ERROR(status);
}
