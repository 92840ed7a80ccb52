// The phone manager's serialisation of the device list for the projection service.
#include "libfarrow/src/PhoneManagerAction.h"
#include "libfarrow/src/PhoneManagerActionParts.h"

#include "common/IpcPeerId.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "libmesquite/include/TarqMessages.h"
#include "libmesquite/src/KLog.h"
#include "libmesquite/src/Mesquite.h"
#include "libmesquite/src/QlmKFrame.h"
#include "libmesquite/src/QlmMessage.h"
#include "platform/jorn/Interface.h"
#include "platform/jorn/Message.h"

#include <cstring>

namespace qlm {

using namespace action_parts;

// ---------------------------------------------------------------------------------------------
// Device-list serialisation.

void PhoneManagerAction::FillDevice(const IntenalDevice& device, int index, bool knownList, QlmBraxDevice& out)
{
    copyText(out.mDeviceId, device.deviceId.c_str(), sizeof(out.mDeviceId));
    copyText(out.mDeviceName, device.deviceName.c_str(), sizeof(out.mDeviceName));
    copyText(out.mBtMac, device.btMac.c_str(), sizeof(out.mBtMac));
    copyText(out.mBtDeviceClass, device.btDeviceClass.c_str(), sizeof(out.mBtDeviceClass));
    // The three numeric ids travel as text; the last argument is only a label for the kind of id.
    formatHexId(out.mProductId, device.productId, "product id");
    formatHexId(out.mVendorId, device.vendorId, "vendor id");
    formatHexId(out.mVersion, device.version, "version");
    copyText(out.mWlanMac, device.wlanMac.c_str(), sizeof(out.mWlanMac));
    out.mStateHFP = device.serviceStateHFP;
    out.mStateA2DP = device.serviceStateA2DP;
    out.mStateCPWired = device.serviceStateCPWired;
    out.mStateCPWL = device.serviceStateCPWL;
    out.mStateAAWired = device.serviceStateAAWired;
    out.mStateAAWL = device.serviceStateAAWL;
    out.mStateMLWired = device.serviceStateMLWired;
    out.mStateMLWL = device.serviceStateMLWL;
    out.mStateCLWired = device.serviceStateCLWired;
    out.mStateCLWL = device.serviceStateCLWL;
    out.mStateMAP = device.serviceStateMAP;
    out.mStatePBAP = device.serviceStatePBAP;
    out.mStateSPP = device.serviceStateSPP;
    out.mStateHCWired = device.serviceStateHCWired;
    out.mStateHCWL = device.serviceStateHCWL;

    uint8_t first = E_VYN_TECH_NONE;
    uint8_t second = E_VYN_TECH_NONE;
    // Turns the selection stored for this device into at most two offered technologies. Only
    // wireless CarPlay fills both, with HFP first and CarPlay second; without a matching selection
    // both stay E_VYN_TECH_NONE.
    switch (mPhoneManagerInfo->FindSelection(device.deviceId.c_str())) {
    case E_SELECTION_CPWIRED:
        first = E_VYN_TECH_CP_WIRED;
        break;
    case E_SELECTION_AAWIRED:
        first = E_VYN_TECH_AA_WIRED;
        break;
    case E_SELECTION_CPWL:
        first = E_VYN_TECH_HFP;
        second = E_VYN_TECH_CP_WIRELESS;
        break;
    case E_SELECTION_AAWL:
        // While an HMI request is pending, the wireless Android Auto selection is held back, and
        // the record looks as if nothing were selected. It is offered in a list built after
        // mHmiRequest has been cleared.
        if (mPhoneManagerInfo->mHmiRequest) {
            KLOG_INFO("skip aawl selection because hmi request isn't completed");
        } else {
            first = E_VYN_TECH_AA_WIRELESS;
        }
        break;
    case E_SELECTION_MLWL:
        first = E_VYN_TECH_ML_WIRELESS;
        break;
    case E_SELECTION_HCWIRED:
        first = E_VYN_TECH_HC_WIRED;
        break;
    default:
        break;
    }
    out.mFirstOffered = first;
    out.mSecondOffered = second;

    // Reset for each record, since the flags below are added with OR. Records of the discovered
    // list always keep 0.
    out.mFlags = 0;
    if (knownList) {
        if (device.deviceId == mPhoneManagerInfo->mForegroundPhoneId) {
            out.mFlags |= kDeviceFlagForeground;
        }
        // The state is tested as a bit mask because other bits may be set beside
        // kSessionConnected. The flag marks only the first connected update: with a count of 1 it
        // is set, with 2 it no longer is.
        if ((device.serviceStateA2DP & kSessionConnected) != 0 && device.connectedUpdateCntA2DP == 1) {
            out.mFlags |= kDeviceFlagFirstA2dp;
        }
    }
    KLOG_DEBUG("[%s%d] id:%s name:%s btmac:%s hfp:%x a2dp:%x spp:%x vid:%s pid:%s version:%s cpwl:%x cp:%x aawl:%x "
              "aa:%x mlwl:%x ml:%x clwl:%x cl:%x hcwl:%x hc:%x serviceSelection:%d,%d foregroundPhone:%d firstA2dp:%d ",
              knownList ? "known" : "discover", index, out.mDeviceId, out.mDeviceName, out.mBtMac, out.mStateHFP,
              out.mStateA2DP, out.mStateSPP, out.mVendorId, out.mProductId, out.mVersion, out.mStateCPWL,
              out.mStateCPWired, out.mStateAAWL, out.mStateAAWired, out.mStateMLWL, out.mStateMLWired, out.mStateCLWL,
              out.mStateCLWired, out.mStateHCWL, out.mStateHCWired, out.mFirstOffered, out.mSecondOffered,
              out.mFlags & kDeviceFlagForeground, (out.mFlags & kDeviceFlagFirstA2dp) != 0 ? 1 : 0);
}

int PhoneManagerAction::AddDeviceListToSerialize(int count, const IntenalDevice* list, QlmBraxDevice* out,
                                                 int capacity, bool knownList)
{
    // An empty list may come without records at all.
    if (count <= 0) {
        KLOG_DEBUG("%s", knownList ? "known device empty" : "discovered device empty");
        return 0;
    }
    // Reached only with a positive count, so a null list is an error here. mPhoneManagerInfo is
    // needed because FillDevice uses it unchecked. The result 0 is the same as for an empty list;
    // only the log tells them apart.
    if (list == nullptr || mPhoneManagerInfo == nullptr || out == nullptr) {
        KLOG_ERROR("no deviceList(%p) or mPhoneManagerInfo(%p)", static_cast<const void*>(list),
                   static_cast<void*>(mPhoneManagerInfo));
        return 0;
    }
    int written = 0;
    for (int i = 0; i < count; ++i) {
        // Tested before each write, so a list that fits exactly raises no warning. With 12 devices
        // and a capacity of 10, ten are written, the eleventh pass logs and stops, and 10 is
        // returned.
        if (written == capacity) {
            KLOG_WARN("size over");
            break;
        }
        // The index serves only the log line in FillDevice. No device is skipped, so records keep
        // the order of the list and i equals written here.
        FillDevice(list[i], i, knownList, out[written]);
        ++written;
    }
    return written;
}

} // namespace qlm
