#pragma once
// A technology as it is logged: its number followed by its display name.

#include <string>

#include "common/Device.h"

// Helpers for the texts that the device lists log and parse.

std::string technologyText(TECHNOLOGY_e technology);

// An attribute as it is logged: its number followed by its display name.
std::string attributeText(ATTRIBUTE_e attribute);

// An attribute value as it may reach the log: the Wi-Fi passphrase is masked.
std::string attributeValueForLog(ATTRIBUTE_e attribute, const std::string& value);

// What the log shows in place of a link key: 32 "*", whatever the key holds.
const std::string& linkKeyMask();

// The leading decimal digits of a text as a number; 0 when there are none.
// A number too large for 32 bits gives the largest 32-bit value.
uint32_t leadingDecimal(const std::string& text);

// Whether the technology indexes the per-technology arrays of DEVICE.
bool isTechnologyIndex(TECHNOLOGY_e technology);

// A record's address as it is logged (0 for none).
unsigned long addressOf(const void* record);
