// An extcon device, whose state is only logged.
#include "qorvant/vorsk/src/nodes/UNodeExtcon.h"

#include "qorvant/vorsk/src/nodes/UEventData.h"
#include "qorvant/vorsk/src/base/ULog.h"

namespace qlm::usb {

void UNodeExtcon::ActionAdd(UEventData* data)
{
    if (!HaveData(data)) {
        return;
    }
    data->PrintData(false);
}

void UNodeExtcon::ActionChange(UEventData* data)
{
    if (!HaveData(data)) {
        return;
    }
    data->PrintData(false);
    ULOG(kLogNormal, "state:%d", data->GetExtconState());
}

} // namespace qlm::usb
