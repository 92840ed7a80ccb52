#pragma once

// Reading the fixed records that peer processes send in their IPC packets. A peer is another
// process of the head unit, and one wrong byte from it must never take a service down, so a
// record is only ever read through these helpers:
//
// - `wire::readRecord` copies a record out of a packet only when the packet holds all of it (a
//   packet may arrive at any alignment, and may be longer than the record: later versions of a
//   peer append fields).
// - A yes/no field of a record is a `wire::Flag`, never a `bool`: copying a byte other than 0
//   or 1 into a `bool` and reading it is undefined behaviour, and the sanitizer build aborts on
//   it. A flag keeps the byte as it came and reads it as "not 0", which is what every peer means
//   by it; no value of the byte is an error.
// - `wire::inRange` and `wire::countFits` say whether an enumeration value or a count that will
//   index an array, bound a loop or move an offset lies inside what the receiver has room for.
//   The receiver logs one line for a value outside and drops the packet, as for a short one.
// - `wire::textOf` reads a text field to its first NUL or to the end of the field, so a field
//   without its NUL is never read past.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

namespace wire {

// One byte of a record that says yes (any value but 0) or no (0).
class Flag {
public:
    Flag() = default;
    constexpr Flag(bool value) : mByte(value ? 1 : 0) {}

    constexpr operator bool() const { return mByte != 0; }
    // The byte as the peer sent it.
    constexpr uint8_t byte() const { return mByte; }

private:
    uint8_t mByte;
};
static_assert(sizeof(Flag) == 1 && alignof(Flag) == 1);
static_assert(std::is_trivially_copyable_v<Flag> && std::is_standard_layout_v<Flag>);
static_assert(std::is_trivially_default_constructible_v<Flag>);

// Every type that a packet's bytes are copied into: no `bool` (see `Flag`), no pointers or
// objects that own memory.
template <typename T>
constexpr bool isWireRecord = std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T> &&
                              !std::is_same_v<std::remove_cv_t<T>, bool> && !std::is_pointer_v<T>;

// Copies the record at `data` into `out` when `length` bytes hold all of it; false (and `out`
// untouched) for a missing or shorter packet.
template <typename T>
bool readRecord(const void* data, std::size_t length, T& out)
{
    static_assert(isWireRecord<T>, "a record read from a packet must be a plain record without bool");
    if (data == nullptr || length < sizeof(T)) {
        return false;
    }
    std::memcpy(&out, data, sizeof(T));
    return true;
}

// The same for the record at `offset` of the packet.
template <typename T>
bool readRecordAt(const void* data, std::size_t length, std::size_t offset, T& out)
{
    if (data == nullptr || offset > length) {
        return false;
    }
    return readRecord(static_cast<const char*>(data) + offset, length - offset, out);
}

// A copy of the record at `data`, which the caller has checked to hold all of it (a packet
// whose length was checked against the record when it arrived).
template <typename T>
T recordAt(const void* data)
{
    static_assert(isWireRecord<T>, "a record read from a packet must be a plain record without bool");
    T record;
    std::memcpy(&record, data, sizeof(T));
    return record;
}

// Whether `value` (an enumeration's value or its underlying number) lies in `first`..`last`.
template <typename T, typename U>
constexpr bool inRange(T value, U first, U last)
{
    using Number = std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::common_type<T>>;
    using Bound = std::conditional_t<std::is_enum_v<U>, std::underlying_type<U>, std::common_type<U>>;
    const auto number = static_cast<long long>(static_cast<typename Number::type>(value));
    return number >= static_cast<long long>(static_cast<typename Bound::type>(first)) &&
           number <= static_cast<long long>(static_cast<typename Bound::type>(last));
}

// Whether a count read from a record (taken as the signed number of its bytes) is 0 to
// `capacity`.
template <typename T>
constexpr bool countFits(T count, std::size_t capacity)
{
    static_assert(std::is_integral_v<T>);
    using Signed = std::make_signed_t<T>;
    const auto number = static_cast<long long>(static_cast<Signed>(count));
    return number >= 0 && static_cast<unsigned long long>(number) <= capacity;
}

// A text field, read to its first NUL or to the end of the field.
template <std::size_t N>
std::string textOf(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

} // namespace wire
