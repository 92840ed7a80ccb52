// A HID device, whose add and remove go to the port machine.
#include "qorvant/vorsk/src/nodes/UNodeHidraw.h"

#include "qorvant/vorsk/src/nodes/UEventData.h"

namespace qlm::usb {

void UNodeHidraw::ActionAdd(UEventData* data)
{
    if (!HaveData(data)) {
        return;
    }
    m_port.UpdatePort(m_devpath.c_str());
    PushNodeMessage(MSGID_USB_HID_ADD, m_port.GetPort());
}

void UNodeHidraw::ActionRemove()
{
    PushNodeMessage(MSGID_USB_HID_REMOVE, m_port.GetPort());
}

} // namespace qlm::usb
