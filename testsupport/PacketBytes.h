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
