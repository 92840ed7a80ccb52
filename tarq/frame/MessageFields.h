#pragma once
// The text of a fixed-size field of a message, read up to its terminator and never past the field.

#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>

namespace qlm {

// The text of a fixed-size field of a message, read up to its terminator and never past the
// field (a sender may fill the field completely).
template <std::size_t N>
std::string fieldText(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

// A copy of the record at the start of a message whose length the caller has checked.
template <typename Record>
Record readMsg(const char* msg)
{
    static_assert(std::is_trivially_copyable<Record>::value, "records are copied as bytes");
    Record record;
    std::memcpy(static_cast<void*>(&record), msg, sizeof(record));
    return record;
}

} // namespace qlm
