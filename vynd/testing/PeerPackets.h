#pragma once

// Packets of vynd's IPC peers (the connection manager, the technology processes) as the tests
// that play them build and read them: a message id, then the payload.

#include <cstdint>
#include <cstring>
#include <string>

namespace vyn::testing {

inline std::string packet(int32_t id, const std::string& payload)
{
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &id, 4);
    return bytes + payload;
}

// The message id of a packet; -1 for one too short to hold it.
inline int32_t idOf(const std::string& bytes)
{
    int32_t id = -1;
    if (bytes.size() >= 4) {
        std::memcpy(&id, bytes.data(), 4);
    }
    return id;
}

// The 32-bit number at `offset`; 0 past the end.
inline int32_t intAt(const std::string& bytes, std::size_t offset)
{
    int32_t value = 0;
    if (bytes.size() >= offset + 4) {
        std::memcpy(&value, bytes.data() + offset, 4);
    }
    return value;
}

// The text of the `size`-byte field at `offset`, up to its first NUL.
inline std::string textAt(const std::string& bytes, std::size_t offset, std::size_t size)
{
    const std::string field = bytes.substr(offset, size);
    return field.substr(0, field.find('\0'));
}

inline void putInt(std::string& record, std::size_t offset, int32_t value)
{
    std::memcpy(record.data() + offset, &value, 4);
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
