#pragma once

// Gives the USB link's interface its IPv4 address and sets it up.

#include <string>

namespace morvin::usb {

// Gives the interface the IPv4 address with netmask 255.255.255.0 and sets it up, through the
// kernel's interface calls. False, with `error` set, on failure.
bool configureLinkAddress(const std::string& interfaceName, const std::string& address, std::string& error);

} // namespace morvin::usb
