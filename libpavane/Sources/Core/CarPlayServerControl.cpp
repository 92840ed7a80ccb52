// The AirPlay server's delegate: server control, new and failed sessions, and the wireless
// control client's controller events.

#include "libpavane/Sources/Core/CarPlayServerCallbacks.h"

#include "libpavane/Sources/Core/CFHolder.h"
#include "libpavane/Sources/Core/CFText.h"
#include "libpavane/Sources/Core/CarPlayContextManager.h"
#include "libpavane/Sources/Core/CarPlayControlClientImp.h"
#include "libpavane/Sources/Core/CarPlaySessionCallbacks.h"
#include "libpavane/Sources/Core/IAP2overCarPlayManager.h"
#include "libpavane/Sources/Core/LogUtils.h"
#include "libpavane/Sources/Core/OSStatusError.h"
#include "platform/airplay/Utilities.h"

#include <cstring>
#include <string>

namespace {

const char* controlClientEventName(uint32_t event)
{
    switch (event) {
    case 0:
        return "Add/Update";
    case 1:
        return "Remove";
    case 2:
        return "Stopped";
    default:
        return "UNKNOWN";
    }
}

std::string addressText(const uint8_t address[6])
{
    char buffer[18];
    HardwareAddressToCString(address, 6, buffer);
    return buffer;
}

} // namespace

// ---- Server control and sessions ----

OSStatus CarPlayServerCallbacks::handleControl(AirPlayReceiverServerRef server, CFStringRef command, CFTypeRef,
                                               CFDictionaryRef, CFDictionaryRef*, void* context)
{
    OSStatus status = kUnknownErr;
    try {
        if (context == nullptr) {
            PAVANE_RAISE(kParamErr, "inContext is null");
        }
        const std::string name = textOf(command);
        CPLOG(kLogLevelInfo, "%s: inCommand = %s\n", "handleControl", name.c_str());
        std::shared_ptr<CarPlayContextManager> manager = CarPlayContextManager::getInstance();
        if (name == "startServer") {
            auto listener = manager->getSessionListener();
            if (listener && listener->onServerStarted(server) != 0) {
                CPLOG(kLogLevelWarning, "%s: onServerStarted failed\n", "handleControl");
            }
            IAP2overCarPlayManager::handleIAP2Init(nullptr);
            manager->getAudioControl()->handleServerStarted(context);
            manager->getScreenControl()->handleServerStarted(context);
        } else if (name == "stopServer") {
            manager->getAudioControl()->handleServerStopped(context);
            manager->getScreenControl()->handleServerStopped(context);
            auto listener = manager->getSessionListener();
            if (listener && listener->onServerStopped(server) != 0) {
                CPLOG(kLogLevelWarning, "%s: onServerStopped failed\n", "handleControl");
            }
        } else {
            PAVANE_RAISE(kUnsupportedErr, "Unknown inCommand");
        }
        status = kNoErr;
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_CarPlayReceiver, __FILE__, "handleControl", status);
    }
    return status;
}

void CarPlayServerCallbacks::handleSessionCreated(AirPlayReceiverServerRef, AirPlayReceiverSessionRef session,
                                                  void* context)
{
    CPLOG(kLogLevelWarning, "AirPlay session created\n");
    std::shared_ptr<CarPlayContextManager> manager = CarPlayContextManager::getInstance();
    manager->setAirPlaySession(session);
    CarPlaySessionCallbacks::registerDelegate(session, context);
    manager->setInSessionController(manager->getInConnectController());
    manager->releaseInConnectController();
    auto listener = manager->getSessionListener();
    if (listener && listener->onSessionCreated(session) != 0) {
        CPLOG(kLogLevelWarning, "%s: onSessionCreated failed\n", "handleSessionCreated");
    }
    manager->getScreenControl()->handleSessionCreated(context);
    manager->getAudioControl()->handleSessionCreated(context);
}

void CarPlayServerCallbacks::handleSessionFailed(AirPlayReceiverServerRef server, OSStatus reason, void*)
{
    CPLOG(kLogLevelError, "%s called(inReason = %#m)\n", "handleSessionFailed", reason);
    auto listener = CarPlayContextManager::getInstance()->getSessionListener();
    if (listener && listener->onSessionFailed(server) != 0) {
        CPLOG(kLogLevelWarning, "%s: onSessionFailed failed\n", "handleSessionFailed");
    }
}

// ---- Wireless controllers ----

void CarPlayServerCallbacks::handleControlClientEvent(CarPlayControlClientRef client, CarPlayControlClientEvent event,
                                                      void* eventInfo, void*)
{
    auto* controller = static_cast<CarPlayControllerRef>(eventInfo);
    const uint32_t code = static_cast<uint32_t>(event);
    CPLOG(kLogLevelInfo, "%s: Event received. Controller [%p], inEvent [%s]\n", "handleControlClientEvent",
          static_cast<void*>(controller), controlClientEventName(code));
    std::shared_ptr<CarPlayContextManager> manager = CarPlayContextManager::getInstance();
    if (event == kCarPlayControlClientEvent_Stopped) {
        CPLOG(kLogLevelInfo, "%s: Stop event received !!!\n", "handleControlClientEvent");
        manager->clearControlClientMap();
        return;
    }
    if (event != kCarPlayControlClientEvent_AddOrUpdateController &&
        event != kCarPlayControlClientEvent_RemoveController) {
        CPLOG(kLogLevelWarning, "%s: Event type %u (Unknown event) received\n", "handleControlClientEvent", code);
        return;
    }
    std::string name;
    std::string address;
    if (controller != nullptr) {
        OSStatus status = kNoErr;
        const CFHolder<CFStringRef> nameString(CarPlayControllerCopyName(controller, &status));
        name = textOf(nameString.get());
        uint8_t mac[6];
        if (CarPlayControllerGetBluetoothMacAddress(controller, mac) == kNoErr) {
            address = addressText(mac);
        }
    }
    auto listener = manager->getSessionListener();
    if (event == kCarPlayControlClientEvent_AddOrUpdateController) {
        CPLOG(kLogLevelInfo, "%s: Add/Update event received - '%s(%s)'\n", "handleControlClientEvent",
              LogFactory::getSecuredString(name).c_str(), LogFactory::getSecuredString(address).c_str());
        char interfaceName[64] = "";
        if (controller == nullptr ||
            CarPlayControllerGetInterfaceName(controller, interfaceName, sizeof interfaceName) != kNoErr) {
            CPLOG(kLogLevelWarning, "%s: This controller is already removed.\n", "handleControlClientEvent");
            return;
        }
        OSStatus status = kNoErr;
        const CFHolder<CFStringRef> version(CarPlayControllerCopySourceVersion(controller, &status));
        const std::string sourceVersion = textOf(version.get());
        auto object =
            std::make_shared<CarPlayControlClientImp>(client, controller, name, address, sourceVersion, interfaceName);
        if (!manager->addUpdateController(object)) {
            CPLOG(kLogLevelWarning, "%s: addUpdateController() failed\n", "handleControlClientEvent");
            return;
        }
        const int result = listener ? listener->onControlClientEvent(object, 0) : 0;
        CPLOG(kLogLevelVerbose, "%s: onControlClientEvent return (result=%d)\n", "handleControlClientEvent", result);
        return;
    }
    CPLOG(kLogLevelInfo, "%s: Remove event received - '%s(%s)'\n", "handleControlClientEvent",
          LogFactory::getSecuredString(name).c_str(), LogFactory::getSecuredString(address).c_str());
    std::shared_ptr<CarPlayControlClientImp> removed = manager->removeController(address, controller);
    if (!removed) {
        CPLOG(kLogLevelWarning, "%s: removeController() failed\n", "handleControlClientEvent");
        return;
    }
    const int result = listener ? listener->onControlClientEvent(removed, 1) : 0;
    CPLOG(kLogLevelVerbose, "%s: onControlClientEvent return (result=%d)\n", "handleControlClientEvent", result);
}

int CarPlayServerCallbacks::isControlClientWireless(CarPlayControllerRef controller)
{
    OSStatus status = kUnknownErr;
    int result = -1;
    try {
        if (controller == nullptr) {
            throw OSStatusError(__LINE__, kParamErr, "inController is null");
        }
        char interfaceName[64] = "";
        if (CarPlayControllerGetInterfaceName(controller, interfaceName, sizeof interfaceName) != kNoErr) {
            CPLOG(kLogLevelVerbose, "%s: This interface is wireless but inactive status.\n", __func__);
            result = 1;
            throw OSStatusError(__LINE__, kNotFoundErr, 1, "%s", "ifName is unreadable");
        }
        if (interfaceName[0] == '\0') {
            throw OSStatusError(__LINE__, kUnknownErr, "ifName is empty");
        }
        if (std::strcmp(interfaceName, "ncm0") == 0) {
            CPLOG(kLogLevelVerbose, "%s: This interface(%s) is wired.\n", __func__, interfaceName);
            result = 0;
        } else {
            CPLOG(kLogLevelVerbose, "%s: This interface(%s) is wireless.\n", __func__, interfaceName);
            result = 1;
        }
        status = kNoErr;
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_CarPlayReceiver, __FILE__, __func__, status);
    }
    return result;
}
