#pragma once

// The phone names the service keeps: cut to the daemon's capability record.

#include <string>

namespace selkra {

// The longest phone name the service keeps: the daemon's capability record holds 31 characters.
constexpr std::size_t kPhoneNameMax = 31;

// A phone's name as the phone or its hotspot gave it (a lease's host name, an SSID), fit for a
// log line and the daemon's record: control characters left out, cut to kPhoneNameMax bytes
// before the first character that does not fit whole.
std::string phoneNameText(const std::string& raw);

} // namespace selkra
