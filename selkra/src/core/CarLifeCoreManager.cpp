#include "selkra/src/core/CarLifeCoreManager.h"

#include "selkra/src/core/CCarLifeCore.h"
#include "selkra/src/jorn/CarLifeJORNFromQLM.h"
#include "selkra/src/utils/Log.h"

#include <cstring>

namespace {
constexpr const char* kCoreManagerLog = "selkra/src/core/CarLifeCoreManager";
constexpr std::size_t kIpAddressMax = 39;

#define MANAGER_LOG(level, ...) CARLIFE_LOG(kCoreManagerLog, level, __VA_ARGS__)
} // namespace

CarLifeCoreManager* CarLifeCoreManager::getInstance()
{
    static CarLifeCoreManager* instance = new CarLifeCoreManager();
    return instance;
}

void CarLifeCoreManager::setSessionCore(CarLifeSessionControl* core)
{
    mCore = core;
}

void CarLifeCoreManager::runService()
{
    MANAGER_LOG(plumex::kTraceInfo, "[CARLIFE] %s Enter", __func__);
    CCarLifeCore* core = CCarLifeCore::getInstance();
    core->init();
    core->start("CarLifeCore");
    mCore = core;
    MANAGER_LOG(plumex::kTraceInfo, "[CARLIFE] %s Exit", __func__);
}

void CarLifeCoreManager::initState()
{
    mUsbBus = 0;
    mUsbDevice = 0;
    mUsbPort = 0;
}

void CarLifeCoreManager::connectCarLife(bool iOS)
{
    stSessionInfo_t info{};
    info.request = 1;
    info.usbBus = mUsbBus;
    info.usbDevice = mUsbDevice;
    info.usbPort = mUsbPort;
    MANAGER_LOG(plumex::kTraceInfo, "[CARLIFE] bus(%u), device(%u), port(%u)", info.usbBus, info.usbDevice,
                info.usbPort);
    if (iOS) {
        MANAGER_LOG(plumex::kTraceInfo, "[CARLIFE] connecting NEAP");
        info.deviceType = CARLIFE_DEVICE_IOS;
        info.connectionType = CARLIFE_CONN_IOS_USB;
    } else {
        MANAGER_LOG(plumex::kTraceInfo, "[CARLIFE] connecting AOAP");
        info.deviceType = CARLIFE_DEVICE_ANDROID;
        info.connectionType = CARLIFE_CONN_AOAP;
    }
    if (mCore != nullptr) {
        mCore->reqConnect(&info);
    }
}

void CarLifeCoreManager::connectCarLifeWireless(const char* ip)
{
    stSessionInfo_t info{};
    info.request = 1;
    MANAGER_LOG(plumex::kTraceInfo, "[CARLIFE] connecting Wireless");
    info.deviceType = CARLIFE_DEVICE_UNKNOWN;
    info.connectionType = CARLIFE_CONN_WIRELESS;
    if (ip == nullptr || ip[0] == '0' || ip[0] == '\0') {
        MANAGER_LOG(plumex::kTraceError, "[CARLIFE] there is no available phone");
        return;
    }
    strncpy(info.ipAddress, ip, kIpAddressMax);
    if (mCore != nullptr) {
        mCore->reqConnect(&info);
    }
}

void CarLifeCoreManager::disconnectCarLife()
{
    MANAGER_LOG(plumex::kTraceInfo, "[CARLIFE] disconnect");
    if (mCore != nullptr) {
        mCore->stopCarLifeSession();
    }
    MANAGER_LOG(plumex::kTraceInfo, "[CARLIFE] notify disconnect status");
}

void CarLifeCoreManager::setConnectedUsbInfo(unsigned char bus, unsigned char device, unsigned char port)
{
    mUsbBus = bus;
    mUsbDevice = device;
    mUsbPort = port;
    MANAGER_LOG(plumex::kTraceInfo, "[CARLIFE] usb bus(%u), device(%u), port(%u)", bus, device, port);
}

void CarLifeCoreManager::requestBTConnect(const char* mac)
{
    CarLifeJORNFromQLM::getInstance()->requestBtConnect(mac);
}

bool CarLifeCoreManager::checkUPNPDevice(const std::string& ip, const std::string& mac, std::string& name)
{
    MANAGER_LOG(plumex::kTraceInfo, "[CARLIFE] %s Enter", __func__);
    // Wireless phones are listed by the wireless phone manager, which this service does not run
    // yet: no phone is known.
    (void)ip;
    (void)mac;
    (void)name;
    MANAGER_LOG(plumex::kTraceInfo, "[CARLIFE] %s Exit", __func__);
    return false;
}

int CarLifeCoreManager::getConnState() const
{
    return mCore == nullptr ? 0 : mCore->getConnState();
}

#undef MANAGER_LOG
