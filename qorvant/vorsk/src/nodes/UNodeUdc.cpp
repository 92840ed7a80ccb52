// The head unit's own USB device controller (gadget side).
#include "qorvant/vorsk/src/nodes/UNodeUdc.h"

#include "qorvant/vorsk/src/nodes/UEventData.h"
#include "qorvant/vorsk/src/base/ULog.h"

namespace qlm::usb {

// Registers the controller with the port machine and later tells it of a suspend or a removal; the
// port is worked out from the path at the add and reused afterwards, so the add has to come first.
void UNodeUdc::ActionAdd(UEventData* data)
{
    if (!HaveData(data)) {
        return;
    }
    data->PrintData(false);
    m_port.UpdatePort(m_devpath.c_str());
    PushNodeMessage(MSGID_USB_UDC_ADD, m_port.GetPort());
}

void UNodeUdc::ActionChange(UEventData* data)
{
    if (!HaveData(data)) {
        return;
    }
    data->PrintData(false);
    const E_CUSTOM_EVENT event = data->GetCustomEvent();
    ULOG(kLogNormal, "state:%d", event);
    // Other custom events end with the log line above.
    if (event == CUSTOM_EVENT_SUSPEND) {
        PushNodeMessage(MSGID_USB_UDC_CHANGE, m_port.GetPort());
    }
}

void UNodeUdc::ActionRemove()
{
    PushNodeMessage(MSGID_USB_UDC_REMOVE, m_port.GetPort());
}

} // namespace qlm::usb
