// The host's requests to the phone, sent on the current session.

#include "libpavane/Sources/Core/CarPlayCommandImp.h"

#include "libpavane/Sources/Core/CFHolder.h"
#include "libpavane/Sources/Core/CFText.h"
#include "libpavane/Sources/Core/CarPlayContextManager.h"
#include "libpavane/Sources/Core/CarPlayServerCallbacks.h"
#include "libpavane/Sources/Core/CarPlaySessionCallbacks.h"
#include "libpavane/Sources/Core/OSStatusError.h"
#include "platform/airplay/Utilities.h"

#include <regex>
#include <string>

namespace {

// Runs `body` on a retained session (which may be null) under the framework's error
// convention; answers the status.
template <typename Body>
OSStatus withSession(const char* function, Body body)
{
    std::shared_ptr<CarPlayContextManager> manager = CarPlayContextManager::getInstance();
    AirPlayReceiverSessionRef session = manager->getAirPlaySession();
    OSStatus status = kUnknownErr;
    try {
        status = body(*manager, session);
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_CarPlayReceiver, __FILE__, function, status);
    }
    manager->releaseAirPlaySessionNullSafe(session);
    return status;
}

void raiseOnFailure(OSStatus status, const char* message)
{
    if (status != kNoErr) {
        PAVANE_RAISE(status, message);
    }
}

// A "tel:" URL without its spaces, tested against the phone-number form the phone expects.
std::string normaliseTelephoneURL(const std::string& url)
{
    if (url.compare(0, 4, "tel:") != 0) {
        return url;
    }
    CPLOG(kLogLevelModes, "%s The origin url before removing spaces (url=%s)\n", "requestUI", url.c_str());
    std::string compact;
    for (char c : url) {
        if (c != ' ') {
            compact += c;
        }
    }
    static const std::regex kPattern(
        R"(^tel:\+?[0-9-().]+(?:;ext=[0-9-().]+)?(?:;phone-context=\+?[a-zA-Z0-9-().]+)?(?:;isub=[^;]*)?$)");
    if (std::regex_match(compact, kPattern)) {
        CPLOG(kLogLevelModes, "%s The url comply with RFC 3699 rule (url=%s)\n", "requestUI", compact.c_str());
    } else {
        CPLOG(kLogLevelModes, "%s The url does not comply with RFC 3699 rule (url=%s)\n", "requestUI", compact.c_str());
    }
    return compact;
}

} // namespace

CarPlayCommandImp::CarPlayCommandImp() : mSendCommandReadyQueue(DispatchQueueCreate("SendCommandReadyQueue"))
{
    if (mSendCommandReadyQueue == nullptr) {
        DebugPrintAssert(0, kNoErr, "mSendCommandReadyQueue != nullptr", __FILE__, __LINE__, "CarPlayCommandImp", "%s",
                         "");
    }
}

CarPlayCommandImp::~CarPlayCommandImp()
{
    if (mSendCommandReadyQueue != nullptr) {
        DispatchRelease(mSendCommandReadyQueue);
    }
}

int32_t CarPlayCommandImp::runQueued(const char* name, const std::function<OSStatus()>& internal)
{
    const uint32_t sequence = ++mSequence;
    CPLOG(kLogLevelModes, "%s called (seq=%u)\n", name, sequence);
    if (mSendCommandReadyQueue == nullptr) {
        return -1;
    }
    struct WorkItem {
        const char* name;
        uint32_t sequence;
        const std::function<OSStatus()>* internal;
        OSStatus result;
    } item{name, sequence, &internal, kUnknownErr};
    DispatchSync(mSendCommandReadyQueue, &item, [](void* context) {
        auto* work = static_cast<WorkItem*>(context);
        CPLOG(kLogLevelVerbose, "%s_Internal call (seq=%u)\n", work->name, work->sequence);
        work->result = (*work->internal)();
        CPLOG(kLogLevelVerbose, "%s_Internal return (seq=%u)\n", work->name, work->sequence);
    });
    return CONVERT_ERROR(item.result);
}

int32_t CarPlayCommandImp::changeModes(const CarPlayModeChanges& changes)
{
    const CarPlayModeChanges copy = changes;
    return runQueued("changeModes", [copy] {
        return withSession("changeModes_Internal", [&](CarPlayContextManager& manager, AirPlayReceiverSessionRef session) {
            raiseOnFailure(manager.updateScreenInitialModes(copy.getScreen()), "updateScreenInitialModes failed");
            raiseOnFailure(manager.updateMainAudioInitialModes(copy.getMainAudio()),
                           "updateMainAudioInitialModes failed");
            raiseOnFailure(manager.updateAppStateInitialModes(copy), "updateAppStateInitialModes failed");
            const AirPlayModeChanges request = copy.toAirPlay();
            if (session == nullptr) {
                CPLOG(kLogLevelInfo, "%s: no session is established. Keep Resource Mode and App State\n",
                      "changeModes_Internal");
                CPLOG(kLogLevelInfo,
                      "%s: screen(%d/%d/%d/%d), mainAudio(%d/%d/%d/%d), speech(%d), phoneCall(%d), turnByTurn(%d)\n",
                      "changeModes_Internal", request.screen.type, request.screen.priority,
                      request.screen.takeConstraint, request.screen.borrowOrUnborrowConstraint,
                      request.mainAudio.type, request.mainAudio.priority, request.mainAudio.takeConstraint,
                      request.mainAudio.borrowOrUnborrowConstraint, request.speech, request.phoneCall,
                      request.turnByTurn);
                return kNoErr;
            }
            const std::string& reason = copy.getReasonStr();
            CPLOG(kLogLevelInfo, "%s: screen(%s/%s/%s/%s), mainAudio(%s/%s/%s/%s)\n", "changeModes_Internal",
                  transferTypeName(request.screen.type), transferPriorityName(request.screen.priority),
                  constraintName(request.screen.takeConstraint),
                  constraintName(request.screen.borrowOrUnborrowConstraint), transferTypeName(request.mainAudio.type),
                  transferPriorityName(request.mainAudio.priority), constraintName(request.mainAudio.takeConstraint),
                  constraintName(request.mainAudio.borrowOrUnborrowConstraint));
            CPLOG(kLogLevelInfo, "%s: speech(%s), phoneCall(%s), turnByTurn(%s), reason(%s)\n", "changeModes_Internal",
                  speechModeName(request.speech), triStateName(request.phoneCall), triStateName(request.turnByTurn),
                  reason.empty() ? "none" : reason.c_str());
            const CFHolder<CFStringRef> reasonString(reason.empty() ? nullptr : newString(reason));
            manager.waitReadyToSend();
            const OSStatus status = AirPlayReceiverSessionChangeModes(
                session, &request, reasonString.get(), CarPlaySessionCallbacks::handleChangeModesComplete, nullptr);
            raiseOnFailure(status, "AirPlayReceiverSessionChangeModes failed");
            return kNoErr;
        });
    });
}

int32_t CarPlayCommandImp::setNightMode(const std::string&, bool night)
{
    return runQueued("setNightMode", [night] {
        return withSession("setNightMode_Internal", [&](CarPlayContextManager& manager, AirPlayReceiverSessionRef session) {
            CPLOG(kLogLevelInfo, "%s called (night mode = %s)\n", "setNightMode_Internal", night ? "true" : "false");
            std::shared_ptr<CarPlayHUProperty> property = manager.getHUProperty();
            if (!property || property->getNightMode() == 0) {
                PAVANE_RAISE(kUnsupportedTypeErr, "Night Mode is not supported");
            }
            property->setNightMode(night);
            if (session == nullptr) {
                CPLOG(kLogLevelWarning, "### %s: no airplay session\n", "setNightMode_Internal");
                return kNoErr;
            }
            manager.waitReadyToSend();
            raiseOnFailure(AirPlayReceiverSessionSetNightMode(session, night), "AirPlayReceiverSessionSetNightMode failed");
            return kNoErr;
        });
    });
}

int32_t CarPlayCommandImp::setLimitedUI(const std::string&, bool limited)
{
    return runQueued("setLimitedUI", [limited] {
        return withSession("setLimitedUI_Internal", [&](CarPlayContextManager& manager, AirPlayReceiverSessionRef session) {
            std::shared_ptr<CarPlayHUProperty> property = manager.getHUProperty();
            CPLOG(kLogLevelInfo, "%s called (Limited UI = %s, %08X)\n", "setLimitedUI_Internal",
                  limited ? "true" : "false", property ? property->getLimitedUIElements() : 0u);
            if (!property || property->getLimitedUI() == 0) {
                PAVANE_RAISE(kUnsupportedTypeErr, "LimitedUI is not supported");
            }
            property->setLimitedUI(limited);
            if (session == nullptr) {
                CPLOG(kLogLevelWarning, "### %s: no airplay session\n", "setLimitedUI_Internal");
                return kNoErr;
            }
            manager.waitReadyToSend();
            raiseOnFailure(AirPlayReceiverSessionSetLimitedUI(session, limited),
                           "AirPlayReceiverSessionSetLimitedUI failed");
            return kNoErr;
        });
    });
}

int32_t CarPlayCommandImp::requestUI(const std::string&, const std::string& url)
{
    const std::string sent = normaliseTelephoneURL(url);
    return runQueued("requestUI", [sent] {
        return withSession("requestUI_Internal", [&](CarPlayContextManager& manager, AirPlayReceiverSessionRef session) {
            const CFHolder<CFStringRef> urlString(sent.empty() ? nullptr : newString(sent));
            CPLOG(kLogLevelInfo, "%s called(inURL = %s)\n", "requestUI_Internal", sent.c_str());
            manager.getScreenControl()->sendTriggerEvent(PlatformScreenControl::kScreenTriggerEvent_RequestUI);
            OSStatus status = kStateErr;
            if (session != nullptr) {
                manager.waitReadyToSend();
                status = AirPlayReceiverSessionRequestUI(session, urlString.get());
            }
            if (session == nullptr) {
                PAVANE_RAISE(kStateErr, "airPlaySession is null");
            }
            raiseOnFailure(status, "AirPlayReceiverSessionRequestUI failed");
            return kNoErr;
        });
    });
}

int32_t CarPlayCommandImp::sendHidReport(uint32_t deviceUID, const uint8_t& report, uint32_t size)
{
    return CONVERT_ERROR(
        withSession("sendHidReport", [&](CarPlayContextManager& manager, AirPlayReceiverSessionRef session) {
            if (size == 0) {
                PAVANE_RAISE(kParamErr, "inSize <= 0U");
            }
            std::shared_ptr<CarPlayHUProperty> property = manager.getHUProperty();
            if (!property || !property->isConfigured()) {
                PAVANE_RAISE(kNotPreparedErr, "HU Property not configured");
            }
            if (session == nullptr) {
                PAVANE_RAISE(kStateErr, "airPlaySession is null");
            }
            std::shared_ptr<CarPlayHIDConfig> hid = property->getHIDConfig();
            if (hid && hid->getTouchScreen() && hid->getTouchScreen()->getDeviceUID() == deviceUID) {
                manager.getScreenControl()->sendTriggerEvent(report != 0
                                                                 ? PlatformScreenControl::kScreenTriggerEvent_TouchPressed
                                                                 : PlatformScreenControl::kScreenTriggerEvent_TouchReleased);
            }
            raiseOnFailure(AirPlayReceiverSessionSendHIDReport(session, deviceUID, &report, size),
                           "AirPlayReceiverSessionSendHIDReport failed");
            return kNoErr;
        }));
}

int32_t CarPlayCommandImp::forceKeyFrame(const std::string&)
{
    return CONVERT_ERROR(withSession("forceKeyFrame", [](CarPlayContextManager&, AirPlayReceiverSessionRef session) {
        if (session == nullptr) {
            PAVANE_RAISE(kStateErr, "airPlaySession is null");
        }
        raiseOnFailure(AirPlayReceiverSessionForceKeyFrame(session), "AirPlayReceiverSessionForceKeyFrame failed");
        return kNoErr;
    }));
}

int32_t CarPlayCommandImp::requestSiri(CarPlaySiriAction action)
{
    return CONVERT_ERROR(withSession("requestSiri", [action](CarPlayContextManager&, AirPlayReceiverSessionRef session) {
        if (session == nullptr) {
            PAVANE_RAISE(kStateErr, "airPlaySession is null");
        }
        if (action < kCarPlaySiriAction_Prewarm || action > kCarPlaySiriAction_ButtonUp) {
            PAVANE_RAISE(kParamErr, "invalid siri action");
        }
        raiseOnFailure(AirPlayReceiverSessionRequestSiriAction(session, action - kCarPlaySiriAction_Invalid),
                       "AirPlayReceiverSessionRequestSiriAction failed");
        return kNoErr;
    }));
}

int32_t CarPlayCommandImp::setRightHandDrive(bool rightHandDrive)
{
    CPLOG(kLogLevelInfo, "%s called(inRightHandDrive = %d)\n", "setRightHandDrive", rightHandDrive ? 1 : 0);
    if (std::shared_ptr<CarPlayHUProperty> property = CarPlayContextManager::getInstance()->getHUProperty()) {
        property->setRightHandDrive(rightHandDrive);
    }
    CPLOG(kLogLevelInfo, "### %s : rightHandDrive is set(inRightHandDrive = %d). It will be applied at next session.\n",
          "setRightHandDrive", rightHandDrive ? 1 : 0);
    return 0;
}

int32_t CarPlayCommandImp::updateVehicleInformation(const CarPlayVehicleInformation& information)
{
    return CONVERT_ERROR(
        withSession("updateVehicleInformation", [&](CarPlayContextManager& manager, AirPlayReceiverSessionRef session) {
            CPLOG(kLogLevelInfo, "%s\n", "updateVehicleInformation");
            std::shared_ptr<CarPlayHUProperty> property = manager.getHUProperty();
            // Kept in the configuration also without a session: the next session reports it.
            if (property) {
                property->setVehicleInformation(information);
            }
            if (session == nullptr) {
                CPLOG(kLogLevelWarning, "### %s : no session is established. Keep vehicle information.\n",
                      "updateVehicleInformation");
                return kNoErr;
            }
            const CFHolder<CFDictionaryRef> dictionary(CarPlayServerCallbacks::copyVehicleInformation());
            if (!dictionary) {
                PAVANE_RAISE(kParamErr, "vehicleInfoDic is NULL");
            }
            const OSStatus status = AirPlayReceiverSessionUpdateVehicleInformation(session, dictionary.get());
            raiseOnFailure(status, "AirPlayReceiverSessionUpdateVehicleInformation failed");
            return kNoErr;
        }));
}
