#pragma once

#include <algorithm>
#include <cstring>
#include <string>

// Packets of the fixed-layout records, as bytes on the wire and back.
template <typename Record>
std::string bytesOf(const Record& record, std::size_t length = sizeof(Record))
{
    return std::string(reinterpret_cast<const char*>(&record), length);
}

template <typename Record>
Record recordFrom(const std::string& bytes)
{
    Record record{};
    memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof(Record)));
    return record;
}

// The bytes that pairs of hexadecimal digits stand for, as `jorn-send` reads them.
inline std::string bytesOfHex(const std::string& hex)
{
    std::string bytes;
    for (std::size_t at = 0; at + 1 < hex.size(); at += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
    }
    return bytes;
}
