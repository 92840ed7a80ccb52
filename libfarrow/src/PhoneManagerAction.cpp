#include "libfarrow/src/PhoneManagerAction.h"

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

namespace {

// The wireless-availability notifications as the projection service shows them.
struct NotificationText {
    const char* name;
    const char* headline;
    uint8_t dismissable;
    int32_t iconRefId;
    int32_t textId;
};
const NotificationText kNotifications[eNotification_Max] = {
    {"Connectivity-84", "Pon-Tilo", 0, 3, 72},     {"Connectivity-85", "Pon-Tilo", 1, 4, 73},
    {"Connectivity-86", "CarPlay", 0, 3, 74},      {"Connectivity-87", "CarPlay", 1, 4, 75},
    {"Connectivity-88", "Android Auto", 0, 3, 76}, {"Connectivity-89", "Android Auto", 1, 4, 77},
};
constexpr int32_t kNotificationTimestamp = 100;

constexpr uint8_t kCollectFactoryCategory = 68;
constexpr uint8_t kCollectFactoryReason = 255;
constexpr uint8_t kDiscoveryStateConfig = 3;
// Service type of the Bluetooth connect request that selects wireless CarPlay (iAP2).
constexpr int32_t kIap2ServiceType = 16;

bool diagAllows(E_DIAG_STATUS status)
{
    return status == E_DIAG_STATUS_ON || status == E_DIAG_STATUS_USB_ONLY;
}

// A decimal id text as four lower-case hex digits; "0000" for an empty or malformed text.
void formatHexId(char (&field)[5], const std::string& decimal, const char* what)
{
    unsigned long value = 0;
    bool valid = !decimal.empty() && decimal.size() <= 10;
    for (char c : decimal) {
        if (c < '0' || c > '9') {
            valid = false;
            break;
        }
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    if (!decimal.empty() && !valid) {
        KLOG_WARN("invalid %s text:%s", what, decimal.c_str());
    }
    std::snprintf(field, sizeof(field), "%04lx", valid ? (value & 0xFFFFUL) : 0UL);
}

template <typename T>
VynPacket<T> makeVynPacket(E_VYN_INTERFACE_ID id)
{
    VynPacket<T> packet;
    std::memset(&packet, 0, sizeof(packet));
    packet.interfaceId = id;
    return packet;
}

// Destination of the session-state notices of a technology, with its diagnosis and wireless
// flag; destination 0 for technologies without a technology service.
struct TechnologyPeer {
    unsigned short peer;
    E_DIAG_STATUS PhoneManagerInfo::*diag;
    bool wireless;
};

TechnologyPeer technologyPeer(ePONTILO_Technology_Type technology)
{
    switch (technology) {
    case ePONTILO_TECH_CARPLAY_WIRELESS:
        return {IPC_PEER_CARPLAY, &PhoneManagerInfo::mDiagCP, true};
    case ePONTILO_TECH_CARPLAY_WIRED:
        return {IPC_PEER_CARPLAY, &PhoneManagerInfo::mDiagCP, false};
    case ePONTILO_TECH_ANDROIDAUTO_WIRELESS:
        return {IPC_PEER_ANDROIDAUTO, &PhoneManagerInfo::mDiagAA, true};
    case ePONTILO_TECH_ANDROIDAUTO_WIRED:
        return {IPC_PEER_ANDROIDAUTO, &PhoneManagerInfo::mDiagAA, false};
    case ePONTILO_TECH_MIRRORLINK_WIRELESS:
        return {IPC_PEER_MIRRORLINK, &PhoneManagerInfo::mDiagML, true};
    case ePONTILO_TECH_MIRRORLINK_WIRED:
        return {IPC_PEER_MIRRORLINK, &PhoneManagerInfo::mDiagML, false};
    case ePONTILO_TECH_CARLIFE_ANDROID_WIRELESS:
    case ePONTILO_TECH_CARLIFE_IOS_WIRELESS:
    case ePONTILO_TECH_CARLIFE_UNKNOWN_WIRELESS:
        return {IPC_PEER_CARLIFE, &PhoneManagerInfo::mDiagCL, true};
    case ePONTILO_TECH_CARLIFE_ANDROID_WIRED:
    case ePONTILO_TECH_CARLIFE_IOS_WIRED:
        return {IPC_PEER_CARLIFE, &PhoneManagerInfo::mDiagCL, false};
    case ePONTILO_TECH_HICAR_WIRELESS:
        return {IPC_PEER_HICAR, &PhoneManagerInfo::mDiagHC, true};
    case ePONTILO_TECH_HICAR_WIRED:
        return {IPC_PEER_HICAR, &PhoneManagerInfo::mDiagHC, false};
    default:
        return {0, nullptr, false};
    }
}

#pragma pack(push, 1)
struct StatusPacket {
    int32_t id;
    int32_t status;  // eDevice_Status
};
struct DeviceInfoPacket {
    int32_t id;
    int32_t status;
    char btAddress[18];
    char deviceName[32];
    uint8_t firstConnecting;
    uint8_t wireless;
    int32_t naviType;
};
#pragma pack(pop)
static_assert(sizeof(StatusPacket) == 8);
static_assert(sizeof(DeviceInfoPacket) == 64);
static_assert(offsetof(DeviceInfoPacket, deviceName) == 26);
static_assert(offsetof(DeviceInfoPacket, naviType) == 60);

constexpr int32_t kPontiloStartUpnpDiscovery = 3003;
constexpr int32_t kPontiloAbortUpnpDiscovery = 3004;
constexpr int32_t kPontiloConnected = 2125;
constexpr int32_t kPontiloState = 2126;
constexpr int32_t kPontiloDeviceInfo = 3108;

} // namespace

PhoneManagerAction::PhoneManagerAction(PhoneManagerInfo* info)
    : mPhoneManagerInfo(info), mProcess(nullptr), mTarqMsg(nullptr)
{
    KLOG_VERBOSE("constructor ptr:%p", static_cast<void*>(this));
    Mesquite* hub = Mesquite::getInstance();
    if (hub->getKFrame() != nullptr) {
        mProcessOwner = hub->getKFrame()->getInterface();
        mProcess = mProcessOwner.get();
    }
    if (hub->getMessage() != nullptr) {
        mTarqMsg = hub->getMessage()->get(QlmMessage::INDEX_TARQ);
    }
}

PhoneManagerAction::~PhoneManagerAction()
{
    KLOG_VERBOSE("destructor ptr:%p", static_cast<void*>(this));
    mProcess = nullptr;
    mProcessOwner.reset();
}

void PhoneManagerAction::PushTarq(const void* msg, std::size_t length)
{
    mTarqMsg->push(kInternalMsgEventType, static_cast<unsigned int>(length), static_cast<const char*>(msg));
}

void PhoneManagerAction::SendVyn(const void* packet, std::size_t length)
{
    mProcess->send_pkt(IPC_PEER_VYN, static_cast<unsigned int>(length), static_cast<const char*>(packet));
}

void PhoneManagerAction::SendList(const std::vector<unsigned short>& ids, const void* packet, std::size_t length)
{
    mProcess->send_pkt(ids.data(), static_cast<unsigned int>(ids.size()), static_cast<unsigned int>(length),
                       static_cast<const char*>(packet));
}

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
        KLOG_INFO("StartDiscovery duration:%d iteration:%d", mPhoneManagerInfo->mDiscoveryDuration,
                  mPhoneManagerInfo->mDiscoveryIteration);
        PushTarq(&msg, sizeof(msg));
    } else if (mPhoneManagerInfo->mDiscovery == E_DISCOVERY_STOP) {
        auto msg = makeMsg<EmptyMsg>(MSG_ORIGIN_APP, MSGID_APP_ABORT_DISCOVERY);
        KLOG_INFO("AbortDiscovery");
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
    if (list == nullptr || mProcess == nullptr || mPhoneManagerInfo == nullptr) {
        KLOG_ERROR("no deviceList(%p) or mProcess(%p) or mPhoneManagerInfo(%p)", static_cast<void*>(list),
                   static_cast<void*>(mProcess), static_cast<void*>(mPhoneManagerInfo));
        return;
    }
    if (!mPhoneManagerInfo->mKnownDevicesReady) {
        KLOG_INFO("knowndevice is not ready");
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
    if (list == nullptr || mProcess == nullptr) {
        KLOG_ERROR("no deviceList(%p) or mProcess(%p)", static_cast<void*>(list), static_cast<void*>(mProcess));
        return;
    }
    auto packet = makeVynPacket<QlmBraxDiscoveredDevices>(E_DISCOVERED_DEVICES);
    packet.payload.mNumDevices = static_cast<uint8_t>(
        AddDeviceListToSerialize(count, list, packet.payload.mDevices, kMaxVynDiscoveredDevices, false));
    KLOG_INFO("numDevices:%d", packet.payload.mNumDevices);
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
    KLOG_INFO("send reconnection configuration:%d", configuration);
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
    KLOG_INFO("id:%s serviceType:%d type:%d", packet.payload.mDeviceId, packet.payload.mServiceType,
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

// ---------------------------------------------------------------------------------------------
// Device-list serialisation.

void PhoneManagerAction::FillDevice(const IntenalDevice& device, int index, bool knownList, QlmBraxDevice& out)
{
    copyText(out.mDeviceId, device.deviceId.c_str(), sizeof(out.mDeviceId));
    copyText(out.mDeviceName, device.deviceName.c_str(), sizeof(out.mDeviceName));
    copyText(out.mBtMac, device.btMac.c_str(), sizeof(out.mBtMac));
    copyText(out.mBtDeviceClass, device.btDeviceClass.c_str(), sizeof(out.mBtDeviceClass));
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

    out.mFlags = 0;
    if (knownList) {
        if (device.deviceId == mPhoneManagerInfo->mForegroundPhoneId) {
            out.mFlags |= kDeviceFlagForeground;
        }
        if ((device.serviceStateA2DP & kSessionConnected) != 0 && device.connectedUpdateCntA2DP == 1) {
            out.mFlags |= kDeviceFlagFirstA2dp;
        }
    }
    KLOG_INFO("[%s%d] id:%s name:%s btmac:%s hfp:%x a2dp:%x spp:%x vid:%s pid:%s version:%s cpwl:%x cp:%x aawl:%x "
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
    if (list == nullptr || mPhoneManagerInfo == nullptr || out == nullptr) {
        KLOG_ERROR("no deviceList(%p) or mPhoneManagerInfo(%p)", static_cast<const void*>(list),
                   static_cast<void*>(mPhoneManagerInfo));
        return 0;
    }
    if (count <= 0) {
        KLOG_INFO("%s", knownList ? "known device empty" : "discovered device empty");
        return 0;
    }
    int written = 0;
    for (int i = 0; i < count; ++i) {
        if (written == capacity) {
            KLOG_WARN("size over");
            break;
        }
        FillDevice(list[i], i, knownList, out[written]);
        ++written;
    }
    return written;
}

// ---------------------------------------------------------------------------------------------
// Packets to the Bluetooth service.

void PhoneManagerAction::DiscoveryToBT()
{
    if (!HasInfoAndProcess(__func__)) {
        return;
    }
    RequestDiscoveryPacket packet;
    std::memset(&packet, 0, sizeof(packet));
    packet.id = REQUEST_DISCOVERY;
    packet.state = static_cast<int32_t>(mPhoneManagerInfo->mDiscovery);
    packet.duration = static_cast<uint8_t>(mPhoneManagerInfo->mDiscoveryDuration);
    packet.iteration = mPhoneManagerInfo->mDiscoveryIteration;
    KLOG_INFO("REQUEST_DISCOVERY state:%d duration:%d iteration:%d", packet.state, packet.duration, packet.iteration);
    mProcess->send_pkt(IPC_PEER_BT, sizeof(packet), reinterpret_cast<const char*>(&packet));
}

void PhoneManagerAction::SetEmergencyCallToBT(uint8_t serviceType)
{
    if (mProcess == nullptr || serviceType > QlmBraxCall::E_SERVICETYPE_LAST) {
        KLOG_ERROR("no mProcess(%p) or invaild serviceType(%d)", static_cast<void*>(mProcess), serviceType);
        return;
    }
    EmergencyCallIndicatorPacket packet;
    std::memset(&packet, 0, sizeof(packet));
    packet.id = EMERGENCY_CALL_INDICATOR;
    packet.isActive = serviceType != QlmBraxCall::E_SERVICETYPE_NONE ? 1 : 0;
    packet.serviceType = ConvertEcallServiceType(serviceType);
    KLOG_INFO("EMERGENCY_CALL_INDICATOR  isActive:%d type:%d", packet.isActive, packet.serviceType);
    mProcess->send_pkt(IPC_PEER_BT, sizeof(packet), reinterpret_cast<const char*>(&packet));
}

void PhoneManagerAction::SelectWirelessCarplayToBT(const char* deviceId)
{
    if (!HasInfoAndProcess(__func__)) {
        return;
    }
    const std::string address = mPhoneManagerInfo->GetBTAddrbyDeviceId(deviceId, false);
    if (address.empty()) {
        KLOG_WARN("saved deviceid:%s, but don't find the btaddr", deviceId != nullptr ? deviceId : "");
        return;
    }
    ConnectServicePacket packet;
    std::memset(&packet, 0, sizeof(packet));
    packet.id = CONNECTSERVICE;
    copyText(packet.address, address.c_str(), sizeof(packet.address));
    packet.serviceType = kIap2ServiceType;
    packet.wirelessCarplay = 1;
    packet.isReconnect = 0;
    KLOG_INFO("CONNECTSERVICE mac:%s servicetype:%d", packet.address, packet.serviceType);
    mProcess->send_pkt(IPC_PEER_BT, sizeof(packet), reinterpret_cast<const char*>(&packet));
}

void PhoneManagerAction::RejectIncomingServiceToBT(const char* deviceId)
{
    if (deviceId == nullptr || mProcess == nullptr || mPhoneManagerInfo == nullptr) {
        KLOG_ERROR("no deviceid(%p) or mProcess(%p) or mPhoneManagerInfo(%p)", static_cast<const void*>(deviceId),
                   static_cast<void*>(mProcess), static_cast<void*>(mPhoneManagerInfo));
        return;
    }
    const std::string address = mPhoneManagerInfo->GetBTAddrbyDeviceId(deviceId, false);
    if (address.empty()) {
        KLOG_WARN("saved deviceid:%s, but don't find the btaddr", deviceId);
        return;
    }
    AddressText32Packet packet;
    std::memset(&packet, 0, sizeof(packet));
    packet.id = REQUEST_REJECT_INCOMING_SERVICE;
    copyText(packet.address, address.c_str(), sizeof(packet.address));
    KLOG_INFO("REQUEST_REJECT_INCOMING_SERVICE btAddr:%s", packet.address);
    mProcess->send_pkt(IPC_PEER_BT, sizeof(packet), reinterpret_cast<const char*>(&packet));
}

void PhoneManagerAction::KnownDevicesToBT(int count, IntenalDevice* list)
{
    if (!HasInfoAndProcess(__func__)) {
        return;
    }
    BtKnownDevicesPacket packet;
    std::memset(&packet, 0, sizeof(packet));
    packet.id = BT_KNOWN_DEVICES;
    int written = 0;
    for (int i = 0; list != nullptr && i < count && written < kMaxBtKnownDevices; ++i) {
        const IntenalDevice& device = list[i];
        BtKnownDevice& out = packet.devices[written];
        copyText(out.deviceId, device.deviceId.c_str(), sizeof(out.deviceId));
        copyText(out.name, device.deviceName.c_str(), sizeof(out.name));
        copyText(out.address, device.btMac.c_str(), sizeof(out.address));
        std::memcpy(out.linkKey, device.btLinkKey, sizeof(out.linkKey));
        const uint8_t states[14] = {
            device.serviceStateHFP,  device.serviceStateA2DP,    device.serviceStatePBAP,    device.serviceStateMAP,
            device.serviceStateCPWL, device.serviceStateCPWired, device.serviceStateMLWL,    device.serviceStateMLWired,
            device.serviceStateAAWL, device.serviceStateAAWired, device.serviceStateCLWL,    device.serviceStateCLWired,
            device.serviceStateHCWL, device.serviceStateHCWired,
        };
        static_assert(sizeof(states) == sizeof(out.serviceStates));
        std::memcpy(out.serviceStates, states, sizeof(states));
        KLOG_INFO("[%d] id:%s name:%s btmac:%s linkkey:**** states:%x %x %x %x %x %x %x %x %x %x %x %x %x %x", written,
                  out.deviceId, out.name, out.address, states[0], states[1], states[2], states[3], states[4], states[5],
                  states[6], states[7], states[8], states[9], states[10], states[11], states[12], states[13]);
        ++written;
    }
    packet.count = written;
    KLOG_INFO("BT_KNOWN_DEVICES numDevice:%d", written);
    mProcess->send_pkt(IPC_PEER_BT, sizeof(packet), reinterpret_cast<const char*>(&packet));
    // Receiver 38 needs the device list, not the link keys.
    for (int i = 0; i < written; ++i) {
        std::memset(packet.devices[i].linkKey, 0, sizeof(packet.devices[i].linkKey));
    }
    mProcess->send_pkt(IPC_PEER_38, sizeof(packet), reinterpret_cast<const char*>(&packet));
}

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
        KLOG_INFO("skip because there is no dstPid");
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

// ---------------------------------------------------------------------------------------------
// Conversions.

uint8_t PhoneManagerAction::ConvertConnectErrorCode(int32_t result)
{
    static const uint8_t kCodes[] = {255, 1, 2, 0, 2, 3, 4, 5, 6, 7, 2, 8, 9, 10, 11, 14, 12, 16};
    if (result >= 0 && result < static_cast<int32_t>(sizeof(kCodes))) {
        return kCodes[result];
    }
    if (result == 19) {
        return 15;
    }
    KLOG_WARN("unknown result %d", result);
    return 2;
}

uint8_t PhoneManagerAction::ConvertDiscoveryErrorCode(int32_t result)
{
    switch (result) {
    case 0:
        return 255;
    case 10:
        return 1;
    case 19:
        return 2;
    default:
        return 0;
    }
}

uint8_t PhoneManagerAction::ConvertRemovalErrorCode(int32_t result)
{
    switch (result) {
    case 0:
        return 255;
    case 1:
        return 1;
    default:
        return 0;
    }
}

uint8_t PhoneManagerAction::ConvertTransferDataErrorCode(bool accepted)
{
    return accepted ? 1 : 0;
}

uint8_t PhoneManagerAction::ConvertConnectionNotificationType(int32_t result)
{
    switch (result) {
    case 1:
        return E_NOTIFICATION_DISCONNECTED_1;
    case 2:
        return E_NOTIFICATION_DISCONNECTED_2;
    default:
        return E_NOTIFICATION_DISCONNECTED_OTHER;
    }
}

uint8_t PhoneManagerAction::ConvertServiceType(E_SERVICE_TYPE serviceType)
{
    switch (serviceType) {
    case E_SERVICE_TYPE_HFP:
        return E_VYN_TECH_HFP;
    case E_SERVICE_TYPE_AA:
        return E_VYN_TECH_AA_WIRELESS;
    case E_SERVICE_TYPE_CP:
        return E_VYN_TECH_CP_WIRELESS;
    case E_SERVICE_TYPE_ML:
        return E_VYN_TECH_ML_WIRELESS;
    case E_SERVICE_TYPE_CL:
        return E_VYN_TECH_CL_WIRELESS;
    case E_SERVICE_TYPE_A2DP:
        return E_VYN_TECH_A2DP;
    case E_SERVICE_TYPE_HC:
        return E_VYN_TECH_HC_WIRELESS;
    default:
        KLOG_WARN("unknown type %d", serviceType);
        return E_VYN_TECH_NONE;
    }
}

uint8_t PhoneManagerAction::ConvertServiceType(ePONTILO_Technology_Type technology)
{
    static const uint8_t kTypes[] = {0, 1, 3, 2, 5, 4, 7, 6, 9, 8, 9, 8, 14, 13, 9};
    if (technology >= 0 && technology < static_cast<int32_t>(sizeof(kTypes))) {
        return kTypes[technology];
    }
    KLOG_WARN("unknown type %d", technology);
    return E_VYN_TECH_NONE;
}

uint8_t PhoneManagerAction::ConvertEcallServiceType(uint8_t serviceType)
{
    if (serviceType <= QlmBraxCall::E_SERVICETYPE_LAST) {
        return serviceType;
    }
    KLOG_WARN("unknown servicetype %d", serviceType);
    return 255;
}

} // namespace qlm
