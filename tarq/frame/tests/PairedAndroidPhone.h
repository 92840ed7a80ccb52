#pragma once
// The Android phone the Bluetooth application has paired, as the process tests play the
// application: its paired-device record and the reports of its Android Auto serial port.

#include "libmesquite/include/BtWifiPackets.h"

#include <cstdint>
#include <cstring>

namespace tarq::test {

// The phone's address as the application's records carry it: least significant byte first
// ("22:33:44:55:66:88").
constexpr uint8_t kAndroidRawAddress[6] = {0x88, 0x66, 0x55, 0x44, 0x33, 0x22};

// The application's paired-device list: the phone, named "Android", with hands-free, audio and a
// serial port.
inline qlm::Indicate_Update_BT_Trust_Device pairedAndroidPhone()
{
    qlm::Indicate_Update_BT_Trust_Device list{};
    list.count = 1;
    auto* record = reinterpret_cast<uint8_t*>(&list.devices[0]);
    std::memcpy(record, "00001\x0c\x02\x5a", 8);
    std::memcpy(list.devices[0].address, kAndroidRawAddress, 6);
    std::memcpy(record + 14, "Android", 7);
    record[80] = 0x43;  // hands-free, audio, serial port
    record[105] = 1;
    record[106] = 1;
    return list;
}

// A report of the phone's serial port on "/dev/rfcomm1": the profile (1 Android Auto) and the
// connection state (2 connected, 4 gone).
inline qlm::BtSppPayload androidSerialPort(int32_t uuidType, int32_t status,
                                           const uint8_t (&address)[6] = kAndroidRawAddress)
{
    qlm::BtSppPayload report{};
    std::memcpy(report.address, address, 6);
    std::strcpy(report.nodePath, "/dev/rfcomm1");
    report.uuidType = uuidType;
    report.connectionStatus = status;
    return report;
}

} // namespace tarq::test
