// Puts one phone into the known-device database of the isolated data directory before the
// daemon starts, as an earlier run of the daemon would have left it.
// Usage: libqlm_test_seed_known <device id> <technology> <Bluetooth MAC> <WLAN interface> <WLAN IP>
//        [<link key>]
// The phone supports that one technology; with a link key (32 hexadecimal digits; empty for
// none) it is paired over Bluetooth.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/DeviceRecord.h"
#include "common/DeviceText.h"
#include "tarq/store/QlmDeviceProvider.h"

int main(int argc, char** argv)
{
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr, "usage: %s ID TECHNOLOGY BT_MAC WLAN_INTERFACE WLAN_IP [LINK_KEY]\n", argv[0]);
        return 2;
    }
    const unsigned long technology = std::strtoul(argv[2], nullptr, 10);
    if (technology >= kTechnologyCount) {
        std::fprintf(stderr, "technology out of range: %s\n", argv[2]);
        return 2;
    }
    DEVICE device{};
    setAttributeText(device, ATTR_UNIQUE_ID, argv[1]);
    setAttributeText(device, ATTR_BT_MAC, argv[3]);
    setAttributeText(device, ATTR_WLAN_INTERFACE_NAME, argv[4]);
    setAttributeText(device, ATTR_WLAN_IP, argv[5]);
    device.mSessionState[technology] = SESSION_STATE_SUPPORTED;
    const std::string key = argc == 7 ? argv[6] : "";
    if (!key.empty()) {
        if (key.size() != 2 * DEVICE_LINK_KEY_SIZE) {
            std::fprintf(stderr, "a link key is 32 hexadecimal digits: %s\n", key.c_str());
            return 2;
        }
        for (std::size_t i = 0; i < DEVICE_LINK_KEY_SIZE; ++i) {
            device.mBtLinkKey[i] = static_cast<std::uint8_t>(std::strtoul(key.substr(2 * i, 2).c_str(), nullptr, 16));
        }
    }
    tarq::QlmDeviceProvider provider;
    if (!provider.addDevice(DLIST_KNOWN, device)) {
        std::fprintf(stderr, "addDevice failed\n");
        return 1;
    }
    return 0;
}
