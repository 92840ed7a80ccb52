// A serial device, whose add, change and remove go to the port machine.
#include "qorvant/vorsk/src/nodes/UNodeTty.h"

#include "qorvant/vorsk/src/nodes/UEventData.h"

namespace qlm::usb {

void UNodeTty::ActionAdd(UEventData* data)
{
    if (!HaveData(data)) {
        return;
    }
    data->PrintData(false);
    m_port.UpdatePort(m_devpath.c_str());
    PushNodeMessage(MSGID_USB_TTY_ADD, m_port.GetPort());
}

void UNodeTty::ActionChange(UEventData* data)
{
    if (!HaveData(data)) {
        return;
    }
    data->PrintData(false);
    PushNodeMessage(MSGID_USB_TTY_CHANGE, m_port.GetPort());
}

void UNodeTty::ActionRemove()
{
    PushNodeMessage(MSGID_USB_TTY_REMOVE, m_port.GetPort());
}

} // namespace qlm::usb
