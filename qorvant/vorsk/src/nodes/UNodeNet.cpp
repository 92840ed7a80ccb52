// A network interface, whose add and remove go to the port machine.
#include "qorvant/vorsk/src/nodes/UNodeNet.h"

#include "qorvant/vorsk/src/nodes/UEventData.h"

namespace qlm::usb {

void UNodeNet::ActionAdd(UEventData* data)
{
    if (!HaveData(data)) {
        return;
    }
    data->PrintData(false);
    m_port.UpdatePort(m_devpath.c_str());
    PushNodeMessage(MSGID_USB_NET_ADD, m_port.GetPort());
}

void UNodeNet::ActionRemove()
{
    PushNodeMessage(MSGID_USB_NET_REMOVE, m_port.GetPort());
}

} // namespace qlm::usb
