// A wireless controller the head unit can see: connect, disconnect and its facts.

#include "libpavane/Sources/Core/CarPlayControlClientImp.h"

#include "libpavane/Sources/Core/CFHolder.h"
#include "libpavane/Sources/Core/CarPlayContextManager.h"
#include "libpavane/Sources/Core/CarPlayServerCallbacks.h"
#include "libpavane/Sources/Core/LogUtils.h"
#include "libpavane/Sources/Core/OSStatusError.h"
#include "platform/airplay/Utilities.h"

#include <arpa/inet.h>
#include <cstdint>
#include <cstring>

namespace {

const char* transportName(int32_t type)
{
    switch (type) {
    case kAirPlayTransportType_Ethernet: return "Enet";
    case kAirPlayTransportType_WiFi: return "WiFi";
    case kAirPlayTransportType_USB: return "USB";
    case kAirPlayTransportType_Direct: return "Direct";
    case kAirPlayTransportType_BTLE: return "BTLE";
    case kAirPlayTransportType_WiFiDirect: return "WFD";
    default: return "?";
    }
}

} // namespace

CarPlayControlClientImp::CarPlayControlClientImp(CarPlayControlClientRef client, CarPlayControllerRef controller,
                                                 const std::string& name, const std::string& bluetoothMacAddress,
                                                 const std::string& sourceVersion, const std::string& interfaceName)
    : mClient(client), mController(controller), mName(name), mBluetoothMacAddress(bluetoothMacAddress),
      mSourceVersion(sourceVersion), mInterfaceName(interfaceName)
{
    CFRetain(mClient);
    CFRetain(mController);
    CPLOG(kLogLevelVerbose, "%s constructor1 [%p]\n", "CarPlayControlClientImp", static_cast<void*>(mController));
}

CarPlayControlClientImp::CarPlayControlClientImp(const CarPlayControlClientImp& other)
    : ICarPlayControlClient(other), std::enable_shared_from_this<CarPlayControlClientImp>(), mClient(other.mClient),
      mController(other.mController), mName(other.mName), mBluetoothMacAddress(other.mBluetoothMacAddress),
      mSourceVersion(other.mSourceVersion), mInterfaceName(other.mInterfaceName)
{
    CFRetain(mClient);
    CFRetain(mController);
    CPLOG(kLogLevelVerbose, "%s constructor2 [%p]\n", "CarPlayControlClientImp", static_cast<void*>(mController));
}

CarPlayControlClientImp::CarPlayControlClientImp(CarPlayControlClientImp&& other)
    : ICarPlayControlClient(other), std::enable_shared_from_this<CarPlayControlClientImp>(), mClient(other.mClient),
      mController(other.mController), mName(std::move(other.mName)),
      mBluetoothMacAddress(std::move(other.mBluetoothMacAddress)), mSourceVersion(std::move(other.mSourceVersion)),
      mInterfaceName(std::move(other.mInterfaceName))
{
    // The source keeps its own references.
    CFRetain(mClient);
    CFRetain(mController);
    CPLOG(kLogLevelVerbose, "%s constructor3 [%p]\n", "CarPlayControlClientImp", static_cast<void*>(mController));
}

CarPlayControlClientImp::~CarPlayControlClientImp()
{
    CPLOG(kLogLevelVerbose, "%s destructor [%p]\n", "~CarPlayControlClientImp", static_cast<void*>(mController));
    std::lock_guard<std::mutex> lock(mMutex);
    CFReleaseNullSafe(mController);
    CFReleaseNullSafe(mClient);
}

int32_t CarPlayControlClientImp::connect()
{
    std::lock_guard<std::mutex> lock(mMutex);
    CPLOG(kLogLevelVerbose, "%s called. Controller [%p]\n", "connect", static_cast<void*>(mController));
    const OSStatus status = CarPlayControlClientConnect(mClient, mController);
    switch (status) {
    case kNoErr:
        CPLOG(kLogLevelVerbose, "%s : Controller [%p] connection request is done.\n", "connect",
              static_cast<void*>(mController));
        CarPlayContextManager::getInstance()->setInConnectController(shared_from_this());
        return 0;
    case kTimeoutErr:
        CPLOG(kLogLevelWarning, "%s : Controller [%p] connection request is timed out. Please try re-connect.\n",
              "connect", static_cast<void*>(mController));
        return -1;
    case kNotFoundErr:
        CPLOG(kLogLevelWarning, "%s : Controller [%p] is not found. Stop connect.\n", "connect",
              static_cast<void*>(mController));
        return 0;
    default:
        CPLOG(kLogLevelError, "%s : Controller [%p] connection request is failed(%#m). Stop connect.\n", "connect",
              static_cast<void*>(mController), static_cast<int>(status));
        return 0;
    }
}

int32_t CarPlayControlClientImp::disconnect()
{
    std::lock_guard<std::mutex> lock(mMutex);
    CPLOG(kLogLevelInfo, "%s called. Controller [%p]\n", "disconnect", static_cast<void*>(mController));
    if (CarPlayControlClientDisconnect(mClient, mController) != kNoErr) {
        return -1;
    }
    auto manager = CarPlayContextManager::getInstance();
    manager->releaseInConnectController();
    manager->releaseInSessionController();
    return 0;
}

int32_t CarPlayControlClientImp::STALeft(const std::string& address)
{
    auto manager = CarPlayContextManager::getInstance();
    AirPlayReceiverSessionRef session = manager->getAirPlaySession();
    const CFHolder<AirPlayReceiverSessionRef> sessionHeld(session);
    OSStatus status = kUnknownErr;
    try {
        if (session == nullptr) {
            throw OSStatusError(__LINE__, kStateErr, "airPlaySession is null");
        }
        if (address.empty()) {
            throw OSStatusError(__LINE__, kParamErr, "inAddress is empty");
        }
        CPLOG(kLogLevelInfo, "%s Controller [%p], Address [%s].\n", "STALeft", static_cast<void*>(mController),
              LogFactory::getSecuredString(address).c_str());
        in_addr parsed{};
        const int result = ::inet_pton(AF_INET, address.c_str(), &parsed);
        if (result < 0) {
            CPLOG(kLogLevelInfo, "%s inet_pton() does not support %d \n", "STALeft", AF_INET);
        }
        const int validAddress = result == 1 ? 1 : 0;
        CPLOG(kLogLevelInfo, "%s validAddress result =  %d \n", "STALeft", validAddress);
        if (validAddress == 1) {
            CPLOG(kLogLevelInfo, "%s IP address checked, try CarPlayControlClientSTALeft. \n", "STALeft");
            const CFHolder<CFStringRef> text(CFStringCreateWithCString(nullptr, address.c_str(), kCFStringEncodingUTF8));
            const OSStatus left = CarPlayControlClientSTALeft(mClient, mController, text.get());
            if (left != kNoErr) {
                throw OSStatusError(__LINE__, left, "CarPlayControlClientSTALeft failed");
            }
        } else {
            uint8_t station[6];
            const OSStatus parsedMac = TextToHardwareAddress(address.c_str(), address.size(), sizeof station, station);
            if (parsedMac != kNoErr) {
                throw OSStatusError(__LINE__, parsedMac, "TextToMACAddress failed");
            }
            uint8_t peer[6] = {};
            AirPlayReceiverSessionGetPeerInterfaceMACAddress(session, peer);
            if (std::memcmp(station, peer, sizeof peer) == 0) {
                CPLOG(kLogLevelInfo, "%s MAC Address are same, try disconnect .\n", "STALeft");
                // Through the interface, so that an override is honoured.
                ICarPlayControlClient& self = *this;
                if (self.disconnect() != 0) {
                    throw OSStatusError(__LINE__, kUnknownErr, "disconnect failed");
                }
            } else {
                CPLOG(kLogLevelInfo, "%s Not same MAC Address \n", "STALeft");
            }
        }
        manager->releaseInConnectController();
        manager->releaseInSessionController();
        status = kNoErr;
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_CarPlayReceiver, __FILE__, __func__, status);
    }
    return status == kNoErr ? 0 : -1;
}

int32_t CarPlayControlClientImp::isWireless()
{
    std::lock_guard<std::mutex> lock(mMutex);
    AirPlayReceiverSessionRef session = CarPlayContextManager::getInstance()->getAirPlaySession();
    const CFHolder<AirPlayReceiverSessionRef> sessionHeld(session);
    CPLOG(kLogLevelVerbose, "%s called. Controller [%p]\n", "isWireless", static_cast<void*>(mController));
    if (session == nullptr) {
        return CarPlayServerCallbacks::isControlClientWireless(mController);
    }
    int32_t result = 0;
    OSStatus err = kUnknownErr;
    const CFHolder<CFTypeRef> value(
        AirPlayReceiverSessionCopyProperty(session, 0, CFSTR("transportType"), nullptr, &err));
    int32_t transport = 0;
    if (err == kNoErr && value && CFGetTypeID(value.get()) == CFNumberGetTypeID() &&
        CFNumberGetValue(static_cast<CFNumberRef>(value.get()), kCFNumberSInt32Type, &transport)) {
        CPLOG(kLogLevelInfo, "%s: Session transport type is %s!###\n", "isWireless", transportName(transport));
        result = (transport == kAirPlayTransportType_WiFi || transport == kAirPlayTransportType_WiFiDirect) ? 1 : 0;
    }
    return result;
}

const std::string& CarPlayControlClientImp::getName()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mName;
}

const std::string& CarPlayControlClientImp::getBluetoothMacAddress()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mBluetoothMacAddress;
}

const std::string& CarPlayControlClientImp::getSourceVersion()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mSourceVersion;
}

const std::string& CarPlayControlClientImp::getInterfaceName()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mInterfaceName;
}

void CarPlayControlClientImp::setName(const std::string& name)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mName = name;
}

void CarPlayControlClientImp::setBluetoothMacAddress(const std::string& address)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mBluetoothMacAddress = address;
}

void CarPlayControlClientImp::setSourceVersion(const std::string& version)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mSourceVersion = version;
}

void CarPlayControlClientImp::setInterfaceName(const std::string& name)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mInterfaceName = name;
}

const std::string& CarPlayControlClientImp::getInterfaceMACAddress()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mInterfaceMACAddress.clear();
    AirPlayReceiverSessionRef session = CarPlayContextManager::getInstance()->getAirPlaySession();
    const CFHolder<AirPlayReceiverSessionRef> sessionHeld(session);
    OSStatus status = kUnknownErr;
    try {
        if (session == nullptr) {
            throw OSStatusError(__LINE__, kFormatErr, "airPlaySession is null");
        }
        uint8_t peer[6] = {};
        AirPlayReceiverSessionGetPeerInterfaceMACAddress(session, peer);
        char text[18];
        mInterfaceMACAddress = HardwareAddressToCString(peer, sizeof peer, text);
        CPLOG(kLogLevelModes, "%s: Client Interface MAC Address is %s\n", "getInterfaceMACAddress",
              LogFactory::getSecuredString(mInterfaceMACAddress).c_str());
        status = kNoErr;
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_CarPlayReceiver, __FILE__, __func__, status);
    }
    return mInterfaceMACAddress;
}
