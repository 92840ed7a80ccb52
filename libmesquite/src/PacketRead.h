#pragma once
// Reads a record out of a packet that arrives at any alignment.

#include "common/WireRecord.h"

#include <cstddef>

namespace qlm {

// A copy of the record at `bytes`; packets arrive at any alignment.
template <typename T>
T readRecord(const char* bytes)
{
    return wire::recordAt<T>(bytes);
}

// Makes a text field read from a peer safe to use as a C string.
template <std::size_t N>
void terminate(char (&field)[N])
{
    field[N - 1] = '\0';
}

} // namespace qlm
