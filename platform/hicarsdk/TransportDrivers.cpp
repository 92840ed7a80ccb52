#include "platform/hicarsdk/TransportDrivers.h"

#include <cstring>
#include <dlfcn.h>
#include <vector>

namespace hicarsdk {

const DriverOps* TransportDrivers::find(const char* symbol)
{
    return static_cast<const DriverOps*>(dlsym(RTLD_DEFAULT, symbol));
}

int TransportDrivers::startUsb(const std::string& ip, std::int32_t port)
{
    const DriverOps* usb = find(kUsb);
    if (usb == nullptr || usb->init == nullptr) {
        return -1;
    }
    UsbInitParam parameter{};
    std::strncpy(parameter.ip, ip.c_str(), sizeof parameter.ip - 1);
    parameter.port = port;
    return usb->init(&parameter, nullptr);
}

int TransportDrivers::queryBtMac(const char* symbol, std::string& mac, std::int32_t size)
{
    const DriverOps* driver = find(symbol);
    if (driver == nullptr || driver->getParam == nullptr) {
        return -1;
    }
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 0) + 1, '\x7f');
    BtMacParam parameter{size > 0 ? buffer.data() : nullptr, size};
    const int result = driver->getParam(GET_PARAM_BT_MAC, &parameter);
    if (result == 0) {
        mac.assign(buffer.data(), strnlen(buffer.data(), buffer.size()));
    }
    return result;
}

int TransportDrivers::queryUsbModel(std::uint8_t (&model)[5])
{
    const DriverOps* usb = find(kUsb);
    if (usb == nullptr || usb->getParam == nullptr) {
        return -1;
    }
    return usb->getParam(GET_PARAM_USB_MODEL, model);
}

int TransportDrivers::registerUsbChannel(const ChannelCallback* callback)
{
    const DriverOps* usb = find(kUsb);
    if (usb == nullptr || usb->registerChannelCallback == nullptr) {
        return -1;
    }
    return usb->registerChannelCallback(callback);
}

} // namespace hicarsdk
