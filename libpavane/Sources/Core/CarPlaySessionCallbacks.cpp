// The session delegate registered on every new AirPlay session.

#include "libpavane/Sources/Core/CarPlaySessionCallbacks.h"

#include "libpavane/Sources/Core/CFHolder.h"
#include "libpavane/Sources/Core/CFText.h"
#include "libpavane/Sources/Core/CarPlayClientInfo.h"
#include "libpavane/Sources/Core/CarPlayContextManager.h"
#include "libpavane/Sources/Core/EngineVersion.h"
#include "libpavane/Sources/Core/IAP2overCarPlayManager.h"
#include "libpavane/Sources/Core/OSStatusError.h"
#include "libpavane/Sources/Core/SessionTransport.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

namespace {

// A text value of a dictionary, at most `limit` characters; "" when missing.
std::string dictionaryText(CFDictionaryRef dictionary, const char* key, size_t limit)
{
    if (dictionary == nullptr) {
        return std::string();
    }
    std::string text = textOf(CFDictionaryGetValue(dictionary, CFSTR(key)));
    return text.substr(0, limit);
}

// An integer value of a dictionary; the lookup status.
OSStatus dictionaryInt64(CFDictionaryRef dictionary, const char* key, int64_t* value)
{
    CFTypeRef found = dictionary == nullptr ? nullptr : CFDictionaryGetValue(dictionary, CFSTR(key));
    if (found == nullptr) {
        return kNotFoundErr;
    }
    if (CFGetTypeID(found) != CFNumberGetTypeID() ||
        !CFNumberGetValue(static_cast<CFNumberRef>(found), kCFNumberSInt64Type, value)) {
        return kUnsupportedDataErr;
    }
    return kNoErr;
}

int32_t dictionaryInt32(CFDictionaryRef dictionary, const char* key)
{
    int64_t value = 0;
    dictionaryInt64(dictionary, key, &value);
    return static_cast<int32_t>(value);
}

void logModeState(const char* function, int level, const AirPlayModeState& state)
{
    CPLOG(level, "%s: screen(%s), permScreen(%s), mainAudio(%s), permMainAudio(%s), speech(%s/%s), phoneCall(%s), "
                 "turnByTurn(%s)\n",
          function, entityName(state.screen), entityName(state.permScreen), entityName(state.mainAudio),
          entityName(state.permMainAudio), entityName(state.speech), speechModeName(state.speechMode),
          entityName(state.phoneCall), entityName(state.turnByTurn));
}

// The initial transfer of one resource for the phone's "modes" question.
AirPlayResourceChange initialTransfer(int32_t entity, const AirPlayResourceChange& initial,
                                      const AirPlayResourceChange& borrow, uint32_t* borrowCount,
                                      const char* defaultFormat)
{
    if (entity == kCarPlayEntity_Accessory) {
        if (initial.type == kCarPlayTransferType_Borrow) {
            *borrowCount = 1;
            return borrow;
        }
        *borrowCount = 0;
        return initial;
    }
    CPLOG(kLogLevelModes, defaultFormat, "handleSessionCopyProperty", static_cast<int>(entity));
    return AirPlayResourceChange{kCarPlayTransferType_Take, kCarPlayTransferPriority_NiceToHave,
                                 kCarPlayConstraint_Anytime, kCarPlayConstraint_Anytime, nullptr};
}

void logInitialTransfer(const char* format, const AirPlayResourceChange& change)
{
    CPLOG(kLogLevelInfo, format, transferTypeName(change.type), transferPriorityName(change.priority),
          constraintName(change.takeConstraint), constraintName(change.borrowOrUnborrowConstraint));
}

} // namespace

void CarPlaySessionCallbacks::registerDelegate(AirPlayReceiverSessionRef session, void* context)
{
    AirPlayReceiverSessionDelegate delegate{};
    delegate.context = context;
    delegate.initialize_f = handleSessionInitialize;
    delegate.finalize_f = handleSessionFinalized;
    delegate.started_f = handleSessionStarted;
    delegate.control_f = handleSessionControl;
    delegate.copyProperty_f = handleSessionCopyProperty;
    delegate.modesChanged_f = handleModesChanged;
    delegate.requestUI_f = handleRequestUI;
    delegate.duckAudio_f = handleDuckAudio;
    delegate.unduckAudio_f = handleUnduckAudio;
    delegate.hapticFeedback_f = handlePerformHapticFeedback;
    AirPlayReceiverSessionSetDelegate(session, &delegate);
}

OSStatus CarPlaySessionCallbacks::handleSessionInitialize(AirPlayReceiverSessionRef session, void*)
{
    CPLOG(kLogLevelInfo, "%s: called\n", "handleSessionInitialize");
    auto listener = CarPlayContextManager::getInstance()->getSessionListener();
    if (listener && listener->onSessionInitialize(session) != 0) {
        CPLOG(kLogLevelWarning, "%s: onSessionInitialize failed\n", "handleSessionInitialize");
        return kUnknownErr;
    }
    return kNoErr;
}

void CarPlaySessionCallbacks::handleSessionStarted(AirPlayReceiverSessionRef session, void* context)
{
    CPLOG(kLogLevelInfo, "### CarPlay Handle Session Started called!###\n");
    std::shared_ptr<CarPlayContextManager> manager = CarPlayContextManager::getInstance();
    int32_t transport = 0;
    OSStatus status = copySessionTransportType(session, &transport);
    if (status == kNoErr) {
        CPLOG(kLogLevelInfo, "### %s: Session transport type is %s!###\n", "handleSessionStarted",
              transportTypeName(transport));
        manager->setWirelessSession(isWirelessTransport(transport));
        if (isWirelessTransport(transport)) {
            status = IAP2overCarPlayManager::handleIAP2Connected();
        }
    }
    manager->getScreenControl()->handleSessionStarted(context);
    manager->getAudioControl()->handleSessionStarted(context);
    CPLOG(kLogLevelInfo, "CarPlay engine version %s\n", kCarPlayEngineVersion);
    CarPlayClientInfo().logFacts();
    auto listener = manager->getSessionListener();
    if (listener && listener->onSessionStarted(session) != 0) {
        CPLOG(kLogLevelWarning, "%s: onSessionStarted failed\n", "handleSessionStarted");
    }
    if (status != kNoErr) {
        CPLOG(kLogLevelError, "### [Fail] CarPlay Handle Session Started!###\n");
    }
}

void CarPlaySessionCallbacks::handleSessionFinalized(AirPlayReceiverSessionRef session, void* context)
{
    CPLOG(kLogLevelInfo, "### %s called\n", "handleSessionFinalized");
    std::shared_ptr<CarPlayContextManager> manager = CarPlayContextManager::getInstance();
    // The head unit's application states carry over to the next session.
    const AirPlayModeState current = manager->getModeState();
    AirPlayModeChanges initial = manager->getInitialModesRaw();
    initial.speech = current.speech == kCarPlayEntity_Accessory ? current.speechMode : kCarPlaySpeechMode_None;
    initial.phoneCall = current.phoneCall == kCarPlayEntity_Accessory ? kCarPlayTriState_True : kCarPlayTriState_False;
    initial.turnByTurn =
        current.turnByTurn == kCarPlayEntity_Accessory ? kCarPlayTriState_True : kCarPlayTriState_False;
    manager->setInitialModesRaw(initial);

    manager->cancelScreenSetupTimer();
    manager->releaseInSessionController();
    manager->setAirPlaySession(nullptr);
    manager->setClientModel(std::string());

    int32_t transport = 0;
    if (copySessionTransportType(session, &transport) == kNoErr) {
        CPLOG(kLogLevelInfo, "### %s: Session transport type is %s!###\n", "handleSessionFinalized",
              transportTypeName(transport));
        if (isWirelessTransport(transport)) {
            IAP2overCarPlayManager::handleIAP2Disconnected();
        }
    }
    manager->getScreenControl()->handleSessionFinalized(context);
    manager->getAudioControl()->handleSessionFinalized(context);
    CPLOG(kLogLevelInfo, "CarPlay engine version %s\n", kCarPlayEngineVersion);
    CPLOG(kLogLevelWarning, "%s: AirPlay session ended\n", "handleSessionFinalized");
    if (auto listener = manager->getSessionListener()) {
        const int result = listener->onSessionFinalized(session);
        CPLOG(kLogLevelInfo, "%s: onSessionFinalized returned (result=%d)\n", "handleSessionFinalized", result);
    }
}

CFTypeRef CarPlaySessionCallbacks::handleSessionCopyProperty(AirPlayReceiverSessionRef, CFStringRef property,
                                                             CFTypeRef, OSStatus* outErr, void*)
{
    OSStatus status = kUnknownErr;
    CFHolder<CFTypeRef> value;
    try {
        const std::string key = textOf(property);
        CPLOG(kLogLevelInfo, "%s: inProperty = %s\n", "handleSessionCopyProperty", key.c_str());
        if (key != "modes") {
            PAVANE_RAISE(kUnsupportedErr, "Unknown inProperty");
        }
        std::shared_ptr<CarPlayContextManager> manager = CarPlayContextManager::getInstance();
        const AirPlayModeState state = manager->getModeState();
        const AirPlayModeChanges initial = manager->getInitialModesRaw();
        const AirPlayModeChanges borrow = manager->getBorrowModesRaw();
        AirPlayModeChanges modes{};
        uint32_t screenCount = manager->getScreenBorrowCount();
        modes.screen = initialTransfer(state.screen, initial.screen, borrow.screen, &screenCount,
                                       "%s: modes.screen is set default (modeState.screen = %d)\n");
        manager->setScreenBorrowCount(screenCount);
        uint32_t audioCount = manager->getMainAudioBorrowCount();
        modes.mainAudio = initialTransfer(state.mainAudio, initial.mainAudio, borrow.mainAudio, &audioCount,
                                          "%s: modes.mainAudio is set default (modeState.mainAudio = %d)\n");
        manager->setMainAudioBorrowCount(audioCount);
        modes.speech = initial.speech;
        modes.phoneCall = initial.phoneCall;
        modes.turnByTurn = initial.turnByTurn;
        logInitialTransfer("Initial Screen Mode : %s/%s/%s/%s.\n", modes.screen);
        logInitialTransfer("Initial MainAudio Mode : %s/%s/%s/%s.\n", modes.mainAudio);
        CPLOG(kLogLevelInfo, "Initial App State : speech(%s), phoneCall(%s), turnByTurn(%s).\n",
              speechModeName(modes.speech), triStateName(modes.phoneCall), triStateName(modes.turnByTurn));
        OSStatus built = kNoErr;
        value.reset(AirPlayCreateModesDictionary(&modes, nullptr, &built));
        if (built != kNoErr) {
            PAVANE_RAISE(built, "AirPlayCreateModesDictionary failed");
        }
        status = kNoErr;
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_CarPlayReceiver, __FILE__, "handleSessionCopyProperty", status);
        value.reset();
    }
    if (outErr != nullptr) {
        *outErr = status;
    }
    return value.release();
}

OSStatus CarPlaySessionCallbacks::handleSessionControl(AirPlayReceiverSessionRef session, CFStringRef command,
                                                       CFTypeRef, CFDictionaryRef params, CFDictionaryRef*,
                                                       void* context)
{
    const std::string name = textOf(command);
    if (name == "disableBluetooth") {
        CPLOG(kLogLevelInfo, "Disable Bluetooth session control request\n");
        return handleDisableBluetooth(session, params, context);
    }
    if (name == "hidSetInputMode") {
        CPLOG(kLogLevelInfo, "HID Set Input Mode session control request\n");
        return handleHidSetInputMode(session, params, context);
    }
    if (name == "iAPSendMessage") {
        CPLOG(kLogLevelTrace, "iAP SendMessage session control request\n");
        return IAP2overCarPlayManager::handleIAP2Receive(params);
    }
    CPLOG(kLogLevelError, "%s : Unsupported session control request command = %s\n", "handleSessionControl",
          name.c_str());
    return kUnsupportedErr;
}

OSStatus CarPlaySessionCallbacks::handleDisableBluetooth(AirPlayReceiverSessionRef session, CFDictionaryRef params,
                                                         void*)
{
    OSStatus status = kUnknownErr;
    try {
        std::string deviceID = dictionaryText(params, "deviceID", 63);
        if (deviceID.empty()) {
            PAVANE_RAISE(kNotFoundErr, "deviceID is null");
        }
        std::transform(deviceID.begin(), deviceID.end(), deviceID.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        CPLOG(kLogLevelInfo, "### disableBluetooth called! device ID (%s)\n",
              LogFactory::getSecuredString(deviceID).c_str());
        int32_t transport = 0;
        if (copySessionTransportType(session, &transport) == kNoErr &&
            IAP2overCarPlayManager::handleIAP2DisableBluetooth(deviceID) != kNoErr) {
            CPLOG(kLogLevelError, "### [Fail] CarPlay(wireless) CarPlayHandleIAP2DisableBluetooth ###\n");
        }
        if (auto listener = CarPlayContextManager::getInstance()->getCommandListener()) {
            listener->onDisableBluetooth(deviceID);
        }
        status = kNoErr;
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_CarPlayReceiver, __FILE__, "handleDisableBluetooth", status);
    }
    return status;
}

OSStatus CarPlaySessionCallbacks::handleHidSetInputMode(AirPlayReceiverSessionRef, CFDictionaryRef params, void*)
{
    OSStatus status = kUnknownErr;
    try {
        int64_t mode = 0;
        status = dictionaryInt64(params, "hidInputMode", &mode);
        if (status != kNoErr) {
            PAVANE_RAISE(status, "CFDictionaryGetInt64 failed: hidInputMode");
        }
        const std::string uuid = dictionaryText(params, "uuid", 63);
        if (uuid.empty()) {
            PAVANE_RAISE(kNotFoundErr, "uuid is empty");
        }
        const uint32_t deviceUID = static_cast<uint32_t>(std::strtoul(uuid.c_str(), nullptr, 16));
        if (auto listener = CarPlayContextManager::getInstance()->getCommandListener()) {
            listener->onHidSetInputMode(mode >= 1 && mode <= 4 ? static_cast<uint32_t>(mode) : 0, deviceUID);
        }
        status = kNoErr;
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_CarPlayReceiver, __FILE__, "handleHidSetInputMode", status);
    }
    return status;
}

void CarPlaySessionCallbacks::handleModesChanged(AirPlayReceiverSessionRef, const AirPlayModeState* state, void*)
{
    if (state == nullptr) {
        return;
    }
    std::shared_ptr<CarPlayContextManager> manager = CarPlayContextManager::getInstance();
    manager->setModeState(*state);
    const AirPlayModeState current = manager->getModeState();
    logModeState("handleModesChanged", kLogLevelModes, current);
    if (auto listener = manager->getCommandListener()) {
        listener->onModesChanged(CarPlayModeState::fromAirPlay(current));
    }
}

void CarPlaySessionCallbacks::handleRequestUI(AirPlayReceiverSessionRef, CFStringRef url, void*)
{
    const std::string text = url == nullptr ? std::string("nullptr") : textOf(url);
    CPLOG(kLogLevelInfo, "Request accessory UI (URL :[%s])\n", text.c_str());
    if (auto listener = CarPlayContextManager::getInstance()->getCommandListener()) {
        listener->onRequestUI(text);
    }
}

void CarPlaySessionCallbacks::handleDuckAudio(AirPlayReceiverSessionRef, double durationSeconds, double volume, void*)
{
    CPLOG(kLogLevelInfo, "Duck audio\n");
    if (auto listener = CarPlayContextManager::getInstance()->getCommandListener()) {
        listener->onDuckAudio(durationSeconds, volume);
    }
}

void CarPlaySessionCallbacks::handleUnduckAudio(AirPlayReceiverSessionRef, double durationSeconds, void*)
{
    CPLOG(kLogLevelInfo, "Unduck audio\n");
    if (auto listener = CarPlayContextManager::getInstance()->getCommandListener()) {
        listener->onUnduckAudio(durationSeconds);
    }
}

void CarPlaySessionCallbacks::handlePerformHapticFeedback(AirPlayReceiverSessionRef, int32_t feedbackType,
                                                          uint32_t deviceUID, void*)
{
    if (auto listener = CarPlayContextManager::getInstance()->getCommandListener()) {
        listener->onPerformHapticFeedback(feedbackType == 1 ? 2 : 0, deviceUID);
    }
}

void CarPlaySessionCallbacks::getAppStateFromChangeModesComplete(AirPlayModeState& state, CFArrayRef appStates)
{
    for (CFIndex i = 0; i < CFArrayGetCount(appStates); ++i) {
        auto entry = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(appStates, i));
        int64_t id = 0;
        dictionaryInt64(entry, "appStateID", &id);
        switch (id) {
        case 1:
            state.speech = dictionaryInt32(entry, "entity");
            state.speechMode = dictionaryInt32(entry, "speechMode");
            break;
        case 2:
            state.phoneCall = dictionaryInt32(entry, "entity");
            break;
        case 3:
            state.turnByTurn = dictionaryInt32(entry, "entity");
            break;
        default:
            CPLOG(kLogLevelError, "%s : Unknown AppState ID(%lld).", "getAppStateFromChangeModesComplete",
                  static_cast<long long>(id));
            break;
        }
    }
}

void CarPlaySessionCallbacks::getResourcesChangeModesComplete(AirPlayModeState& state, CFArrayRef resources)
{
    for (CFIndex i = 0; i < CFArrayGetCount(resources); ++i) {
        auto entry = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(resources, i));
        int64_t id = 0;
        dictionaryInt64(entry, "resourceID", &id);
        switch (id) {
        case 1:
            state.screen = dictionaryInt32(entry, "entity");
            state.permScreen = dictionaryInt32(entry, "permanentEntity");
            break;
        case 2:
            state.mainAudio = dictionaryInt32(entry, "entity");
            state.permMainAudio = dictionaryInt32(entry, "permanentEntity");
            break;
        default:
            CPLOG(kLogLevelError, "%s : Unknown resource ID(%lld)", "getResourcesChangeModesComplete",
                  static_cast<long long>(id));
            break;
        }
    }
}

void CarPlaySessionCallbacks::handleChangeModesComplete(OSStatus inStatus, CFDictionaryRef completion, void*)
{
    std::shared_ptr<CarPlayContextManager> manager = CarPlayContextManager::getInstance();
    AirPlayReceiverSessionRef session = manager->getAirPlaySession();
    const AirPlayModeState current = manager->getModeState();
    // Entries the phone does not mention keep their current value.
    AirPlayModeState parsed = current;
    OSStatus status = kUnknownErr;
    try {
        if (inStatus != kNoErr) {
            PAVANE_RAISE(inStatus, "inStatus != kNoErr");
        }
        auto lookup = [](CFDictionaryRef dictionary, const char* key, CFTypeID type, const char* message) {
            CFTypeRef value = dictionary == nullptr ? nullptr : CFDictionaryGetValue(dictionary, CFSTR(key));
            if (value == nullptr) {
                PAVANE_RAISE(kNotFoundErr, message);
            }
            if (CFGetTypeID(value) != type) {
                PAVANE_RAISE(kUnsupportedDataErr, message);
            }
            return value;
        };
        auto params = static_cast<CFDictionaryRef>(
            lookup(completion, "params", CFDictionaryGetTypeID(), "CFDictionaryGetCFDictionary() failed: params"));
        auto appStates = static_cast<CFArrayRef>(
            lookup(params, "appStates", CFArrayGetTypeID(), "CFDictionaryGetCFArray() failed: appStates"));
        auto resources = static_cast<CFArrayRef>(
            lookup(params, "resources", CFArrayGetTypeID(), "CFDictionaryGetCFArray() failed: resources"));
        getAppStateFromChangeModesComplete(parsed, appStates);
        getResourcesChangeModesComplete(parsed, resources);
        logModeState("handleChangeModesComplete", kLogLevelInfo, parsed);
        status = kNoErr;
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_CarPlayReceiver, __FILE__, "handleChangeModesComplete", status);
    }
    if (session == nullptr) {
        CPLOG(kLogLevelWarning, "### %s : no session is established\n", "handleChangeModesComplete");
        return;
    }
    if (auto listener = manager->getCommandListener()) {
        if (status == kNoErr) {
            listener->onChangeModesComplete(0, CarPlayModeState::fromAirPlay(parsed));
        } else {
            listener->onChangeModesComplete(-1, CarPlayModeState::fromAirPlay(current));
        }
    }
    manager->releaseAirPlaySessionNullSafe(session);
}
