// The phone manager's packets to the projection service.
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
// Packets to the projection service.

// The checks of the operations to the projection service; `function` names the operation in
// the log line.
bool PhoneManagerAction::HasInfoAndProcess(const char* function) const
{
    if (mPhoneManagerInfo == nullptr || mProcess == nullptr) {
        klogPrint(__FILE__, function, __LINE__, plumex::kTraceError,
                  "@@@ ERR. no mPhoneManagerInfo(%p) or mProcess(%p)", static_cast<void*>(mPhoneManagerInfo),
                  static_cast<void*>(mProcess));
        return false;
    }
    return true;
}

bool PhoneManagerAction::HasProcess(const char* function) const
{
    if (mProcess == nullptr) {
        klogPrint(__FILE__, function, __LINE__, plumex::kTraceError, "@@@ ERR. process is null");
        return false;
    }
    return true;
}

void PhoneManagerAction::SendConnection(const QlmBraxConnection& stored, int32_t result, const char* hint,
                                        bool connectAnswer)
{
    auto packet = makeVynPacket<QlmBraxConnection>(E_CONNECTION);
    packet.payload = stored;
    packet.payload.mErrorCode = ConvertConnectErrorCode(result);
    if (hint != nullptr) {
        copyText(packet.payload.mErrorHint, hint, sizeof(packet.payload.mErrorHint));
    }
    const QlmBraxConnection& c = packet.payload;
    if (connectAnswer) {
        KLOG_DEBUG("result:%d type:%d servicetype:%d deviceid:%s replaceid:%s errorHint:%s", c.mErrorCode, c.mType,
                  c.mServiceType, c.mDeviceId, c.mReplaceDeviceId, c.mErrorHint);
    } else {
        KLOG_DEBUG("result:%d type:%d servicetype:%d id:%s replaceid:%s", c.mErrorCode, c.mType, c.mServiceType,
                  c.mDeviceId, c.mReplaceDeviceId);
    }
    SendVyn(&packet, sizeof(packet));
}

void PhoneManagerAction::ConnectServiceToVyn(int32_t result, const char* hint)
{
    if (!HasInfoAndProcess(__func__)) {
        return;
    }
    SendConnection(mPhoneManagerInfo->mConnection, result, hint, true);
}

void PhoneManagerAction::DisconnectServiceToVyn(int32_t result)
{
    if (!HasInfoAndProcess(__func__)) {
        return;
    }
    SendConnection(mPhoneManagerInfo->mDisconnection, result, nullptr, false);
}

void PhoneManagerAction::AbortConnectToVyn(int32_t result)
{
    if (!HasInfoAndProcess(__func__)) {
        return;
    }
    SendConnection(mPhoneManagerInfo->mAbort, result, nullptr, false);
}

void PhoneManagerAction::RemoveDeviceToVyn(int32_t result)
{
    if (!HasInfoAndProcess(__func__)) {
        return;
    }
    auto packet = makeVynPacket<QlmBraxDeviceRemoval>(E_DEVICE_REMOVAL);
    packet.payload = mPhoneManagerInfo->mDeviceRemoval;
    packet.payload.mErrorCode = ConvertRemovalErrorCode(result);
    KLOG_INFO("result:%d id:%s", packet.payload.mErrorCode, packet.payload.mDeviceId);
    SendVyn(&packet, sizeof(packet));
}

void PhoneManagerAction::KnownDevicesToVyn(int count, IntenalDevice* list)
{
    if (mProcess == nullptr || mPhoneManagerInfo == nullptr) {
        KLOG_ERROR("no deviceList(%p) or mProcess(%p) or mPhoneManagerInfo(%p)", static_cast<void*>(list),
                   static_cast<void*>(mProcess), static_cast<void*>(mPhoneManagerInfo));
        return;
    }
    // No record before the daemon's first known list, nor while it holds no phone (a first
    // start): nothing to send, and nothing wrong.
    if (list == nullptr) {
        KLOG_DEBUG("no deviceList(%p), count:%d", static_cast<void*>(list), count);
        return;
    }
    if (!mPhoneManagerInfo->mKnownDevicesReady) {
        KLOG_DEBUG("knowndevice is not ready");
        return;
    }
    auto packet = makeVynPacket<QlmBraxKnownDevices>(E_KNOWN_DEVICES);
    packet.payload.mNumDevices = static_cast<uint8_t>(
        AddDeviceListToSerialize(count, list, packet.payload.mDevices, kMaxVynKnownDevices, true));
    KLOG_VERBOSE("numDevices:%d", packet.payload.mNumDevices);
    SendVyn(&packet, sizeof(packet));
}

void PhoneManagerAction::DiscoveredDevicesToVyn(int count, IntenalDevice* list)
{
    // The daemon sends the list it emptied (its last phone unplugged) without records: the
    // projection service is told all the same, or it goes on listing the phone.
    if ((list == nullptr && count > 0) || mProcess == nullptr) {
        KLOG_ERROR("no deviceList(%p) or mProcess(%p)", static_cast<void*>(list), static_cast<void*>(mProcess));
        return;
    }
    auto packet = makeVynPacket<QlmBraxDiscoveredDevices>(E_DISCOVERED_DEVICES);
    packet.payload.mNumDevices = static_cast<uint8_t>(
        AddDeviceListToSerialize(count, list, packet.payload.mDevices, kMaxVynDiscoveredDevices, false));
    KLOG_DEBUG("numDevices:%d", packet.payload.mNumDevices);
    SendVyn(&packet, sizeof(packet));
}

void PhoneManagerAction::SendDiscovery(int32_t result, uint8_t state)
{
    auto packet = makeVynPacket<QlmBraxDiscovery>(E_DISCOVERY);
    QlmBraxDiscovery& d = packet.payload;
    d.mErrorCode = ConvertDiscoveryErrorCode(result);
    d.mRemainingIterations = static_cast<uint32_t>(mPhoneManagerInfo->mDiscoveryIteration);
    d.mState = state;
    d.mStateConfig = kDiscoveryStateConfig;
    d.mInfiniteIterations = mPhoneManagerInfo->mDiscoveryIteration == 0 ? 1 : 0;
    KLOG_INFO("result:%d remainingIterations:%d infiniteIterations:%d", d.mErrorCode, d.mRemainingIterations,
              d.mInfiniteIterations);
    SendVyn(&packet, sizeof(packet));
}

void PhoneManagerAction::StartDiscoveryToVyn(int32_t result)
{
    if (!HasInfoAndProcess(__func__)) {
        return;
    }
    SendDiscovery(result, 0);
}

void PhoneManagerAction::AbortDiscoveryToVyn(int32_t result)
{
    if (!HasInfoAndProcess(__func__)) {
        return;
    }
    SendDiscovery(result, 1);
}

void PhoneManagerAction::FactorySettingToVyn(int32_t result)
{
    if (!HasProcess(__func__)) {
        return;
    }
    auto packet = makeVynPacket<uint8_t>(E_FACTORY_RESET);
    packet.payload = result != 0 ? E_FACTORYRESET_STATE_FAILED : E_FACTORYRESET_STATE_DONE;
    KLOG_INFO("Response FactoryReset:%d", packet.payload);
    SendVyn(&packet, sizeof(packet));
}

void PhoneManagerAction::DiagStatusToVyn(E_DIAG_STATUS aa, E_DIAG_STATUS cp, E_DIAG_STATUS ml, E_DIAG_STATUS cl,
                                         E_DIAG_STATUS hc)
{
    if (!HasProcess(__func__)) {
        return;
    }
    auto packet = makeVynPacket<QlmBraxDiag>(E_DIAG);
    packet.payload = {static_cast<uint8_t>(aa), static_cast<uint8_t>(cp), static_cast<uint8_t>(ml),
                      static_cast<uint8_t>(cl), static_cast<uint8_t>(hc)};
    KLOG_VERBOSE("aa:%d cp:%d ml:%d cl:%d hc:%d", aa, cp, ml, cl, hc);
    SendVyn(&packet, sizeof(packet));
}

void PhoneManagerAction::SetEmergencyCallToVyn(int32_t /*result*/)
{
    if (!HasInfoAndProcess(__func__)) {
        return;
    }
    auto packet = makeVynPacket<QlmBraxCall>(E_EMERGENCY_CALL);
    packet.payload = mPhoneManagerInfo->mCall;
    const QlmBraxCall& c = packet.payload;
    KLOG_INFO("callstate:%d calltype:%d disconectreason:%d durationtostart:%d servicestate:%d serviceyype:%d",
              c.mCallState, c.mCallType, c.mDisconnectReason, c.mDurationToStart, c.mServiceState, c.mServiceType);
    SendVyn(&packet, sizeof(packet));
}

void PhoneManagerAction::CollectFactoryToVyn()
{
    if (!HasProcess(__func__)) {
        return;
    }
    auto packet = makeVynPacket<QlmBraxCollectFactoryReset>(E_COLLECT_FACTORY_RESET);
    packet.payload.mCategory = kCollectFactoryCategory;
    packet.payload.mReason = kCollectFactoryReason;
    KLOG_INFO("category:%d reason:%d default:%d", packet.payload.mCategory, packet.payload.mReason,
              packet.payload.mFlags & 1);
    SendVyn(&packet, sizeof(packet));
}

void PhoneManagerAction::SingleDeviceCoexModeToVyn(bool active)
{
    if (!HasProcess(__func__)) {
        return;
    }
    auto packet = makeVynPacket<uint8_t>(E_COEX_MODE);
    packet.payload = active ? 0 : 1;
    KLOG_VERBOSE("send singleDeviceCoexMode:%d", packet.payload);
    SendVyn(&packet, sizeof(packet));
}

void PhoneManagerAction::ReconnectConfigurationToVyn(E_AUTOMATIC_RECONNECT_CONFIGURATION_TAG configuration)
{
    if (!HasInfoAndProcess(__func__)) {
        return;
    }
    if (mPhoneManagerInfo->mAutomaticReconnectConfiguration == configuration) {
        KLOG_DEBUG("Automatic reconnect configuration:%d is not changed", configuration);
        return;
    }
    mPhoneManagerInfo->SetReconnectConfiguration(configuration);
    auto packet = makeVynPacket<uint8_t>(E_RECONNECT_CONFIGURATION);
    packet.payload = configuration;
    KLOG_DEBUG("send reconnection configuration:%d", configuration);
    SendVyn(&packet, sizeof(packet));
}

void PhoneManagerAction::ReconnectStatusToVyn(E_AUTOMATIC_RECONNECT_STATUS_TAG status, bool fromHmi)
{
    if (!HasInfoAndProcess(__func__)) {
        return;
    }
    auto packet = makeVynPacket<QlmBraxAutomaticReconnectStatus>(E_AUTO_RECONNECT_STATUS);
    packet.payload.mReconnectStatus = mPhoneManagerInfo->SetReconnectStatus(status, fromHmi);
    packet.payload.mFromHmi = fromHmi ? 1 : 0;
    KLOG_DEBUG("send reconnection status:%d", packet.payload.mReconnectStatus);
    SendVyn(&packet, sizeof(packet));
}

void PhoneManagerAction::NotificationToVyn(eNotification notification)
{
    if (mProcess == nullptr || notification < 0 || notification >= eNotification_Max) {
        KLOG_ERROR("no mProcess(%p) or wrong notiID(%d)", static_cast<void*>(mProcess), notification);
        return;
    }
    const NotificationText& text = kNotifications[notification];
    auto packet = makeVynPacket<QlmBraxNotifications>(E_WLAN_NOTIFICATION);
    QlmBraxNotifications& n = packet.payload;
    copyText(n.mName, text.name, sizeof(n.mName));
    copyText(n.mHeadline, text.headline, sizeof(n.mHeadline));
    n.mDismissable = text.dismissable;
    n.mIconRefId = text.iconRefId;
    n.mTextIdHmi = text.textId;
    n.mTimestamp = kNotificationTimestamp;
    KLOG_INFO("Notification name:%s dismissable:%d dismissed:%d headline:%s iconRefId:%d priority:%d textId:%d "
              "timestamp:%d triggerAction:%d",
              n.mName, n.mDismissable, n.mDismissed, n.mHeadline, n.mIconRefId, n.mPriority, n.mTextIdHmi,
              n.mTimestamp, n.mTriggerAction);
    SendVyn(&packet, sizeof(packet));
}

void PhoneManagerAction::SessionStateToVyn(bool connected, const char* deviceId, ePONTILO_Technology_Type technology)
{
    if (deviceId == nullptr || mProcess == nullptr) {
        KLOG_ERROR("no deviceid(%p) or mProcess(%p)", static_cast<const void*>(deviceId), static_cast<void*>(mProcess));
        return;
    }
    auto packet = makeVynPacket<QlmBraxSessionState>(E_SESSION_STATE);
    copyText(packet.payload.mDeviceId, deviceId, sizeof(packet.payload.mDeviceId));
    packet.payload.mServiceType = ConvertServiceType(technology);
    packet.payload.mState = connected ? 0 : 1;
    KLOG_DEBUG("id:%s serviceType:%d type:%d", packet.payload.mDeviceId, packet.payload.mServiceType,
              packet.payload.mState);
    SendVyn(&packet, sizeof(packet));
}

void PhoneManagerAction::MergeDeviceIDtoVyn(const char* removedId, const char* remainId)
{
    if (removedId == nullptr || remainId == nullptr || mProcess == nullptr) {
        KLOG_ERROR("no removedeviceid(%p) or remaindeviceid(%p) or mProcess(%p)", static_cast<const void*>(removedId),
                   static_cast<const void*>(remainId), static_cast<void*>(mProcess));
        return;
    }
    auto packet = makeVynPacket<QlmBraxMergeDeviceId>(E_MERGE_DEVICE_ID);
    copyText(packet.payload.mRemovedDeviceId, removedId, sizeof(packet.payload.mRemovedDeviceId));
    copyText(packet.payload.mRemainDeviceId, remainId, sizeof(packet.payload.mRemainDeviceId));
    KLOG_INFO("removedeviceid:%s remaindeviceid:%s", packet.payload.mRemovedDeviceId, packet.payload.mRemainDeviceId);
    SendVyn(&packet, sizeof(packet));
}

void PhoneManagerAction::AcceptTransferDataToVyn(bool accepted)
{
    if (!HasProcess(__func__) || mPhoneManagerInfo == nullptr) {
        return;
    }
    auto packet = makeVynPacket<QlmBraxAcceptTransferData>(E_ACCEPT_TRANSFER_DATA);
    packet.payload = mPhoneManagerInfo->mAcceptTransferData;
    packet.payload.mResult = ConvertTransferDataErrorCode(accepted);
    KLOG_INFO("result transfer:%d", packet.payload.mResult);
    SendVyn(&packet, sizeof(packet));
}

void PhoneManagerAction::SendConnectionNotification(const char* deviceId, E_SERVICE_TYPE serviceType, const char* text,
                                                    uint8_t type)
{
    if (deviceId == nullptr || mProcess == nullptr) {
        KLOG_ERROR("no deviceid(%p) or mProcess(%p)", static_cast<const void*>(deviceId), static_cast<void*>(mProcess));
        return;
    }
    auto packet = makeVynPacket<QlmBraxConnectionNotification>(E_CONNECTION_NOTIFICATION);
    QlmBraxConnectionNotification& n = packet.payload;
    copyText(n.mDeviceId, deviceId, sizeof(n.mDeviceId));
    copyText(n.mText, text, sizeof(n.mText));
    n.mServiceType = ConvertServiceType(serviceType);
    n.mType = type;
    if (type == E_NOTIFICATION_ERROR_HINT) {
        KLOG_INFO("id:%s servicetype:%d type:%d error:%s", n.mDeviceId, n.mServiceType, n.mType, n.mText);
    } else {
        KLOG_INFO("id:%s servicetype:%d type:%d", n.mDeviceId, n.mServiceType, n.mType);
    }
    SendVyn(&packet, sizeof(packet));
}

void PhoneManagerAction::DeviceDisconnectionToVyn(const char* deviceId, E_SERVICE_TYPE serviceType, int32_t result)
{
    SendConnectionNotification(deviceId, serviceType, "", ConvertConnectionNotificationType(result));
}

void PhoneManagerAction::IncomingLimitExceedToVyn(const char* deviceId, E_SERVICE_TYPE serviceType)
{
    SendConnectionNotification(deviceId, serviceType, "", E_NOTIFICATION_INCOMING_LIMIT_EXCEEDED);
}

void PhoneManagerAction::ErrorHintToVyn(const char* deviceId, E_SERVICE_TYPE serviceType, const char* hint)
{
    SendConnectionNotification(deviceId, serviceType, hint != nullptr ? hint : "", E_NOTIFICATION_ERROR_HINT);
}

void PhoneManagerAction::PermissionUpdateToVyn(E_PERM_SERVICE_TAG service, E_PERM_TYPE_TAG type)
{
    if (!HasProcess(__func__)) {
        return;
    }
    auto packet = makeVynPacket<QlmBraxPermissionRequest>(E_APPLY_PERMISSION);
    packet.payload.mService = service;
    packet.payload.mType = type;
    KLOG_INFO("Sent to VYN: technology: %d permType: %d", service, type);
    SendVyn(&packet, sizeof(packet));
    if (mPhoneManagerInfo != nullptr) {
        mPhoneManagerInfo->SetPermissionShown(true);
    }
}

} // namespace qlm
