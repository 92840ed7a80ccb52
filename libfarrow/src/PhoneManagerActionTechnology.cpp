// The phone manager's notices to the projection technology services.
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
// Notices to the projection technology services.

void PhoneManagerAction::DiscoveryToPNT()
{
    if (!HasInfoAndProcess(__func__)) {
        return;
    }
    int32_t id = 0;
    const char* name = nullptr;
    if (mPhoneManagerInfo->mDiscovery == E_DISCOVERY_START) {
        id = kPontiloStartUpnpDiscovery;
        name = "PONTILO_START_UPNP_DISCOVERY";
    } else if (mPhoneManagerInfo->mDiscovery == E_DISCOVERY_STOP) {
        id = kPontiloAbortUpnpDiscovery;
        name = "PONTILO_ABORT_UPNP_DISCOVERY";
    } else {
        KLOG_WARN("not deliver discovery state:%d ", mPhoneManagerInfo->mDiscovery);
        return;
    }
    const std::pair<unsigned short, E_DIAG_STATUS> peers[] = {
        {IPC_PEER_ANDROIDAUTO, mPhoneManagerInfo->mDiagAA}, {IPC_PEER_CARPLAY, mPhoneManagerInfo->mDiagCP},
        {IPC_PEER_MIRRORLINK, mPhoneManagerInfo->mDiagML},  {IPC_PEER_CARLIFE, mPhoneManagerInfo->mDiagCL},
        {IPC_PEER_HICAR, mPhoneManagerInfo->mDiagHC},
    };
    std::vector<unsigned short> destinations;
    for (const auto& [peer, diag] : peers) {
        if (diagAllows(diag)) {
            destinations.push_back(peer);
        }
    }
    if (destinations.empty()) {
        KLOG_DEBUG("skip because there is no dstPid");
        return;
    }
    KLOG_INFO("%s", name);
    SendList(destinations, &id, sizeof(id));
}

void PhoneManagerAction::TechnologyStateToPNT(ePONTILO_Technology_Type technology, eDevice_Status status,
                                              const char* deviceName, const char* btAddress,
                                              ePONTILO_Navi_Type naviType, bool firstConnection)
{
    if (deviceName == nullptr || mPhoneManagerInfo == nullptr || mProcess == nullptr) {
        KLOG_ERROR("no deviceName(%p) or mPhoneManagerInfo(%p) or mProcess(%p)", static_cast<const void*>(deviceName),
                   static_cast<void*>(mPhoneManagerInfo), static_cast<void*>(mProcess));
        return;
    }
    const TechnologyPeer target = technologyPeer(technology);
    if (target.peer == 0 || !diagAllows(mPhoneManagerInfo->*target.diag)) {
        return;
    }
    const std::vector<unsigned short> destination{target.peer};

    const StatusPacket state{kPontiloState, status};
    KLOG_DEBUG("PONTILO_STATE status:%d", status);
    SendList(destination, &state, sizeof(state));

    DeviceInfoPacket info;
    std::memset(&info, 0, sizeof(info));
    info.id = kPontiloDeviceInfo;
    info.status = status;
    copyText(info.btAddress, btAddress, sizeof(info.btAddress));
    copyText(info.deviceName, deviceName, sizeof(info.deviceName));
    info.firstConnecting = firstConnection ? 1 : 0;
    info.wireless = target.wireless ? 1 : 0;
    info.naviType = naviType;
    KLOG_INFO("PONTILO_DEVICE_INFO technology:%d name:%s status:%d mac:%s isFirstConnecting:%d isWireless:%d "
              "naviType:%d",
              technology, info.deviceName, status, info.btAddress, info.firstConnecting, info.wireless, naviType);
    SendList(destination, &info, sizeof(info));

    if (status == eDevice_Status_Connected) {
        const StatusPacket connected{kPontiloConnected, eDevice_Status_Connected};
        KLOG_DEBUG("PONTILO_CONNECTED");
        SendList(destination, &connected, sizeof(connected));
    }
}

} // namespace qlm
