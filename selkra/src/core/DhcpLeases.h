#pragma once

// The lease facts of one address, read from the DHCP server's leases file.

#include <string>

namespace selkra {

// What the DHCP server's leases file tells of one address: its hardware address and host name,
// each empty when no lease gives it.
struct LeaseInfo {
    std::string mac;
    std::string name;
};

// Searches the text of a leases file ("lease <address> { ... }" blocks) for the address. Only a
// block that begins with "lease <address> {" exactly belongs to it (so 192.168.43.1 is not
// 192.168.43.10); each field is looked for inside its block; a later block's value replaces an
// earlier one, and the search ends at the first block after which both are known. A malformed block (no "{", no closing "}",
// a field without its end) ends the search with what the blocks before it gave. The host name
// comes as phoneNameText makes it, the hardware address without blanks and control characters.
LeaseInfo findLease(const std::string& leases, const std::string& ip);

} // namespace selkra
