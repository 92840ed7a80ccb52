#pragma once
// The MTP device table: whether a device is a known MTP device.

#include <cstdint>

// The MTP device table: 0 when the device is a known MTP device, with the vendor and product
// names of its entry (owned by the table, valid for the life of the process) and its flags;
// -1 otherwise (also when libmtp cannot be loaded). Backed by the device list of libmtp, loaded
// on the first look-up.
int get_vendor_product_flag(std::uint16_t vid, std::uint16_t pid, const char** vendorName, const char** productName,
                            std::uint32_t* flags);
