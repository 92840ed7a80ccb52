// The iAP2 link of a wireless CarPlay session carried inside the AirPlay session.

#include "libpavane/Sources/Core/IAP2overCarPlayManager.h"

#include "libpavane/Sources/Core/CFHolder.h"
#include "libpavane/Sources/Core/CarPlayContextManager.h"
#include "libpavane/Sources/Core/OSStatusError.h"
#include "libtundra/Sources/LOG/iAP2Log.h"

#include <cstdlib>

namespace {
// The module number under which the CarPlay framework starts and ends the iAP2 utilities' log.
constexpr int kIap2LogModule = 3;
} // namespace

std::shared_ptr<IAP2overCarPlayTransport> IAP2overCarPlayTransport::sInstance;
std::once_flag IAP2overCarPlayTransport::sOnceFlag;

std::shared_ptr<IAP2overCarPlayTransport> IAP2overCarPlayTransport::getInstance()
{
    std::call_once(sOnceFlag, [] { sInstance.reset(new IAP2overCarPlayTransport()); });
    return sInstance;
}

IAP2overCarPlayTransport::IAP2overCarPlayTransport()
{
    iAP2initExternelLog(kIap2LogModule);
    CPLOG(kLogLevelInfo, "IAP2overCarPlayTransport::%s\n", "IAP2overCarPlayTransport");
    mLinkController.initLinkController(iAP2_WIFI, static_cast<IAP2::IDeviceMonitor*>(this), 3);
}

IAP2overCarPlayTransport::~IAP2overCarPlayTransport()
{
    CPLOG(kLogLevelInfo, "IAP2overCarPlayTransport::%s\n", "~IAP2overCarPlayTransport");
    iAP2TerminateExternelLog(kIap2LogModule);
}

const char* IAP2overCarPlayTransport::pathName(int32_t path)
{
    switch (path) {
    case CP_NONE:
        return "CP_NONE";
    case USB_PORT1:
        return "USB_PORT1";
    case USB_PORT2:
        return "USB_PORT2";
    case iAP2_WIRED_IPOD1:
        return "iAP2_WIRED_IPOD1";
    case iAP2_WIRED_IPOD2:
        return "iAP2_WIRED_IPOD2";
    case iAP2_BT:
        return "iAP2_BT";
    case iAP2_BT2:
        return "iAP2_BT2";
    case iAP2_WIFI:
        return "iAP2_WIFI";
    case iAP2_BT_IPOD1:
        return "iAP2_BT_IPOD1";
    case iAP2_BT_IPOD2:
        return "iAP2_BT_IPOD2";
    case iAP2_CONTROL:
        return "iAP2_CONTROL";
    case iAP2_MAX:
        return "iAP2_MAX";
    default:
        return "?";
    }
}

void IAP2overCarPlayTransport::Setting(void* arg)
{
    CPLOG(kLogLevelInfo, "IAP2overCarPlayTransport::%s\n", "Setting");
    if (arg == nullptr) {
        CPLOG(kLogLevelInfo, "IAP2overCarPlayTransport::%s: inArg is nullptr\n", "Setting");
    }
}

void IAP2overCarPlayTransport::StartiAP2(ConnectionPath path)
{
    CPLOG(kLogLevelInfo, "IAP2overCarPlayTransport::%s: connPath[%s]\n", "StartiAP2", pathName(path));
    mLinkController.connectionState(1, path);
    mLinkController.connectionMode(4, path);
    mLinkController.carPlaySupport(3, path);
}

void IAP2overCarPlayTransport::StartCarPlay(ConnectionPath path)
{
    CPLOG(kLogLevelInfo, "IAP2overCarPlayTransport::%s: connPath[%s]\n", "StartCarPlay", pathName(path));
    mLinkController.carPlaySupport(1, path);
    CPLOG(kLogLevelInfo, "IAP2overCarPlayTransport::%s: Call LinkCtrlRunLoopAttached\n", "StartCarPlay");
    mLinkController.iAP2LinkCtrlRunLoopAttached();
}

void IAP2overCarPlayTransport::StopiAP2(ConnectionPath path)
{
    CPLOG(kLogLevelInfo, "IAP2overCarPlayTransport::%s: connPath[%s]\n", "StopiAP2", pathName(path));
    mLinkController.connectionState(0, path);
    CPLOG(kLogLevelInfo, "IAP2overCarPlayTransport::%s: Call LinkCtrlRunLoopDetached\n", "StopiAP2");
    mLinkController.iAP2LinkCtrlRunLoopDetached();
}

void IAP2overCarPlayTransport::CarPlayDisableBluetooth(ConnectionPath path, std::string& deviceID)
{
    CPLOG(kLogLevelInfo, "IAP2overCarPlayTransport::%s: connPath[%s]\n", "CarPlayDisableBluetooth", pathName(path));
    mLinkController.iAP2DisableBluetoothEvent(path, 1, deviceID);
}

void IAP2overCarPlayTransport::iAP2DataReceive(unsigned char* bytes, unsigned long length)
{
    CPLOG(kLogLevelInfo, "IAP2overCarPlayTransport::%s\n", "iAP2DataReceive");
    mLinkController.processInBoundTraffic(bytes, static_cast<int>(length));
}

// Reports of the link controller that the framework only logs.

int IAP2overCarPlayTransport::CarPlayOnOff(bool, ConnectionPath)
{
    CPLOG(kLogLevelInfo, "IAP2overCarPlayTransport::%s\n", "CarPlayOnOff");
    return 0;
}

void IAP2overCarPlayTransport::USBModeChange(ConnectionMode, ConnectionPath)
{
    CPLOG(kLogLevelInfo, "IAP2overCarPlayTransport::%s\n", "USBModeChange");
}

void IAP2overCarPlayTransport::LaunchDevice(ConnectionPath path, DeviceLaunchMode mode)
{
    CPLOG(kLogLevelInfo, "IAP2overCarPlayTransport::%s: connPath[%s], DeviceLaunchMode[%d]", "LaunchDevice",
          pathName(path), static_cast<int>(mode));
}

void IAP2overCarPlayTransport::CarPlayWorkingStateFunc(ConnectionPath path, CarPlayWorkingInfo* info)
{
    CPLOG(kLogLevelInfo, "IAP2overCarPlayTransport::%s: connPath[%s], CarPlayWorkingInfo[%d]",
          "CarPlayWorkingStateFunc", pathName(path), info != nullptr ? static_cast<int>(info->state) : 0);
}

void IAP2overCarPlayTransport::iAP2Support(ConnectionIap2Support support, ConnectionPath path)
{
    CPLOG(kLogLevelInfo, "IAP2overCarPlayTransport::%s: connPath[%s], iAP2SupportValue[%d]\n", "iAP2Support",
          pathName(path), static_cast<int>(support));
}

void IAP2overCarPlayTransport::TerminateDaemon(ConnectionPath)
{
    CPLOG(kLogLevelInfo, "IAP2overCarPlayTransport::%s\n", "TerminateDaemon");
}

void IAP2overCarPlayTransport::DeleteLinkContoller(void*, ConnectionPath)
{
    CPLOG(kLogLevelInfo, "IAP2overCarPlayTransport::%s\n", "DeleteLinkContoller");
}

void IAP2overCarPlayTransport::iAP2DisableBluetooth(ConnectionPath, unsigned char, std::string&, unsigned int)
{
    CPLOG(kLogLevelInfo, "IAP2overCarPlayTransport::%s\n", "iAP2DisableBluetooth");
}

void IAP2overCarPlayTransport::WirelessCarPlayStatusFunc(ConnectionPath path, WIRELESSCARPLAYUPDATESTATUS status)
{
    CPLOG(kLogLevelInfo, "IAP2overCarPlayTransport::%s: connPath[%s], eWirelessCarPlayStatus[%d]",
          "WirelessCarPlayStatusFunc", pathName(path), static_cast<int>(status));
}

void IAP2overCarPlayTransport::NotUseCarPlay(ConnectionPath)
{
    CPLOG(kLogLevelInfo, "IAP2overCarPlayTransport::%s\n", "NotUseCarPlay");
}

void IAP2overCarPlayTransport::sendBTMacAddress(ConnectionPath, const std::string&)
{
    CPLOG(kLogLevelInfo, "IAP2overCarPlayTransport::%s\n", "sendBTMacAddress");
}

void IAP2overCarPlayTransport::iAP2ControlSessionStateFunc(ConnectionPath path, IAP2ControlSessionState state)
{
    CPLOG(kLogLevelInfo, "IAP2overCarPlayTransport::%s: connPath[%s], iap2ControlSessionState[%d]",
          "iAP2ControlSessionStateFunc", pathName(path), static_cast<int>(state));
    if (path == iAP2_WIFI && (state == 0 || state == 2 || state == 3 || state == 5)) {
        StopiAP2(iAP2_WIFI);
    }
}

int IAP2overCarPlayTransport::SendDataToDevice(IAP2::ByteArray& bytes, bool, ConnectionPath path)
{
    std::shared_ptr<CarPlayContextManager> manager = CarPlayContextManager::getInstance();
    AirPlayReceiverSessionRef session = manager->getAirPlaySession();
    OSStatus status = kUnknownErr;
    try {
        if (session == nullptr) {
            PAVANE_RAISE(kUnknownErr, "airPlaySession is null");
        }
        CPLOG(kLogLevelInfo, "IAP2overCarPlayTransport::%s: connPath[%s]\n", "SendDataToDevice", pathName(path));
        const CFHolder<CFDataRef> data(
            CFDataCreate(kCFAllocatorDefault, bytes.data(), static_cast<CFIndex>(bytes.length())));
        AirPlayReceiverSessionSendiAPMessage(session, data.get(), nullptr, nullptr);
        status = kNoErr;
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_CarPlayReceiver, __FILE__, "SendDataToDevice", status);
    }
    manager->releaseAirPlaySessionNullSafe(session);
    return status;
}

OSStatus IAP2overCarPlayManager::handleIAP2Init(void* context)
{
    CPLOG(kLogLevelInfo, "%s\n", "handleIAP2Init");
    std::shared_ptr<IAP2overCarPlayTransport> transport = IAP2overCarPlayTransport::getInstance();
    if (context == nullptr) {
        CPLOG(kLogLevelInfo, "%s: inContext is nullptr\n", "handleIAP2Init");
        return kNoErr;
    }
    transport->Setting(context);
    return kNoErr;
}

OSStatus IAP2overCarPlayManager::handleIAP2Connected()
{
    CPLOG(kLogLevelInfo, "%s\n", "handleIAP2Connected");
    IAP2overCarPlayTransport::getInstance()->StartiAP2(iAP2_WIFI);
    return kNoErr;
}

OSStatus IAP2overCarPlayManager::handleIAP2Disconnected()
{
    CPLOG(kLogLevelInfo, "%s\n", "handleIAP2Disconnected");
    IAP2overCarPlayTransport::getInstance()->StopiAP2(iAP2_WIFI);
    return kNoErr;
}

OSStatus IAP2overCarPlayManager::handleIAP2DisableBluetooth(std::string& deviceID)
{
    CPLOG(kLogLevelInfo, "%s\n", "handleIAP2DisableBluetooth");
    IAP2overCarPlayTransport::getInstance()->CarPlayDisableBluetooth(iAP2_WIFI, deviceID);
    return kNoErr;
}

OSStatus IAP2overCarPlayManager::handleIAP2Receive(CFDictionaryRef message)
{
    CPLOG(kLogLevelInfo, "%s\n", "handleIAP2Receive");
    OSStatus status = kUnknownErr;
    uint8_t* bytes = nullptr;
    try {
        size_t length = 0;
        OSStatus copied = kNotFoundErr;
        if (message != nullptr) {
            bytes = CFDictionaryCopyData(message, CFSTR("data"), &length, &copied);
        }
        if (copied != kNoErr) {
            PAVANE_RAISE(copied, "CFDictionaryCopyData failed");
        }
        if (bytes == nullptr) {
            PAVANE_RAISE(kUnknownErr, "data is null");
        }
        IAP2overCarPlayTransport::getInstance()->iAP2DataReceive(bytes, length);
        status = kNoErr;
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_CarPlayReceiver, __FILE__, "handleIAP2Receive", status);
    }
    std::free(bytes);
    return status;
}
