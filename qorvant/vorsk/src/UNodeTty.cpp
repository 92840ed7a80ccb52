/*
 * Turns add, change and remove events of a serial node into messages for port 0, and drops an add
 * or change that comes without its data.
 */
#include "qorvant/vorsk/src/UNodeTty.h"

#include "qorvant/vorsk/src/UEventData.h"

namespace qlm::usb {

void UNodeTty::ActionAdd(UEventData* data)
{
    if (!HaveData(data)) {
        return;
    }
    data->PrintData(false);
    PushNodeMessage(MSGID_USB_TTY_ADD, 0);
}

void UNodeTty::ActionChange(UEventData* data)
{
    if (!HaveData(data)) {
        return;
    }
    data->PrintData(false);
    PushNodeMessage(MSGID_USB_TTY_CHANGE, 0);
}

void UNodeTty::ActionRemove()
{
    PushNodeMessage(MSGID_USB_TTY_REMOVE, 0);
}

} // namespace qlm::usb
