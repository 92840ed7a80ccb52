#pragma once
// Uevent datagrams as the kernel sends them (written by the USB phone stand-in's records).

#include "platform/usbphone/UsbRecords.h"

namespace qlm::usb::test {

using usbphone::uevent;

} // namespace qlm::usb::test
