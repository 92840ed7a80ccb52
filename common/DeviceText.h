#pragma once

// The bounded reads of fixed-size text fields, safe on a peer's unterminated text.

#include <cstddef>
#include <string>

#include "common/DeviceRecord.h"

// Reads a fixed-size text field up to its first zero byte, never past its
// end, so an unterminated field from a peer stays safe.
std::string readBoundedText(const char* field, std::size_t fieldSize);

template <std::size_t N>
std::string readBoundedText(const char (&field)[N])
{
    return readBoundedText(field, N);
}

// The write rule of every 256-byte text slot of DEVICE: a non-empty value
// clears the slot and is copied with at most 255 characters; an empty value
// leaves the slot as it was. Answers whether the slot was written.
bool writeDeviceText(char (&slot)[DEVICE_TEXT_SIZE], const std::string& value);

// The text that a slot holds after the value is written by the rule above: the value up to
// its first zero byte, cut after 255 characters (empty when the write would change nothing).
std::string storedDeviceText(const std::string& value);

// Empties a 256-byte slot (all bytes zero).
void clearDeviceText(char (&slot)[DEVICE_TEXT_SIZE]);

// The text of one attribute of a record (up to its first zero byte); empty
// for a number that is no attribute index (ATTR_MAX and above).
std::string getAttributeText(const DEVICE& device, ATTRIBUTE_e attribute);

// Writes one attribute by the write rule above; answers whether it was written
// (never for a number that is no attribute index).
bool setAttributeText(DEVICE& device, ATTRIBUTE_e attribute, const std::string& value);
