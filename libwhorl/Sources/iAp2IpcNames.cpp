// Display names of client kinds, application modes and connection paths for the log.
#include "libwhorl/Sources/iAp2IpcHeader.h"

namespace whorl {

namespace {

// Turns client kinds, application modes and connection paths into fixed strings for log lines.
// Kinds and modes go through switches, while a path is looked up in one table whose rows carry
// both the registry's wording and the router's enumerator name. The parameters are plain integers,
// so a value outside the enums can arrive; it gets a fallback string, never null.
struct PathNames {
    int32_t path;
    const char* registryText;
    const char* routerText;
};

const PathNames kPathNames[] = {
    {CP_NONE, "Don't know device path", "CP_NONE"},
    {USB_PORT1, "USB Port 1(Maybe Front)", "USB_PORT1"},
    {USB_PORT2, "USB Port 2(Maybe Rear)", "USB_PORT2"},
    {iAP2_WIRED_IPOD1, "iPod USB Port 1", "iAP2_WIRED_IPOD1"},
    {iAP2_WIRED_IPOD2, "iPod USB Port 2", "iAP2_WIRED_IPOD2"},
    {iAP2_BT, "Bluetooth for CarPlay", "iAP2_BT"},
    {iAP2_BT2, "Bluetooth for CarPlay", "iAP2_BT2"},
    {iAP2_WIFI, "Wi-Fi", "iAP2_WIFI"},
    {iAP2_BT_IPOD1, "Bluetooth for IPOD 1", "iAP2_BT_IPOD1"},
    {iAP2_BT_IPOD2, "Bluetooth for IPOD 2", "iAP2_BT_IPOD2"},
    {iAP2_CONTROL, "iAP2_CONTROL", "iAP2_CONTROL"},
    {iAP2_MAX, "Invalied device path", "iAP2_MAX"},
};

const PathNames* pathNames(int32_t path)
{
    // Returns the address of a table row, which stays valid because the table has static storage.
    for (const PathNames& names : kPathNames) {
        if (names.path == path) {
            return &names;
        }
    }
    return nullptr;
}

} // namespace

const char* clientTypeName(int32_t type)
{
    switch (type) {
    case APPLICATION_TYPE: return "Application";
    case DEVICE_TYPE: return "Device";
    default: return "Invalied client type";
    }
}

const char* appModeName(int32_t mode)
{
    switch (mode) {
    case AM_NONE: return "None";
    case AM_CARPLAY: return "CarPlay";
    case AM_IPOD: return "iPod";
    case AM_EA: return "EA";
    default: return "Invalied Application mode";
    }
}

const char* devicePathName(int32_t path)
{
    const PathNames* names = pathNames(path);
    // An unlisted path such as 77 reads the same here as iAP2_MAX, which has a row.
    return names != nullptr ? names->registryText : "Invalied device path";
}

const char* routerPathName(int32_t path)
{
    const PathNames* names = pathNames(path);
    return names != nullptr ? names->routerText : "?";
}

} // namespace whorl
