#pragma once

#include <cstring>

namespace qlm {

// A copy of the record at `bytes`; packets arrive at any alignment.
template <typename T>
T readRecord(const char* bytes)
{
    T record;
    std::memcpy(&record, bytes, sizeof(T));
    return record;
}

// Makes a text field read from a peer safe to use as a C string.
template <std::size_t N>
void terminate(char (&field)[N])
{
    field[N - 1] = '\0';
}

} // namespace qlm
