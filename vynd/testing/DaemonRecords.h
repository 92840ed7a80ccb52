#pragma once

// Packets of the connection manager as the tests that play it send them to vynd.

#include <cstdint>
#include <cstring>
#include <string>

namespace vyn::testing {

// A projection packet: the message id, then the payload.
inline std::string packet(int32_t id, const std::string& payload)
{
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &id, 4);
    return bytes + payload;
}

// A known-device list (1003) with one phone "A1" and the state of one of its services, by
// service type (2 CarPlay wired, 13 HiCar wired).
inline std::string knownDeviceList(int serviceType, uint8_t state)
{
    std::string record(169, '\0');
    record.replace(0, 2, "A1");
    record.replace(5, 6, "iPhone");
    record[151 + serviceType] = static_cast<char>(state);
    record[166] = 15;
    record[167] = 15;
    std::string payload(1 + 169 * 10, '\0');
    payload[0] = 1;
    payload.replace(1, 169, record);
    return packet(1003, payload);
}

} // namespace vyn::testing
