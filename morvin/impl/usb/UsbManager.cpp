// The HiCar phone's USB link: plugs, the switch to NCM and the address.

#include "morvin/impl/usb/UsbManager.h"

#include "morvin/impl/EngineEvents.h"
#include "morvin/impl/EngineSettings.h"
#include "morvin/impl/EventManager.h"
#include "morvin/impl/MorvinLog.h"
#include "morvin/impl/PropertyPool.h"
#include "morvin/impl/SystemConfig.h"
#include "morvin/impl/usb/LinkAddress.h"
#include "morvin/impl/usb/NcmSwitchMessage.h"

#include <cstdio>
#include <exception>
#include <sys/stat.h>

namespace morvin {

using usb::CUsbBackend;
using usb::CUsbHandle;
using usb::UsbDescriptor;

namespace {

constexpr std::uint8_t kVendorOut = 0x40;  // vendor request, host to device, to the device
constexpr std::uint8_t kSwitchRequest = 0x34;
constexpr std::uint16_t kSwitchIndex = 0xA0;
constexpr std::uint32_t kUnplugDelayMicros = 1000000;
constexpr int kEventWaitMs = 100;
constexpr int kNotFound = -5;  // LIBUSB_ERROR_NOT_FOUND

// Guards gInstance: taken by any thread that asks for the manager and by the host that
// replaces it; a leaf.
std::mutex gInstanceMutex;
std::unique_ptr<HicarUsbManager> gInstance;

} // namespace

HicarUsbManager& HicarUsbManager::getInstance()
{
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    if (!gInstance) {
        gInstance = std::make_unique<HicarUsbManager>(usb::makeLibusbBackend(),
                                                      Settings{sysRoot(), ncmInterfaceName(), mdnsInstanceName()});
    }
    return *gInstance;
}

void HicarUsbManager::setInstance(std::unique_ptr<HicarUsbManager> manager)
{
    std::unique_ptr<HicarUsbManager> former;
    {
        std::lock_guard<std::mutex> lock(gInstanceMutex);
        former = std::move(gInstance);
        gInstance = std::move(manager);
    }
}

HicarUsbManager::HicarUsbManager(std::shared_ptr<CUsbBackend> backend, Settings settings)
    : mBackend(std::move(backend)), mSettings(std::move(settings))
{
}

HicarUsbManager::~HicarUsbManager()
{
    clean();
}

bool HicarUsbManager::isHuaweiPhone(std::uint16_t vendorId)
{
    return vendorId == kVendorHuawei || vendorId == kVendorHonor;
}

std::string HicarUsbManager::connectIp()
{
    std::lock_guard<std::mutex> lock(mAddressMutex);
    return mConnectIp;
}

std::uint16_t HicarUsbManager::connectPort()
{
    std::lock_guard<std::mutex> lock(mAddressMutex);
    return mConnectPort;
}

void HicarUsbManager::init(const std::string& ip, std::uint16_t port)
{
    {
        std::lock_guard<std::mutex> lock(mAddressMutex);
        mConnectIp = ip;
        mConnectPort = port;
    }
    HicarSystemConfig::mInstance.setConnectIP(ip);
    HicarSystemConfig::mInstance.setConnectPort(port);
    CEventManager::post(HICAR_EV_NCM_IP_INFO, 1, true);
    const int result = mBackend->init();
    if (result != 0) {
        MLOG(kLogFailure, "Failed to initialize libusb: %s", CUsbBackend::errorName(result));
        return;
    }
    mBackendReady = true;
    if (!mMonitor.joinable()) {
        mMonitor = std::thread([this] {
            while (!mExit) {
                monitorUsbLoop();
            }
        });
    }
}

void HicarUsbManager::registerPluginChangeCallback(std::function<void(UsbPlugStatus)> callback)
{
    mPlugChangeCallback = std::move(callback);
    if (!mBackendReady) {
        return;
    }
    const int result = mBackend->registerHotplug(
        [this](usb::UsbHotplugEvent event, usb::CUsbDevice& device) { onHotplug(event, device); });
    if (result != 0) {
        MLOG(kLogFailure, "hotplug register failed: %s", CUsbBackend::errorName(result));
    }
}

void HicarUsbManager::onHotplug(usb::UsbHotplugEvent event, usb::CUsbDevice& device)
{
    UsbDescriptor descriptor;
    try {
        if (device.descriptor(descriptor) != 0) {
            MLOG(kLogFailure, "Error getting device descriptor");
            return;
        }
    } catch (const std::exception& error) {
        MLOG(kLogFailure, "Get device descriptor exception,%s", error.what());
        return;
    }
    if (!isHuaweiPhone(descriptor.vendorId)) {
        MLOG(kLogDetail, "It's not Huawei device:%04x:%04x", descriptor.vendorId, descriptor.productId);
        return;
    }
    if (event == usb::UsbHotplugEvent::Arrived) {
        MLOG(kLogNormal, "Huawei device attached: %04x:%04x", descriptor.vendorId, descriptor.productId);
        // The phone is recorded before the machine hears of it: a handler that asks whether a
        // phone is plugged (the end of a disconnection, an unplug's delayed event) must not see
        // the attach it is running after as still missing.
        mVendorId = descriptor.vendorId;
        mProductId = descriptor.productId;
        mPlugged = true;
        CEventManager::post(USB_EV_PLUGIN, 0, false);
    } else {
        MLOG(kLogNormal, "Huawei device left: %04x:%04x", descriptor.vendorId, descriptor.productId);
        mPlugged = false;
        // The unplug takes effect a second later; its handlers first check that no phone has
        // been attached since, which is how a quick re-plug overtakes it.
        if (CEventManager* manager = CEventManager::getEventManager()) {
            manager->startTimer(kUnplugDelayMicros, USB_EV_UNPLUG);
        }
    }
}

void HicarUsbManager::monitorUsbLoop()
{
    const int result = mBackend->handleEvents(kEventWaitMs);
    if (result < 0) {
        MLOG(kLogFailure, "Error handling USB events,%s", CUsbBackend::errorName(result));
    }
}

void HicarUsbManager::clean()
{
    try {
        mExit = true;
        if (mMonitor.joinable()) {
            mMonitor.join();
        }
        if (mBackendReady) {
            mBackend->deregisterHotplug();
            mBackend->exit();
            mBackendReady = false;
        }
    } catch (const std::exception& error) {
        MLOG(kLogFailure, "Usb exit exception,%s", error.what());
    }
}

bool HicarUsbManager::checkNcmDev()
{
    struct stat info {};
    return stat((mSettings.sysRoot + "class/net/" + mSettings.interfaceName + "/address").c_str(), &info) == 0;
}

bool HicarUsbManager::setIpInfo()
{
    MLOG(kLogNormal, "Enter");
    std::string error;
    if (!usb::configureLinkAddress(mSettings.interfaceName, connectIp(), error)) {
        MLOG(kLogFailure, "set %s address failed: %s", mSettings.interfaceName.c_str(), error.c_str());
        return false;
    }
    return true;
}

void HicarUsbManager::startMdnsService()
{
    mMdns.announce(mSettings.instanceName, mSettings.interfaceName, connectIp(), connectPort());
}

std::vector<std::uint8_t> HicarUsbManager::fillUsbControlMessage()
{
    return usb::buildNcmSwitchMessage(HicarSystemConfig::mInstance.getModelId(),
                                      HicarSystemConfig::mInstance.getBtMac(), connectIp(), connectPort());
}

std::string HicarUsbManager::getUsbDevAddress(int bus, int address)
{
    char path[64];
    std::snprintf(path, sizeof path, "/dev/bus/usb/0%02d/0%02d", bus, address);
    return path;
}

void HicarUsbManager::updateUsbInfo(const std::string& vendor, const std::string& product, const std::string& serial,
                                    const std::string& version)
{
    CPropertyPool& pool = CPropertyPool::getInstance();
    const std::pair<unsigned, const std::string*> values[] = {
        {HICAR_PROP_VENDOR_ID, &vendor}, {HICAR_PROP_PRODUCT_ID, &product},
        {HICAR_PROP_SERIAL_NUMBER, &serial}, {HICAR_PROP_USB_VERSION, &version}};
    for (const auto& [id, text] : values) {
        if (!text->empty()) {
            pool.SetProperty(id, *text);
        }
    }
}

// Claims interface 0, sends the switch and records the phone's USB identity. `knownSerial` is
// the serial number already read, or null to read it here.
int HicarUsbManager::switchDevice(CUsbHandle& handle, std::vector<std::uint8_t>& message,
                                  const std::string* knownSerial)
{
    int result = handle.claimInterface(0);
    if (result != 0) {
        MLOG(kLogFailure, "Request to access fail:%s", CUsbBackend::errorName(result));
        return -1;
    }
    if (mExit) {
        MLOG(kLogFailure, "The usb context has been released.");
        handle.releaseInterface(0);
        return -1;
    }
    result = handle.controlTransfer(kVendorOut, kSwitchRequest, 0, kSwitchIndex, message.data(),
                                    static_cast<std::uint16_t>(message.size()), kControlTimeoutMs);
    if (result < 0) {
        MLOG(kLogFailure, "Error in USB control transfer:%s", CUsbBackend::errorName(result));
    }
    UsbDescriptor descriptor;
    if (handle.deviceDescriptor(descriptor) == 0) {
        std::string serial;
        if (knownSerial != nullptr) {
            serial = *knownSerial;
        } else if (descriptor.serialIndex != 0 && !mExit) {
            const int read = handle.stringAscii(descriptor.serialIndex, serial, 256);
            if (read < 0) {
                MLOG(kLogFailure, "Serial Number, get failed:%d", read);
            } else {
                MLOG(kLogNormal, "Serial Number:%s", serial.c_str());
            }
        }
        updateUsbInfo(usb::uint16ToHexString(descriptor.vendorId), usb::uint16ToHexString(descriptor.productId),
                      serial, usb::formatUsbVersion(descriptor.bcdUsb));
    }
    handle.releaseInterface(0);
    return result;
}

int HicarUsbManager::switchWantedDevice(const std::string& wanted, std::vector<std::uint8_t>& message)
{
    std::vector<std::unique_ptr<usb::CUsbDevice>> devices;
    if (mBackend->listDevices(devices) != 0) {
        MLOG(kLogFailure, "get usb device list failed");
        return -1;
    }
    MLOG(kLogNormal, "usb device count:%d", static_cast<int>(devices.size()));
    for (const auto& device : devices) {
        UsbDescriptor descriptor;
        const int described = device->descriptor(descriptor);
        if (described != 0) {
            MLOG(kLogFailure, "get device descriptor fail:%s", CUsbBackend::errorName(described));
            return -1;
        }
        if (!isHuaweiPhone(descriptor.vendorId) || descriptor.serialIndex == 0 || mExit) {
            continue;
        }
        std::unique_ptr<CUsbHandle> handle;
        const int opened = device->open(handle);
        if (opened != 0) {
            MLOG(kLogFailure, "usb open failed:%s", CUsbBackend::errorName(opened));
            continue;
        }
        std::string serial;
        const int read = handle->stringAscii(descriptor.serialIndex, serial, 20);
        if (read < 0) {
            MLOG(kLogFailure, "get usb descriptor failed:%s", CUsbBackend::errorName(read));
            continue;
        }
        MLOG(kLogNormal, "%04x:%04x, Serial Number:%s", descriptor.vendorId, descriptor.productId, serial.c_str());
        if (serial.compare(0, 20, wanted, 0, 20) == 0) {
            return switchDevice(*handle, message, &serial);
        }
    }
    // No attached phone has the serial number: the switch failed, so that nobody waits for a
    // network interface that will not come.
    MLOG(kLogFailure, "no HiCar phone with serial number %s", wanted.c_str());
    return kNotFound;
}

int HicarUsbManager::sendUsbControlMessage()
{
    try {
        if (mExit) {
            MLOG(kLogFailure, "The usb context has been released.");
            return -1;
        }
        std::vector<std::uint8_t> message = fillUsbControlMessage();
        const std::string wanted = CPropertyPool::getInstance().GetPropertyValueString(HICAR_PROP_CONNECT_SERIAL);
        MLOG(kLogNormal, "serial number wants to connect:%s", wanted.c_str());
        int result = 0;
        if (wanted.empty()) {
            std::unique_ptr<CUsbHandle> handle;
            if (mBackend->openDevice(mVendorId, mProductId, handle) != 0) {
                MLOG(kLogFailure, "Failed to open device");
                return -1;
            }
            result = switchDevice(*handle, message, nullptr);
        } else {
            result = switchWantedDevice(wanted, message);
        }
        if (result == static_cast<int>(message.size())) {
            return 0;
        }
        MLOG(kLogFailure, "switch ncm failed: %s", CUsbBackend::errorName(result));
        return result < 0 ? result : -1;
    } catch (const std::exception& error) {
        MLOG(kLogFailure, "Send usb control message exception,%s", error.what());
        return -1;
    }
}

} // namespace morvin
