#include "qorvant/vorsk/src/USimpleNodes.h"

#include "qorvant/vorsk/src/UEventData.h"
#include "qorvant/vorsk/src/ULog.h"

namespace qlm::usb {

namespace {

bool haveData(UEventData* data)
{
    if (data == nullptr) {
        ULOG(kLogFailure, "event_data is null");
        return false;
    }
    return true;
}

} // namespace

void UNodeHidraw::ActionAdd(UEventData* data)
{
    if (!haveData(data)) {
        return;
    }
    m_port.UpdatePort(m_devpath.c_str());
    PushNodeMessage(MSGID_USB_HID_ADD, m_port.GetPort());
}

void UNodeHidraw::ActionRemove()
{
    PushNodeMessage(MSGID_USB_HID_REMOVE, m_port.GetPort());
}

void UNodeTty::ActionAdd(UEventData* data)
{
    if (!haveData(data)) {
        return;
    }
    data->PrintData(false);
    PushNodeMessage(MSGID_USB_TTY_ADD, 0);
}

void UNodeTty::ActionChange(UEventData* data)
{
    if (!haveData(data)) {
        return;
    }
    data->PrintData(false);
    PushNodeMessage(MSGID_USB_TTY_CHANGE, 0);
}

void UNodeTty::ActionRemove()
{
    PushNodeMessage(MSGID_USB_TTY_REMOVE, 0);
}

void UNodeNet::ActionAdd(UEventData* data)
{
    if (!haveData(data)) {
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

void UNodeUdc::ActionAdd(UEventData* data)
{
    if (!haveData(data)) {
        return;
    }
    data->PrintData(false);
    PushNodeMessage(MSGID_USB_UDC_ADD, 0);
}

void UNodeUdc::ActionChange(UEventData* data)
{
    if (!haveData(data)) {
        return;
    }
    data->PrintData(false);
    const E_CUSTOM_EVENT event = data->GetCustomEvent();
    ULOG(kLogNormal, "state:%d", event);
    if (event == CUSTOM_EVENT_SUSPEND) {
        PushNodeMessage(MSGID_USB_UDC_CHANGE, 0);
    }
}

void UNodeUdc::ActionRemove()
{
    PushNodeMessage(MSGID_USB_UDC_REMOVE, 0);
}

void UNodeExtcon::ActionAdd(UEventData* data)
{
    if (!haveData(data)) {
        return;
    }
    data->PrintData(false);
}

void UNodeExtcon::ActionChange(UEventData* data)
{
    if (!haveData(data)) {
        return;
    }
    data->PrintData(false);
    ULOG(kLogNormal, "state:%d", data->GetExtconState());
}

} // namespace qlm::usb
