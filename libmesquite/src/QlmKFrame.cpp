// The jorn endpoint of a process of the connection-manager family (IPC id 12).
#include "libmesquite/src/QlmKFrame.h"

#include "common/Settings.h"
#include "libmesquite/src/KLog.h"

#include <cstring>
#include <pthread.h>

namespace qlm {

namespace {

bool testInterfaceEnabled()
{
    return zorv::setting(kTestInterfaceSetting, "0") == "1";
}

} // namespace

QlmKFrame::QlmKFrame(const std::vector<frame::QueueInfo>& pushQueues)
    : frame::Frame(kEndpointId, pushQueues, nullptr)
{
    mSourceMap = {
        {IPC_PEER_ANDROIDAUTO, &QlmKFrame::ParsingAndroidAutoMsg},
        {IPC_PEER_BT, &QlmKFrame::ParsingBTMsg},
        {IPC_PEER_CARPLAY, &QlmKFrame::ParsingCarplayMsg},
        {IPC_PEER_MEDIA, &QlmKFrame::ParsingMediaMsg},
        {IPC_PEER_MIRRORLINK, &QlmKFrame::ParsingMirrorlinkMsg},
        {IPC_PEER_VYN, &QlmKFrame::ParsingVynMsg},
        {IPC_PEER_WIFI, &QlmKFrame::ParsingWiFiMsg},
        {IPC_PEER_CAN, &QlmKFrame::ParsingCanMsg},
        {IPC_PEER_DIAG, &QlmKFrame::ParsingMCUMsg},
        {IPC_PEER_POWER, &QlmKFrame::ParsingPowerMsg},
        {IPC_PEER_CARLIFE, &QlmKFrame::ParsingCarLifeMsg},
        {IPC_PEER_HICAR, &QlmKFrame::ParsingHicarMsg},
        {IPC_PEER_XPM, &QlmKFrame::ParsingShmNotifyMsg},
    };
    // The test interface can clear the device list; only a setting lets it in.
    if (testInterfaceEnabled()) {
        mSourceMap.emplace(IPC_PEER_TESTIFACE, &QlmKFrame::ParsingTestIfaceMsg);
    }
    mBtMap = {
        {BT_RESPONSE_START_DISCOVERY, {&QlmKFrame::ParsingBTResponseStartDiscovery, sizeof(Discovered_Device)}},
        {BT_RESPONSE_ABORT_DISCOVERY, {&QlmKFrame::ParsingBTResponseAbortDiscovery, sizeof(BtResultPayload)}},
        {BT_RESPONSE_CONNECT_DEVICE, {&QlmKFrame::ParsingBTResponseConnectDevice, sizeof(BtDeviceResponsePayload)}},
        {BT_RESPONSE_ABORT_DEVICE, {&QlmKFrame::ParsingBTResponseAbortDevice, sizeof(BtDeviceResponsePayload)}},
        {BT_RESPONSE_DISCONNECT_DEVICE,
         {&QlmKFrame::ParsingBTResponseDisconnectDevice, sizeof(BtDeviceResponsePayload)}},
        {BT_RESPONSE_GET_HEAD_ADDRESS, {&QlmKFrame::ParsingBTResponseHUAddr, sizeof(BtHeadAddressPayload)}},
        {BT_RESPONSE_REMOVE_DEVICE, {&QlmKFrame::ParsingBTResponseRemoveDevice, sizeof(BtRemoveDevicePayload)}},
        {BT_TRUST_DEVICE, {&QlmKFrame::ParsingBTTrustDevice, sizeof(Indicate_Update_BT_Trust_Device)}},
        {BT_FACTORY_SETTING, {&QlmKFrame::ParsingBTResponseFactorySetting, sizeof(BtResultPayload)}},
        {BT_OOB_COMPLETE, {&QlmKFrame::ParsingBTOobComplete, sizeof(BtOobPayload)}},
        {BT_SPP_INFO, {&QlmKFrame::ParsingBTSppInfo, sizeof(BtSppPayload)}},
        {ALLOW_BT_INCOMING, {&QlmKFrame::ParsingBTAllowIncoming, sizeof(BtAllowIncomingPayload)}},
        {BT_END_DISCOVERY_ITERATION, {&QlmKFrame::ParsingBTEndDiscoveryIteration, sizeof(BtEndDiscoveryPayload)}},
        {CARPLAY_WIRELESS_SUPPORT,
         {&QlmKFrame::ParsingBTCarplayWirelessSupport, sizeof(CarplayWirelessSupportPayload)}},
        {BT_INCOMING_LIMIT_EXCEED, {&QlmKFrame::ParsingBTIncomingLimitExceed, sizeof(BtIncomingLimitPayload)}},
        {IAP2_USBSERIAL, {&QlmKFrame::ParsingBTIap2UsbSerial, sizeof(Iap2UsbSerialPayload)}},
        {BT_PASSKEY_STATE, {&QlmKFrame::ParsingBTPasskeyState, sizeof(Indicat_BT_Passkey_State)}},
        {BT_SWITCH_STATE, {&QlmKFrame::ParsingBTSwitchState, sizeof(BtSwitchStatePayload)}},
    };
    mWiFiMap = {
        {WIFI_INFORMATION, {&QlmKFrame::ParsingWiFiInformation, sizeof(Indicate_BT_WIFI_Information)}},
        {UPDATE_WLAN_DEVICE, {&QlmKFrame::ParsingWiFiUpdateDevice, sizeof(WlanDeviceList)}},
        {WIFI_SWITCH_STATE, {&QlmKFrame::ParsingWiFiSwitchState, sizeof(WifiSwitchStatePayload)}},
        {CHANGING_WIFI_MODE, {&QlmKFrame::ParsingWiFiMode, sizeof(WifiModePayload)}},
        {AP_ACTIVATE_CHANGE_REQUESTED, {&QlmKFrame::ParsingAPActivateChangeRequested, sizeof(ApActivatePayload)}},
    };
    KLOG_VERBOSE("constructor ptr:%p", static_cast<void*>(this));
    // An empty list whose records say WLAN mode 5, as the Wi-Fi service's own empty records do.
    std::memset(&mLastWlanDevices, 0, sizeof(mLastWlanDevices));
    for (WlanDevice& device : mLastWlanDevices.devices) {
        device.wlanMode = 5;
    }
}

QlmKFrame::~QlmKFrame()
{
    KLOG_VERBOSE("destructor ptr:%p", static_cast<void*>(this));
    // The thread may still be in a parser until it is joined.
    join();
}

void QlmKFrame::event_handler(unsigned long source, unsigned int length, char* data)
{
    KLOG_VERBOSE("src:%lx len:%d", source, length);
    if (!mThreadNamed) {
        pthread_setname_np(pthread_self(), "qlm_kframe");
        mThreadNamed = true;
    }
    const auto entry = mSourceMap.find(source);
    if (entry == mSourceMap.end()) {
        KLOG_INFO("callback for src:%lx doesn't exist", source);
        return;
    }
    (this->*(entry->second))(length, data);
}

void QlmKFrame::ParsingBTMsg(unsigned int length, char* data)
{
    if (data == nullptr || length <= 3) {
        KLOG_ERROR("len:%d is invalid or no str(%p) or msgBT(%p)", length, static_cast<void*>(data),
                   static_cast<void*>(data));
        return;
    }
    ParsingPayload(mBtMap, length, data);
}

void QlmKFrame::ParsingWiFiMsg(unsigned int length, char* data)
{
    if (data == nullptr || length <= 3) {
        KLOG_ERROR("len:%d is invalid or no str(%p) or msgWiFi(%p)", length, static_cast<void*>(data),
                   static_cast<void*>(data));
        return;
    }
    ParsingPayload(mWiFiMap, length, data);
}

void QlmKFrame::ParsingPayload(const std::map<int, PayloadEntry>& map, unsigned int length, char* data)
{
    int32_t id = 0;
    std::memcpy(&id, data, sizeof(id));
    const auto entry = map.find(id);
    if (entry == map.end()) {
        KLOG_INFO("callback for interfaceId:%d doesn't exist", id);
        return;
    }
    // The parsers read their payload at fixed offsets; a shorter packet is not read at all.
    if (length - kPacketIdSize < entry->second.payloadLength) {
        KLOG_WARN("len:%d is too short for interfaceId:%d (needs %zu)", length, id,
                  kPacketIdSize + entry->second.payloadLength);
        return;
    }
    (this->*(entry->second.parser))(data + kPacketIdSize);
}

void QlmKFrame::ParsingShmNotifyMsg(unsigned int length, char* data)
{
    Forward("USB", IPC_PEER_XPM, length, data);
}

void QlmKFrame::ParsingVynMsg(unsigned int length, char* data)
{
    Forward("APP", IPC_PEER_VYN, length, data);
}

void QlmKFrame::ParsingYvxMsg(unsigned int length, char* data)
{
    Forward("APP", kYvxEventType, length, data);
}

void QlmKFrame::Forward(const char* queue, unsigned long source, unsigned int length, const char* data)
{
    push(queue, source, length, data);
}

void QlmKFrame::PushMsg(const char* queue, const void* msg, std::size_t length)
{
    push(queue, kInternalMsgEventType, static_cast<unsigned int>(length), static_cast<const char*>(msg));
}

void QlmKFrame::PushTarqHeaderOnly(E_MSGID id)
{
    PushTarq(makeMsg<EmptyMsg>(MSG_ORIGIN_KFRAME, id));
}

void QlmKFrame::PushTarqUint8(E_MSGID id, uint8_t value)
{
    auto msg = makeMsg<Uint8Msg>(MSG_ORIGIN_KFRAME, id);
    msg.value = value;
    PushTarq(msg);
}

void QlmKFrame::PushTarqUint32(E_MSGID id, uint32_t value)
{
    auto msg = makeMsg<Uint32Msg>(MSG_ORIGIN_KFRAME, id);
    msg.value = value;
    PushTarq(msg);
}

} // namespace qlm
