#pragma once
// The head unit's USB host controller and devices written below the sysfs root (the USB phone
// stand-in's records).

#include "platform/usbphone/UsbRecords.h"
#include "qorvant/vorsk/tests/Uevents.h"

namespace qlm::usb::test {

using usbphone::deviceUevent;
using usbphone::interfaceUevent;
using usbphone::kHost;
using usbphone::productValue;
using usbphone::recordDevice;
using usbphone::recordInterface;
using usbphone::RecordedUsb;
using usbphone::removalOf;
using usbphone::SysWriter;

} // namespace qlm::usb::test
