// The MTP device table, looked up in libmtp loaded on first use.
#include "qorvant/vorsk/src/nodes/MtpDeviceTable.h"

#include <libmtp.h>

#include "common/SharedLibraryFunction.h"

namespace {

using SupportedDevicesList = int (*)(LIBMTP_device_entry_t**, int*);

// libmtp is loaded the first time a device is looked up, not with the program: its device
// table is large and full of relocated pointers, and loading it costs the daemon's start-up
// more than anything it is asked before the first USB device arrives. The library stays loaded
// for the life of the process, so the entries handed out stay valid.
SupportedDevicesList supportedDevicesList()
{
    static const SupportedDevicesList function = zorv::sharedLibraryFunction<SupportedDevicesList>(
        VORSK_LIBMTP_SONAME, "LIBMTP_Get_Supported_Devices_List");
    return function;
}

} // namespace

int get_vendor_product_flag(std::uint16_t vid, std::uint16_t pid, const char** vendorName, const char** productName,
                            std::uint32_t* flags)
{
    const SupportedDevicesList list = supportedDevicesList();
    LIBMTP_device_entry_t* entries = nullptr;
    int count = 0;
    if (list == nullptr || list(&entries, &count) != 0 || entries == nullptr) {
        return -1;
    }
    for (int i = 0; i < count; ++i) {
        if (entries[i].vendor_id == vid && entries[i].product_id == pid) {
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
