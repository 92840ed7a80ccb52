// The phone manager's internal messages to the daemon.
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
// Internal messages to the daemon.

void PhoneManagerAction::ConnectServiceToTarq(const char* deviceId, const char* replaceId, E_SERVICE_TYPE serviceType)
{
    if (mTarqMsg == nullptr) {
        KLOG_ERROR("tarqMsg is null");
        return;
    }
    auto msg = makeMsg<ServiceConnectMsg>(MSG_ORIGIN_APP, MSGID_APP_CONNECT);
    msg.serviceType = serviceType;
    copyText(msg.deviceId, deviceId, sizeof(msg.deviceId));
    copyText(msg.replaceId, replaceId, sizeof(msg.replaceId));
    KLOG_VERBOSE("id:%s replaceid:%s servicetype:%d", msg.deviceId, msg.replaceId, serviceType);
    PushTarq(&msg, sizeof(msg));
}

void PhoneManagerAction::DisconnectServiceToTarq(const char* deviceId, E_SERVICE_TYPE serviceType)
{
    if (mTarqMsg == nullptr) {
        KLOG_ERROR("tarqMsg is null");
        return;
    }
    auto msg = makeMsg<ServiceDisconnectMsg>(MSG_ORIGIN_APP, MSGID_APP_DISCONNECT);
    msg.serviceType = serviceType;
    copyText(msg.deviceId, deviceId, sizeof(msg.deviceId));
    KLOG_VERBOSE("id:%s servicetype:%d", msg.deviceId, serviceType);
    PushTarq(&msg, sizeof(msg));
}

void PhoneManagerAction::DiscoveryToTarq()
{
    if (mPhoneManagerInfo == nullptr || mTarqMsg == nullptr) {
        KLOG_ERROR("no mPhoneManagerInfo(%p) or mTarqMsg(%p)", static_cast<void*>(mPhoneManagerInfo),
                   static_cast<void*>(mTarqMsg));
        return;
    }
    if (mPhoneManagerInfo->mDiscovery == E_DISCOVERY_START) {
        auto msg = makeMsg<DiscoveryMsg>(MSG_ORIGIN_APP, MSGID_APP_START_DISCOVERY);
        msg.duration = static_cast<uint32_t>(mPhoneManagerInfo->mDiscoveryDuration);
        msg.iterations = mPhoneManagerInfo->mDiscoveryIteration;
        KLOG_DEBUG("StartDiscovery duration:%d iteration:%d", mPhoneManagerInfo->mDiscoveryDuration,
                  mPhoneManagerInfo->mDiscoveryIteration);
        PushTarq(&msg, sizeof(msg));
    } else if (mPhoneManagerInfo->mDiscovery == E_DISCOVERY_STOP) {
        auto msg = makeMsg<EmptyMsg>(MSG_ORIGIN_APP, MSGID_APP_ABORT_DISCOVERY);
        KLOG_DEBUG("AbortDiscovery");
        PushTarq(&msg, sizeof(msg));
    } else {
        KLOG_WARN("not deliver discovery state:%d ", mPhoneManagerInfo->mDiscovery);
    }
}

void PhoneManagerAction::ReconnectSuspendToTarq(bool suspend)
{
    if (mTarqMsg == nullptr) {
        KLOG_ERROR("tarqMsg is null");
        return;
    }
    auto msg = makeMsg<Uint8Msg>(MSG_ORIGIN_APP, MSGID_APP_RECONNECT_SUSPEND);
    msg.value = suspend ? 1 : 0;
    KLOG_VERBOSE("suspend:%d", suspend);
    PushTarq(&msg, sizeof(msg));
}

void PhoneManagerAction::SendDeviceIdToTarq(E_MSGID id, const char* deviceId)
{
    auto msg = makeMsg<DeviceIdMsg>(MSG_ORIGIN_APP, id);
    copyText(msg.deviceId, deviceId, sizeof(msg.deviceId));
    KLOG_VERBOSE("id:%s", msg.deviceId);
    PushTarq(&msg, sizeof(msg));
}

void PhoneManagerAction::RemoveDeviceToTarq(const char* deviceId)
{
    if (deviceId == nullptr || mTarqMsg == nullptr) {
        KLOG_ERROR("no deviceid(%p) or mTarqMsg(%p)", static_cast<const void*>(deviceId), static_cast<void*>(mTarqMsg));
        return;
    }
    SendDeviceIdToTarq(MSGID_APP_REMOVE_DEVICE, deviceId);
}

void PhoneManagerAction::RejectTechnologyToTarq(const char* deviceId)
{
    if (deviceId == nullptr || mTarqMsg == nullptr) {
        KLOG_ERROR("no deviceid(%p) or mTarqMsg(%p)", static_cast<const void*>(deviceId), static_cast<void*>(mTarqMsg));
        return;
    }
    SendDeviceIdToTarq(MSGID_APP_REJECT_TECH, deviceId);
}

void PhoneManagerAction::FactorySettingToTarq()
{
    if (mTarqMsg == nullptr) {
        KLOG_ERROR("tarqMsg is null");
        return;
    }
    auto msg = makeMsg<EmptyMsg>(MSG_ORIGIN_APP, MSGID_APP_FACTORY_SETTING);
    KLOG_VERBOSE("%s", "");
    PushTarq(&msg, sizeof(msg));
}

void PhoneManagerAction::SetPrioritizedToTarq(const char* deviceId)
{
    if (mTarqMsg == nullptr) {
        KLOG_ERROR("tarqMsg is null");
        return;
    }
    SendDeviceIdToTarq(MSGID_APP_PRIORITIZED_DEVICE, deviceId);
}

void PhoneManagerAction::SetPrioritizedToBT(const char* deviceId)
{
    if (mTarqMsg == nullptr) {
        KLOG_ERROR("tarqMsg is null");
        return;
    }
    SendDeviceIdToTarq(MSGID_APP_PRIORITIZED_DEVICE_BT, deviceId);
}

void PhoneManagerAction::SetEmergencyCallToTarq(bool active, uint32_t serviceType)
{
    if (mTarqMsg == nullptr) {
        KLOG_ERROR("tarqMsg is null");
        return;
    }
    auto msg = makeMsg<EmergencyCallMsg>(MSG_ORIGIN_APP, MSGID_APP_EMERGENCY_CALL);
    msg.active = active ? 1 : 0;
    msg.type = serviceType;
    KLOG_VERBOSE("active:%d type:%d", active, serviceType);
    PushTarq(&msg, sizeof(msg));
}

void PhoneManagerAction::AbortConnectToTarq(const char* btAddress)
{
    if (mTarqMsg == nullptr) {
        KLOG_ERROR("tarqMsg is null");
        return;
    }
    auto msg = makeMsg<AbortConnectMsg>(MSG_ORIGIN_APP, MSGID_APP_ABORT_CONNECT);
    copyText(msg.btAddress, btAddress, sizeof(msg.btAddress));
    KLOG_VERBOSE("id:%s", msg.btAddress);
    PushTarq(&msg, sizeof(msg));
}

void PhoneManagerAction::AcceptTransferDataToTarq(const char* deviceId, E_SERVICE_TYPE serviceType, bool accepted)
{
    if (deviceId == nullptr || mTarqMsg == nullptr) {
        KLOG_ERROR("no deviceid(%p) or mTarqMsg(%p)", static_cast<const void*>(deviceId), static_cast<void*>(mTarqMsg));
        return;
    }
    auto msg = makeMsg<TransferDataMsg>(MSG_ORIGIN_APP, MSGID_APP_TRANSFER_DATA);
    copyText(msg.deviceId, deviceId, sizeof(msg.deviceId));
    msg.serviceType = serviceType;
    msg.accepted = accepted ? 1 : 0;
    KLOG_VERBOSE("id:%s service_type:%d accepted transfer_data:%d", msg.deviceId, serviceType, accepted);
    PushTarq(&msg, sizeof(msg));
}

void PhoneManagerAction::PermissionUpdateToTarq(const QlmBraxUpdatePermission* permission)
{
    if (mTarqMsg == nullptr || permission == nullptr) {
        KLOG_ERROR("no mTarqMsg(%p)", static_cast<void*>(mTarqMsg));
        return;
    }
    auto msg = makeMsg<UpdatePermissionMsg>(MSG_ORIGIN_APP, MSGID_APP_UPDATE_PERMISSION);
    static_assert(sizeof(msg) - sizeof(BaseMsg) == sizeof(*permission));
    std::memcpy(reinterpret_cast<char*>(&msg) + sizeof(BaseMsg), permission, sizeof(*permission));
    KLOG_VERBOSE("Permission Update to TARQ");
    PushTarq(&msg, sizeof(msg));
}

void PhoneManagerAction::PermissionApplyToTarq(const QlmBraxApplyPermission* permission)
{
    if (mTarqMsg == nullptr || permission == nullptr) {
        KLOG_ERROR("no mTarqMsg(%p)", static_cast<void*>(mTarqMsg));
        return;
    }
    auto msg = makeMsg<ApplyPermissionMsg>(MSG_ORIGIN_APP, MSGID_APP_APPLY_PERMISSION);
    msg.service = permission->mService;
    msg.permissionType = permission->mType;
    msg.masterSwitch = permission->mMasterSwitch;
    msg.subSwitch = permission->mSubSwitch;
    msg.dialogResult = permission->mResult;
    KLOG_VERBOSE("Permission Apply to TARQ");
    PushTarq(&msg, sizeof(msg));
}

} // namespace qlm
