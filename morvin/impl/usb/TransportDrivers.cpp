// The transport drivers that the HiCar SDK finds by their exported names.

#include "morvin/impl/usb/TransportDrivers.h"

#include "morvin/impl/MorvinLog.h"
#include "morvin/impl/SystemConfig.h"
#include "morvin/impl/usb/NcmSwitchMessage.h"
#include "morvin/impl/usb/UsbManager.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

namespace morvin {

namespace {

// Guards the driver's state and callback: the SDK's thread initialises and registers, the
// USB thread reports plugs under it.
std::mutex gUsbDriverMutex;
// Set by the first usbDriverInit and left set by usbDriverDeinit, so the USB manager is
// initialised from here once per process.
bool gUsbDriverInitialised = false;
// Borrowed from whoever registers it, so the record must stay valid for as long as it is
// registered. A later registration replaces it.
const ChannelCallback* gUsbChannelCallback = nullptr;
// Atomic because it is read and written without the mutex.
std::atomic<bool> gWifiDriverInitialised{false};

// The configured Bluetooth address into the caller's {buffer, size} record.
int answerBtMac(GetParamsType type, void* parameter, const char* format)
{
    if (parameter == nullptr) {
        MLOG(kLogFailure, "paramType is invalid. paramType:%d.", type);
        return -1;
    }
    if (type != GET_PARAM_BT_MAC) {
        MLOG(kLogFailure, "unknown paramType:%d.", type);
        return -1;
    }
    std::string mac = HicarSystemConfig::mInstance.getBtMac();
    if (mac.empty()) {
        MLOG(kLogNormal, "Bluetooth MAC address is empty, using the default.");
        mac = usb::kDefaultBtMac;
    }
    auto* record = static_cast<BtMacParam*>(parameter);
    // A size of at least 1 is required, or the size - 1 below would drop under zero and become a
    // huge count.
    if (record->buffer == nullptr || record->size <= 0) {
        MLOG(kLogFailure, "paramType is invalid. paramType:%d.", type);
        return -1;
    }
    // At most size - 1 characters, so that the terminator stays inside the caller's buffer.
    const std::size_t count = std::min(mac.size(), static_cast<std::size_t>(record->size - 1));
    // The 17 characters of a full address need a size of 18; a size of 6 yields "00:11" and the
    // terminator.
    std::memcpy(record->buffer, mac.data(), count);
    record->buffer[count] = '\0';
    MLOG(kLogNormal, format, record->buffer);
    return 0;
}

} // namespace

// Keeps no state: initialising and shutting down this driver just log and report 0, and
// bleGetParam works without either.
int HicarBleDriver::bleDriverInit(const void*, const char*)
{
    MLOG(kLogDetail, "Enter");
    return 0;
}

int HicarBleDriver::bleDriverDeinit(const void*)
{
    MLOG(kLogDetail, "Enter");
    return 0;
}

int HicarBleDriver::bleSetParam(SetParamsType type, const void*)
{
    MLOG(kLogDetail, "Enter, paramType:%d", type);
    return 0;
}

int HicarBleDriver::bleGetParam(GetParamsType type, void* parameter)
{
    MLOG(kLogDetail, "Enter, paramType:%d", type);
    // The log text is handed over as a format, so it must contain exactly one %s for the address.
    return answerBtMac(type, parameter, "get ble mac:%s");
}

int HicarBrDriver::brDriverInit(const void*, const char*)
{
    MLOG(kLogDetail, "Enter");
    return 0;
}

int HicarBrDriver::brDriverDeinit(const void*)
{
    MLOG(kLogDetail, "Enter");
    return 0;
}

int HicarBrDriver::brSetParam(SetParamsType type, const void*)
{
    MLOG(kLogDetail, "Enter, paramType:%d", type);
    return 0;
}

int HicarBrDriver::brGetParam(GetParamsType type, void* parameter)
{
    MLOG(kLogDetail, "Enter, paramType:%d", type);
    return answerBtMac(type, parameter, "Enter, get br mac:%s");
}

// The callback is not kept, so no channel events come from this driver.
int HicarBrDriver::brRegisterChannelCallback(const ChannelCallback*)
{
    MLOG(kLogDetail, "Enter");
    return 0;
}

// Marks the driver initialised, hands the address and port to the USB manager, then asks it to
// report plug changes. A repeated call returns 0 early and ignores its parameter, so a new address
// or port has no effect.
int HicarUsbDriver::usbDriverInit(const void* parameter, const char*)
{
    MLOG(kLogDetail, "Enter");
    {
        // The lock covers only the flag. notifyUsbPlugStatus takes the same non-recursive mutex,
        // so a plug reported on this thread during the manager calls below would deadlock if it
        // were still held.
        std::lock_guard<std::mutex> lock(gUsbDriverMutex);
        if (gUsbDriverInitialised) {
            MLOG(kLogNormal, "usb driver has been inited");
            return 0;
        }
        gUsbDriverInitialised = true;
    }
    std::string ip;
    int port = 0;
    if (parameter != nullptr) {
        const auto* record = static_cast<const UsbInitParam*>(parameter);
        // The length is bounded by the field's size, so an address that fills it without a
        // terminator is still read correctly.
        ip.assign(record->ip, strnlen(record->ip, sizeof record->ip));
        port = record->port;
    }
    MLOG(kLogNormal, "nearby set ip: %s, port: %d", ip.c_str(), port);
    // Without a parameter record the manager is given an empty address and port 0.
    HicarUsbManager& manager = HicarUsbManager::getInstance();
    manager.init(ip, static_cast<std::uint16_t>(port));
    manager.registerPluginChangeCallback([](UsbPlugStatus status) { notifyUsbPlugStatus(status); });
    return 0;
}

int HicarUsbDriver::usbDriverDeinit(const void*)
{
    MLOG(kLogDetail, "Enter");
    return 0;
}

// Writes five bytes, so the caller's buffer must hold at least that many: four from the model id,
// then a 1. The default "00040900" gives 00 04 09 00 01.
int HicarUsbDriver::usbGetParam(GetParamsType type, void* parameter)
{
    MLOG(kLogDetail, "Enter, paramType:%d", type);
    if (type != GET_PARAM_USB_MODEL || parameter == nullptr) {
        MLOG(kLogFailure, "unknown paramType:%d.", type);
        return -1;
    }
    std::string modelId = HicarSystemConfig::mInstance.getModelId();
    if (modelId.empty()) {
        MLOG(kLogNormal, "Car model ID is empty, using the default.");
        modelId = usb::kDefaultModelId;
    }
    auto* model = static_cast<std::uint8_t*>(parameter);
    for (std::size_t pair = 0; pair < 4; ++pair) {
        std::uint8_t value = 0;
        // Parsing stops at the first bad pair. Bytes from there up to the fourth keep what the
        // caller had in them, and the call still returns 0.
        if (!usb::hexPair(modelId, pair * 2, value)) {
            MLOG(kLogFailure, "Car model ID is not right,%s", modelId.c_str());
            break;
        }
        model[pair] = value;
    }
    model[4] = 1;
    MLOG(kLogNormal, "ModelId:%02X%02X%02X%02X", model[0], model[1], model[2], model[3]);
    return 0;
}

// Replaces any earlier callback; passing null turns the notifications off.
int HicarUsbDriver::usbRegisterChannelCallback(const ChannelCallback* callback)
{
    MLOG(kLogDetail, "Enter");
    std::lock_guard<std::mutex> lock(gUsbDriverMutex);
    gUsbChannelCallback = callback;
    return 0;
}

// Turns a plug status into a channel event, 1 for plugged and 3 for unplugged, and passes it to
// the registered callback. Any other status is logged and dropped.
void HicarUsbDriver::notifyUsbPlugStatus(int status)
{
    MLOG(kLogNormal, "usb plugin status change [%s]", status == USB_PLUGGED ? "plugin" : "unplug");
    int event = 0;
    if (status == USB_PLUGGED) {
        event = 1;
    } else if (status == USB_UNPLUGGED) {
        event = 3;
    } else {
        return;
    }
    const ChannelCallback* callback = nullptr;
    {
        // Only the pointer is copied under the lock. The call happens outside it, so the callback
        // may register another one without deadlock, but a callback replaced at that moment can
        // still be called once more.
        std::lock_guard<std::mutex> lock(gUsbDriverMutex);
        callback = gUsbChannelCallback;
    }
    // An event that arrives before registration is lost: nothing is queued for a later callback.
    if (callback != nullptr && callback->onChannelEvent != nullptr) {
        MLOG(kLogNormal, "send nearby event type [%d]", event);
        callback->onChannelEvent(6, event, nullptr, 0);
    }
}

int HicarWifiDriver::wifiDriverInit(const void*, const char*)
{
    MLOG(kLogDetail, "Enter");
    // The only state of this driver. wifiDriverDeinit does not clear it, so isInitialised stays
    // true after the first call.
    gWifiDriverInitialised = true;
    return 0;
}

int HicarWifiDriver::wifiDriverDeinit(const void*)
{
    MLOG(kLogDetail, "Enter");
    return 0;
}

int HicarWifiDriver::wifiSetParam(SetParamsType type, const void*)
{
    MLOG(kLogDetail, "Enter, type:%d", type);
    return 0;
}

// Both arguments are ignored and no channel is opened; the 0 only acknowledges the call.
int HicarWifiDriver::wifiCreateChannel(const void*, const void*)
{
    MLOG(kLogDetail, "Enter");
    return 0;
}

int HicarWifiDriver::wifiRegisterChannelCallback(const ChannelCallback*)
{
    MLOG(kLogDetail, "Enter");
    return 0;
}

bool HicarWifiDriver::isInitialised()
{
    return gWifiDriverInitialised;
}

} // namespace morvin

extern "C" {

using morvin::HicarBleDriver;
using morvin::HicarBrDriver;
using morvin::HicarUsbDriver;
using morvin::HicarWifiDriver;

// The initialisers are positional: name, description, init, deinit, set and get parameter, then
// further on create channel and, last, register callback. A function in the wrong slot may still
// compile when the signatures match, as init and deinit take different arguments but the BLE and
// BR versions do not.
const DriverOps g_fcAdaptBleOps = {"ble", "ble driver", HicarBleDriver::bleDriverInit, HicarBleDriver::bleDriverDeinit,
                                   HicarBleDriver::bleSetParam, HicarBleDriver::bleGetParam, {}, nullptr, {}, nullptr};
const DriverOps g_fcDriverBrOps = {"br", "br driver", HicarBrDriver::brDriverInit, HicarBrDriver::brDriverDeinit,
                                   HicarBrDriver::brSetParam, HicarBrDriver::brGetParam, {}, nullptr, {},
                                   HicarBrDriver::brRegisterChannelCallback};
// Carries a name and description only; all its function slots are null.
const DriverOps g_btRecommendAdapter = {"recommend", "recommend driver", nullptr, nullptr, nullptr, nullptr, {},
                                        nullptr, {}, nullptr};
// The null after usbDriverDeinit is the set-parameter slot, which this driver does not offer.
const DriverOps g_fcDriverUsbOps = {"usb", "usb driver", HicarUsbDriver::usbDriverInit, HicarUsbDriver::usbDriverDeinit,
                                    nullptr, HicarUsbDriver::usbGetParam, {}, nullptr, {},
                                    HicarUsbDriver::usbRegisterChannelCallback};
// The one table with a create-channel function; its get-parameter slot is null.
const DriverOps g_fcDriverWifiOps = {"wifi", "wifi driver", HicarWifiDriver::wifiDriverInit,
                                     HicarWifiDriver::wifiDriverDeinit, HicarWifiDriver::wifiSetParam, nullptr, {},
                                     HicarWifiDriver::wifiCreateChannel, {}, HicarWifiDriver::wifiRegisterChannelCallback};
}
