// Feeds arbitrary bytes to the two readers of what the kernel says of a device: a uevent datagram
// (as the event thread receives it) and the text of a device's uevent attribute (as the start-up
// scan reads it), and asks each for every value the service's nodes take from it.
#include "qorvant/vorsk/src/netlink/UDevData.h"
#include "qorvant/vorsk/src/netlink/UNetLinkData.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Every value a node takes from event data.
void readAll(qlm::usb::UEventData& data)
{
    (void)data.GetAction();
    (void)data.GetSubSystem();
    (void)data.GetDevPath();
    (void)data.GetUsbDevType();
    (void)data.GetBlockDevType();
    (void)data.GetDevName();
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
    data.GetProduct(&vendor, &product);
    std::uint8_t cls = 0;
    std::uint8_t subclass = 0;
    std::uint8_t protocol = 0;
    (void)data.GetInterfaceType(&cls, &subclass, &protocol);
    (void)data.GetCustomEvent();
    (void)data.GetCustomEventPort();
    (void)data.GetEnumerate();
    (void)data.GetExtconState();
    data.PrintData(false);
    data.PrintData(true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const char* text = reinterpret_cast<const char*>(bytes);
    qlm::usb::UNetLinkData datagram;
    if (datagram.ParseData(text, size)) {
        readAll(datagram);
    }
    // The attribute's text ends at its first zero byte, as libudev hands it over.
    const std::string attribute(text, size);
    qlm::usb::UDevData scanned;
    scanned.ParseParts("usb", "/devices/platform/17300000.usb/xhci-hcd.4.auto/usb1/1-1", "usb_device", "1-1",
                       attribute.c_str());
    readAll(scanned);
    return 0;
}
