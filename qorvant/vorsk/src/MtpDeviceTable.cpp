/*
 * Looks a vendor and product id up in the device list that libmtp carries. It returns 0 at the
 * first match and -1 when nothing matches or the list can't be had; on -1 no output is written.
 */
#include "qorvant/vorsk/src/MtpDeviceTable.h"

#include <libmtp.h>

int get_vendor_product_flag(std::uint16_t vid, std::uint16_t pid, const char** vendorName, const char** productName,
                            std::uint32_t* flags)
{
    LIBMTP_device_entry_t* entries = nullptr;
    int count = 0;
    if (LIBMTP_Get_Supported_Devices_List(&entries, &count) != 0 || entries == nullptr) {
        return -1;
    }
    for (int i = 0; i < count; ++i) {
        if (entries[i].vendor_id == vid && entries[i].product_id == pid) {
            // Each output is optional. The names are pointers into the list's entries, not copies,
            // so the caller must not free them.
            if (vendorName != nullptr) {
                *vendorName = entries[i].vendor;
            }
            if (productName != nullptr) {
                *productName = entries[i].product;
            }
            if (flags != nullptr) {
                *flags = entries[i].device_flags;
            }
            return 0;
        }
    }
    return -1;
}
