// Handlers of the daemon frame for what the Bluetooth application (110 to 122) and Wi-Fi
// (123 to 128) report.
#include "tarq/frame/TarqFrame.h"

#include "common/IpcPeerId.h"
#include "common/WifiCredentials.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "tarq/frame/FrameLog.h"
#include "tarq/frame/MessageFields.h"
#include "tarq/frame/QlmAdapterToTarq.h"
#include "tarq/frame/QlmConverter.h"
#include "tarq/frame/QlmInfo.h"

#include <cstdio>
#include <list>

namespace qlm {

namespace {

// Port of the wireless projection's TCP link that every credential carries.
constexpr uint32_t kCredentialPort = 49150;

// The medium mode of a Bluetooth or access-point switch state; false for states that are
// not announced.
bool switchMode(uint32_t state, VOSK_FUNC_MODE_e& mode)
{
    switch (state) {
    case E_BT_STATE_OFF:
        mode = FM_OFF;
        return true;
    case E_BT_STATE_ON:
        mode = FM_ON;
        return true;
    case E_BT_STATE_ON_BY_USER:
        mode = FM_ON_USER;
        return true;
    default:
        return false;
    }
}

WIFI_CREDENTIALS_s credentialOf(const WiFiCredentialSet& set, int index)
{
    char bssid[18];
    std::snprintf(bssid, sizeof(bssid), "%02X:%02X:%02X:%02X:%02X:%02X", set.mac[0], set.mac[1], set.mac[2],
                  set.mac[3], set.mac[4], set.mac[5]);
    char ip[16];
    std::snprintf(ip, sizeof(ip), "%d.%d.%d.%d", set.ipv4[0], set.ipv4[1], set.ipv4[2], set.ipv4[3]);
    WIFI_CREDENTIALS_s credential;
    credential.mSsid = fieldText(set.ssid);
    credential.mPassword = fieldText(set.passphrase);
    credential.mChannel = static_cast<uint8_t>(set.channel);
    credential.mSecurityType = ConvertSecurityType(static_cast<eWiFi_Cipher_Type>(set.securityType));
    credential.mPort = kCredentialPort;
    credential.mIpAddress = ip;
    credential.mBssid = bssid;
    // The passphrase is a secret: the log shows only that there is one.
    TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, static_cast<int>(index), " ssid:", credential.mSsid.c_str(),
             " passphrase:", shown(credential.mPassword.empty() ? "" : "********"),
             " channel:", static_cast<int>(set.channel), " securityType:", static_cast<int>(set.securityType),
             " mac:", shown(bssid), " ip:", shown(ip));
    return credential;
}

} // namespace

void TarqFrame::ParsingKBtState(char* msg)
{
    if (!ready(msg, "msg", true)) {
        return;
    }
    const int32_t state = static_cast<int32_t>(readMsg<Uint32Msg>(msg).value);
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "btState:", static_cast<int>(state));
    if (!mInfo->SetBtState(static_cast<E_BT_STATE>(state))) {
        return;
    }
    VOSK_FUNC_MODE_e mode = FM_OFF;
    if (switchMode(static_cast<uint32_t>(state), mode)) {
        mAdapterToTarq->sendInformMediumOpMode(M_BT, MF_SWITCH, mode, WIFI_MODE_UNKNOWN);
    }
}

void TarqFrame::ParsingKBtAlive(char* msg)
{
    if (!ready(msg, "msg", true)) {
        return;
    }
    const uint8_t alive = readMsg<Uint8Msg>(msg).value;
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "btAlive:", static_cast<int>(alive));
    if (mInfo->SetBtAlive(alive != 0)) {
        mAdapterToTarq->sendInformMediumOpMode(M_BT, MF_BOOT, alive != 0 ? FM_ON : FM_OFF, WIFI_MODE_UNKNOWN);
    }
}

void TarqFrame::ParsingKBtStartDiscoverDevice(char* msg)
{
    if (!ready(msg, "msg", true)) {
        return;
    }
    const DiscoveredDeviceMsg found = readMsg<DiscoveredDeviceMsg>(msg);
    if (mInfo->PushDiscoveredDevice(&found.device)) {
        sendDiscoveredList();
    }
}

void TarqFrame::ParsingKBtEndDiscoverDevice(char* msg)
{
    if (!ready(msg, "msg", true)) {
        return;
    }
    const EndDiscoverMsg end = readMsg<EndDiscoverMsg>(msg);
    TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "iteration:", static_cast<int>(end.iteration),
             " reason:", static_cast<int>(end.reason));
    if (end.reason == 0) {
        if (mInfo->PopDiscoveredDev(end.iteration)) {
            sendDiscoveredList();
        }
    } else if (end.reason == 1) {
        mInfo->UpdateDiscoveredDev(end.iteration);
    }
}

void TarqFrame::ParsingKBtTrustDevice(char* msg)
{
    if (!ready(msg, "msg", true)) {
        return;
    }
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "BT_TRUST_DEVICE");
    const TrustDeviceMsg trusted = readMsg<TrustDeviceMsg>(msg);
    if (!mInfo->ParseTrustedDevices(&trusted.list)) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "skip");
        return;
    }
    const std::list<DEVICE_BT> devices = mInfo->GetTrustedDevList();
    mAdapterToTarq->sendTrustedDeviceListFromBT(&devices);
}

void TarqFrame::ParsingKBtPassKey(char* msg)
{
    if (!ready(msg, "msg", true)) {
        return;
    }
    const PasskeyStateMsg passkey = readMsg<PasskeyStateMsg>(msg);
    const std::string mac = fieldText(passkey.btAddress);
    const int32_t state = passkey.state.passkeyState;
    TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "mac:", mac.c_str(), " state:", static_cast<int>(state),
             " name:", fieldText(passkey.state.name).c_str());
    mInfo->SetPasskeyShown(state == 1 || state == 2 || state == 7);
    if (mKnownDevices.IsBTConnecting(mac.c_str()) || mAvailableDevices.IsBTConnecting(mac.c_str())) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "skip because bt alreay is connecting");
        return;
    }
    const bool started = mInfo->ParsePasskeyDev(&passkey.state);
    sendDiscoveredList();
    TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "reconnection suspend by passkey ", shown(started ? "start" : "end"));
    mAdapterToTarq->doReconnectSuspend(ReconnectSuspension::Suspend(started));
}

void TarqFrame::ParsingKBtLinkLoss(char* msg)
{
    if (!ready(msg, "msg", true)) {
        return;
    }
    const std::string mac = fieldText(readMsg<BtAddressMsg>(msg).btAddress);
    TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "btlinkloss mac:", mac.c_str());
    mAdapterToTarq->sendLinkLossFromBT(mac);
}

void TarqFrame::ParsingKBTDone(char* msg)
{
    if (!ready(msg, "msg", false)) {
        return;
    }
    const BtDoneMsg done = readMsg<BtDoneMsg>(msg);
    const std::string mac = fieldText(done.btAddress);
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "action:", static_cast<int>(done.kind), " mac:", mac.c_str(),
             " serviceType:", static_cast<int>(done.serviceType), " result:", static_cast<int>(done.serviceStatus));
    const VOSK_RESULT_e result = ConvertResult(static_cast<eService_Status>(done.serviceStatus));
    switch (done.kind) {
    case BT_DONE_CONNECT:
        mAdapterToTarq->responseConnectionDoneFromBT(
            result, mac, ConvertBtTechnology(static_cast<eService_Telephony_Type>(done.serviceType)));
        break;
    case BT_DONE_DISCONNECT:
        mAdapterToTarq->responseDisconnectionDoneFromBT(
            result, mac, ConvertBtTechnology(static_cast<eService_Telephony_Type>(done.serviceType)));
        break;
    case BT_DONE_REMOVE:
        mAdapterToTarq->responseDeleteDoneFromBT(result, mac);
        break;
    default:
        break;
    }
}

void TarqFrame::ParsingKBTSpp(char* msg)
{
    if (!ready(msg, "msg", false)) {
        return;
    }
    const SppInfoMsg spp = readMsg<SppInfoMsg>(msg);
    const std::string mac = fieldText(spp.btAddress);
    const std::string nodePath = fieldText(spp.nodePath);
    TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "mac:", mac.c_str(), " nodePath:", nodePath.c_str(),
             " uuidType:", static_cast<int>(spp.uuidType), " connStatus:", static_cast<int>(spp.connectionStatus));
    mAdapterToTarq->sendSppInfoFromBT(mac, nodePath, ConvertUuidType(static_cast<eUUID_TYPE>(spp.uuidType)),
                                      ConvertConnStatus(static_cast<eCONN_STATUS>(spp.connectionStatus)));
}

void TarqFrame::ParsingKBTOob(char* msg)
{
    if (!ready(msg, "msg", false)) {
        return;
    }
    const std::string mac = fieldText(readMsg<BtAddressMsg>(msg).btAddress);
    TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "mac:", mac.c_str());
    mAdapterToTarq->sendOobPariedDeviceFromBT(mac);
}

void TarqFrame::ParsingKBTIncoming(char* msg)
{
    if (!ready(msg, "msg", true)) {
        return;
    }
    const BtIncomingMsg incoming = readMsg<BtIncomingMsg>(msg);
    const std::string mac = fieldText(incoming.btAddress);
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "mac:", mac.c_str(), " isConnect:", static_cast<int>(incoming.isConnect));
    bool limit = mInfo->GetHMIRequest();
    if (!limit || mKnownDevices.IsDeviceAAMLConnected(mac.c_str())) {
        limit = IsTelephonySlotMax(mac.c_str());
        if (limit) {
            TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "HFP connection limit exceeded");
            pushLimitExceeded(mac.c_str());
        } else if (incoming.isConnect != 0) {
            TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "outgoing connection");
            mAdapterToTarq->sendIncomingConnectionFromBT(mac);
        } else {
            TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "HFP connection is available");
        }
    } else {
        TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "deny incoming because hmi is requesting and aa/ml isn't connected");
    }
    if (incoming.isConnect != 0) {
        return;
    }
    // The Bluetooth application waits for the answer whether the phone may connect.
    const uint8_t* raw = incoming.rawAddress;
    TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "Response BT Incoming limit exceed mac:", printed("%02X", raw[5]),
             printed("%02X", raw[4]), printed("%02X", raw[3]), printed("%02X", raw[2]), printed("%02X", raw[1]),
             printed("%02X", raw[0]), " limit:", static_cast<int>(limit));
    IncomingLimitDecisionPacket packet{};
    packet.id = BT_RESPONSE_INCOMING_LIMIT_EXCEED;
    std::memcpy(packet.address, incoming.rawAddress, sizeof(packet.address));
    packet.decision = limit ? 1 : 0;
    send(IPC_PEER_BT, sizeof(packet), reinterpret_cast<const char*>(&packet));
}

void TarqFrame::ParsingKBTAllowIncoming(char* msg)
{
    if (!ready(msg, "msg", false)) {
        return;
    }
    const AllowIncomingMsg allow = readMsg<AllowIncomingMsg>(msg);
    const std::string mac = fieldText(allow.btAddress);
    TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "mac:", mac.c_str(), " isAllow:", static_cast<int>(allow.isAllow),
             " result:", static_cast<int>(allow.result));
    mAdapterToTarq->responseActionDoneFromBT(mac, allow.isAllow != 0 ? VOSK_REQ_SESSION_ENABLE : VOSK_REQ_SESSION_DISABLE,
                                             ConvertResult(static_cast<eService_Status>(allow.result)));
}

void TarqFrame::ParsingKBTFactorySetting(char* msg)
{
    if (!ready(msg, "msg", true)) {
        return;
    }
    const int32_t result = readMsg<Int32Msg>(msg).value;
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "result:", static_cast<int>(result));
    mAdapterToTarq->responseFactoryResetFromBT(ConvertResult(static_cast<eService_Status>(result)));
    mInfo->SetFactoryReset(false);
}

void TarqFrame::ParsingKWifiCredential(char* msg)
{
    if (!ready(msg, "msg", false)) {
        return;
    }
    const WifiCredentialMsg credentials = readMsg<WifiCredentialMsg>(msg);
    std::list<WIFI_CREDENTIALS_s> list;
    list.push_back(credentialOf(credentials.info.sets[0], 1));
    if (credentials.secondSetPresent != 0) {
        list.push_back(credentialOf(credentials.info.sets[1], 2));
    }
    mAdapterToTarq->sendWifiCredentials(list);
}

void TarqFrame::ParsingKWifiBand(char* msg)
{
    if (!ready(msg, "msg", true)) {
        return;
    }
    const int32_t band = static_cast<int32_t>(readMsg<Uint32Msg>(msg).value);
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "band:", static_cast<int>(band));
    mAdapterToTarq->sendInformMediumOpMode(M_WLAN, MF_AP_BAND, FM_ON, static_cast<WIFI_MODE_TYPE_e>(band));
    mInfo->SetWlanBand(static_cast<E_WLAN_BAND>(band));
}

void TarqFrame::ParsingKWifiAPState(char* msg)
{
    if (!ready(msg, "msg", true)) {
        return;
    }
    const int32_t state = static_cast<int32_t>(readMsg<Uint32Msg>(msg).value);
    TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "state:", static_cast<int>(state));
    VOSK_FUNC_MODE_e mode = FM_OFF;
    if (switchMode(static_cast<uint32_t>(state), mode)) {
        mAdapterToTarq->sendInformMediumOpMode(M_WLAN, MF_AP_MODE, mode, WIFI_MODE_UNKNOWN);
    }
    mInfo->SetWlanAPState(static_cast<E_WLAN_AP_STATE>(state));
}

void TarqFrame::ParsingKWifiAlive(char* msg)
{
    if (!ready(msg, "msg", true)) {
        return;
    }
    const uint8_t alive = readMsg<Uint8Msg>(msg).value;
    TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "alive:", static_cast<int>(alive));
    mAdapterToTarq->sendInformMediumOpMode(M_WLAN, MF_BOOT, alive != 0 ? FM_ON : FM_OFF, WIFI_MODE_UNKNOWN);
    mInfo->SetWlanAlive(alive != 0);
}

void TarqFrame::ParsingKWifiChangeMode(char* msg)
{
    if (!ready(msg, "msg", false)) {
        return;
    }
    const uint8_t changeMode = readMsg<Uint8Msg>(msg).value;
    TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "changeMode:", static_cast<int>(changeMode));
    mAdapterToTarq->sendCountryCodeChangeFromWifi_l(changeMode != 0);
}

void TarqFrame::ParsingKWifiDiscoveredDevice(char* msg)
{
    if (!ready(msg, "msg", false)) {
        return;
    }
    const WifiDeviceMsg found = readMsg<WifiDeviceMsg>(msg);
    DEVICE_WIFI device;
    device.wLanMacAddr = fieldText(found.wlanMac);
    device.wLanIP = fieldText(found.ipv4);
    device.interfaceName = fieldText(found.interfaceName);
    device.wLanMode = ConvertWifiMode(static_cast<eService_WiFi_Mode>(found.wlanMode));
    // The hub's DETECT_ADD or DETECT_REMOVE line names the change already.
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "IsAdd:", static_cast<int>(found.isAdd), " mac:", device.wLanMacAddr.c_str(),
             " ip:", device.wLanIP.c_str(), " interfaceName:", device.interfaceName.c_str(),
             " mode:", static_cast<int>(found.wlanMode));
    mAdapterToTarq->sendDiscoveredDeviceFromWifi(device, found.isAdd != 0 ? DETECT_ADD : DETECT_REMOVE);
}

} // namespace qlm
