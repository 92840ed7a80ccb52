#pragma once

#include "platform/hicarsdk/HiCarSdkTypes.h"

#include <cstdint>
#include <string>

namespace hicarsdk {

// The SDK's side of the transport drivers: it finds the tables that the engine exports by
// their names among the symbols the process has loaded, and calls their operations as the
// SDK does.
class TransportDrivers {
public:
    static constexpr const char* kBle = "g_fcAdaptBleOps";
    static constexpr const char* kBr = "g_fcDriverBrOps";
    static constexpr const char* kRecommend = "g_btRecommendAdapter";
    static constexpr const char* kUsb = "g_fcDriverUsbOps";
    static constexpr const char* kWifi = "g_fcDriverWifiOps";

    // The table exported under `symbol`, or null.
    static const DriverOps* find(const char* symbol);

    // Starts the USB driver with the link's address of the head unit and its port (at most
    // 15 characters of address, as the parameter record holds). -1 without the table.
    static int startUsb(const std::string& ip, std::int32_t port);
    // The Bluetooth address the "ble" or "br" driver answers, through a buffer of `size` bytes.
    static int queryBtMac(const char* symbol, std::string& mac, std::int32_t size = 32);
    // The USB driver's model answer: three model bytes, the sub-model byte and 1.
    static int queryUsbModel(std::uint8_t (&model)[5]);
    static int registerUsbChannel(const ChannelCallback* callback);
};

} // namespace hicarsdk
