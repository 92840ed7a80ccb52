// The connection-manager daemon's endpoint of the HiCar service.
#include "dravo/src/JORNservice/HC_qorvant.h"

#include "common/IpcPeerId.h"
#include "common/HiCarRecords.h"
#include "common/WireRecord.h"
#include "dravo/src/DravoLog.h"
#include "dravo/src/HiCarService/HC_service_provider.h"
#include "dravo/src/JORNservice/HC_hmi.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "libmesquite/include/ServiceTypes.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Every packet to the daemon has this length: the id and a zero-filled body.
constexpr std::size_t kDaemonPacketSize = 4100;
constexpr unsigned kTrustedListSize = 10;
constexpr std::size_t kNameLimit = 31;
constexpr std::size_t kDeviceIdSize = 5;

// Wired and wireless HiCar are handled alike; requests of other service types do not reach the
// engine.
bool isHiCar(int32_t serviceType)
{
    return serviceType == qlm::ePONTILO_TECH_HICAR_WIRELESS || serviceType == qlm::ePONTILO_TECH_HICAR_WIRED;
}

// One hexadecimal digit as the phone's address text writes it ("0" to "9", "A" to "F").
int hexDigit(char c)
{
    // 'C' gives 12. Any character outside the two ranges, a lower-case letter included, gives 0.
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return 0;
}

} // namespace

CIPCqorvant* CIPCqorvant::s_qlmInstance = nullptr;

CIPCqorvant* CIPCqorvant::GetInstance()
{
    static std::once_flag once;
    std::call_once(once, [] { s_qlmInstance = new CIPCqorvant(); });
    return s_qlmInstance;
}

void CIPCqorvant::send_message(char* buf, int length)
{
    sendTo(IPC_PEER_QLM, "[QLM] buf is null\n", buf, length);
}

// Pads a record with zeros to the fixed packet length, so callers pass only their own structure,
// which must begin with the message id. A bare four-byte id becomes 4100 bytes, of which 4096 are
// zero; a longer record would be cut.
void CIPCqorvant::sendRecord(const void* record, std::size_t size)
{
    std::vector<char> packet(kDaemonPacketSize, 0);
    std::memcpy(packet.data(), record, std::min(size, packet.size()));
    send_message(packet.data(), static_cast<int>(packet.size()));
}

eConnectionReqResp CIPCqorvant::getDeviceConnectionReqSts() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mState;
}

void CIPCqorvant::receive_message(char* data, unsigned int length)
{
    int32_t id = 0;
    if (!readMessageId("[QLM]", data, length, id)) {
        return;
    }
    HC_LOG(plumex::kTraceInfo, "[QLM]===receive_message=== %d\n", id);

    // Each record is read only when the packet holds all of it.
    const auto read = [&](auto& record, std::size_t offset = 0) {
        // The records carry the message id as their first field, so they are read from offset 0.
        // Only a value that stands after the id, such as the emergency flag, needs an offset.
        if (wire::readRecordAt(data, length, offset, record)) {
            return true;
        }
        HC_LOG(plumex::kTraceWarning, "[QLM] message %d of %u bytes is shorter than its %zu bytes; dropped\n", id,
               length, offset + sizeof(record));
        return false;
    };
    switch (id) {
    case qlm::FACTORY_RESET:
        CHiCarServiceProvider::GetInstance()->hiCarEngineFactoryReset();
        break;
    case qlm::EMERGENCY_CALL_INDICATOR: {
        std::uint8_t active = 0;
        if (read(active, sizeof(id))) {
            emergnecyCall(active);
        }
        break;
    }
    case qlm::eSERVICE_INDICATE_PONTILO_CONNECTED:
    case qlm::eSERVICE_INDICATE_PONTILO_STATE: {
        qlm::PontiloDeviceStatusPacket status{};
        if (read(status)) {
            HC_LOG(plumex::kTraceInfo, "[QLM] message %d status:%d\n", id, status.status);
        }
        break;
    }
    case qlm::eSERVICE_REQUEST_PONTILO_CONNECT: {
        qlm::PontiloConnectRequestPacket request{};
        if (read(request)) {
            reqConnection(request);
        }
        break;
    }
    case qlm::eSERVICE_REQUEST_PONTILO_DISCONNECT: {
        qlm::PontiloDisconnectRequestPacket request{};
        if (read(request)) {
            reqDisConnection(request);
        }
        break;
    }
    case qlm::eSERVICE_INDICATE_PONTILO_DEVICE_INFO: {
        qlm::PontiloDeviceInfoPacket info{};
        if (read(info)) {
            HC_LOG(plumex::kTraceInfo, "[QLM] device info addr:%.17s name:%.31s first:%d navi:%d\n", info.btAddress,
                   info.name, info.firstConnecting, info.lastUsedNavi);
            HC_LOG(plumex::kTraceInfo,
                   "[QLM] device info status:%d (3:conncting 4:connected 5:disconnecting 6:disconnected 7:connect\n",
                   info.status);
        }
        break;
    }
    case qlm::eSERVICE_INDICATE_PONTILO_CHANGE_DEVICEID: {
        qlm::PontiloChangeDeviceIdPacket change{};
        if (read(change)) {
            changeDeviceID(change);
        }
        break;
    }
    default:
        break;
    }
}

// Answers a connect request in one of three ways: it keeps it while the engine tears down,
// confirms it at once when the same phone is already connected, or starts it. The packet is taken
// by value because its serial is terminated in place.
void CIPCqorvant::reqConnection(qlm::PontiloConnectRequestPacket request)
{
    // The daemon's texts are read no further than their fields, terminated or not.
    request.usbSerial[sizeof(request.usbSerial) - 1] = '\0';
    HC_LOG(plumex::kTraceInfo, "[QLM] connect id:%.4s type:%d ifname:%.7s ip:%.15s\n", request.deviceId,
           request.serviceType, request.interfaceName, request.wlanIp);
    bool kept = false;
    bool connected = false;
    if (isHiCar(request.serviceType)) {
        std::lock_guard<std::mutex> lock(mMutex);
        // The engine refuses a connect until its tear-down is over, and a refusal reaches the
        // daemon only as its session time-out: a phone plugged in again at once would never be
        // served. The request waits for the engine instead.
        kept = mEngineState == HICAR_CONNECT_STATE_DISCONNECTING;
        if (kept) {
            // There is room for one request only, so a later one replaces the one kept before.
            // mRequest and mState still describe the old session until engineConnectStateChanged
            // starts the kept one.
            mKeptRequest = request;
            mRequestKept = true;
        }
        // The engine refuses a connect of the phone it is connected to as well: a daemon that
        // was restarted during the session asks for it again, and the session, told connected
        // and not ended since, is its answer.
        connected = mState == E_RESP_CONNECTED && mEngineState == HICAR_CONNECT_STATE_CONNECTED &&
                    std::strncmp(mRequest.usbSerial, request.usbSerial, sizeof(request.usbSerial)) == 0;
        if (connected) {
            // The new request takes over although the phone is the same, because the daemon may
            // have given it another device id, and connectedNotification answers with the id in
            // mRequest.
            mRequest = request;
        }
    }
    if (kept) {
        HC_LOG(plumex::kTraceInfo, "[QLM] connect request kept until the engine has ended the previous session\n");
        return;
    }
    if (connected) {
        HC_LOG(plumex::kTraceInfo, "[QLM] the phone's session is connected already: answered at once\n");
        // Called after the lock is released, since connectedNotification locks mMutex itself.
        connectedNotification(true);
        return;
    }
    startConnection(request);
}

// The serial must be terminated, as the engine and the log read it as text. reqConnection has seen
// to that before it passes a request on or keeps it.
void CIPCqorvant::startConnection(const qlm::PontiloConnectRequestPacket& request)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // The request is stored before the engine starts, because the notifications that may
        // follow take the device id and the serial from mRequest.
        mRequest = request;
        mState = E_REQ_CONNECT;
    }
    if (isHiCar(request.serviceType)) {
        HC_LOG(plumex::kTraceInfo, "[QLM] usb serial:%s\n", request.usbSerial);
        CHiCarServiceProvider::GetInstance()->hiCarEngineStartConnection(request.usbSerial);
    }
}

// Must hear every state change of the engine: reqConnection decides by mEngineState whether to
// keep, confirm or start a request. The first state after the tear-down also settles a kept
// request.
void CIPCqorvant::engineConnectStateChanged(HiCar_ConnectState state)
{
    qlm::PontiloConnectRequestPacket kept{};
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mEngineState = state;
        if (!mRequestKept || state == HICAR_CONNECT_STATE_DISCONNECTING) {
            return;
        }
        // Flag and copy are taken under one lock, so a kept request is started or dropped once,
        // and a disconnect arriving at the same time either withdraws it first or finds it gone.
        mRequestKept = false;
        kept = mKeptRequest;
    }
    if (state != HICAR_CONNECT_STATE_DISCONNECTED_WITH_DEVICE) {
        // The tear-down ended without the phone on USB: the daemon asks again when it is back.
        HC_LOG(plumex::kTraceWarning, "[QLM] kept connect request dropped: engine state %d\n", state);
        return;
    }
    HC_LOG(plumex::kTraceInfo, "[QLM] starting the connect request kept during the tear-down\n");
    // Example: a connect arrives during HICAR_CONNECT_STATE_DISCONNECTING and is kept;
    // HICAR_CONNECT_STATE_DISCONNECTED_WITH_DEVICE then brings it here. The lock is already
    // released, as startConnection takes it again.
    startConnection(kept);
}

// The kept request is withdrawn before the session is looked at. Otherwise the early return for an
// ended session would leave it behind, and the phone would be connected after the daemon had asked
// for the opposite.
void CIPCqorvant::reqDisConnection(const qlm::PontiloDisconnectRequestPacket& request)
{
    bool withdrawn = false;
    {
        // A connect request kept for after the tear-down is withdrawn by the daemon's disconnect.
        std::lock_guard<std::mutex> lock(mMutex);
        withdrawn = std::exchange(mRequestKept, false);
    }
    if (withdrawn) {
        HC_LOG(plumex::kTraceInfo, "[QLM] kept connect request withdrawn\n");
    }
    if (!CIPChmi::GetInstance()->getHCsessionStatus()) {
        HC_LOG(plumex::kTraceInfo, "[QLM] Received eSERVICE_REQUEST_PONTILO_DISCONNECT but Hicar was already "
                                   "disconnected. Notify to TARQ about that\n");
        // With no session there is nothing for the engine to end, so the daemon gets its answer
        // from here, with result 0.
        disconnectedNotification(0);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mState = E_REQ_DISCONNECT;
    }
    HC_LOG(plumex::kTraceInfo, "[QLM] disconnect id:%.4s type:%d\n", request.deviceId, request.serviceType);
    if (isHiCar(request.serviceType)) {
        constexpr auto kUsbDisconnected = static_cast<HiCar_DisconnectReason>(6);
        CHiCarServiceProvider::GetInstance()->hiCarEngineDisconnect(kUsbDisconnected);
        HC_LOG(plumex::kTraceInfo, "[QLM] send disconnect evt to engine");
    }
}

// Replaces the id in mRequest, so that later answers, the disconnect notice included, name the
// phone by the daemon's new id. Without a session the change is ignored.
void CIPCqorvant::changeDeviceID(const qlm::PontiloChangeDeviceIdPacket& change)
{
    if (!CIPChmi::GetInstance()->getHCsessionStatus()) {
        HC_LOG(plumex::kTraceInfo, "[QLM] HC session is false");
        return;
    }
    HC_LOG(plumex::kTraceInfo, "[QLM] device id %.4s -> %.4s\n", change.oldId, change.newId);
    std::lock_guard<std::mutex> lock(mMutex);
    std::memcpy(mRequest.deviceId, change.newId, kDeviceIdSize);
}

void CIPCqorvant::emergnecyCall(std::uint8_t active)
{
    // An inactive indicator gets no answer. For an active one the hang-up is requested before the
    // result is sent.
    if (active == 0) {
        return;
    }
    HC_LOG(plumex::kTraceInfo, "[QLM] ecallInfo->isActive:%d \n", 1);
    CIPChmi::GetInstance()->hangup_call();
    ecallResponse();
}

void CIPCqorvant::ecallResponse()
{
    const qlm::EmergencyCallResultPacket result{qlm::EMERGENCY_CALL_RESULT, 0};
    sendRecord(&result, sizeof(result));
    HC_LOG(plumex::kTraceInfo, "[QLM]eCall.result:%d\n", static_cast<int>(result.result));
}

// Looks up the phone's name by its USB serial in the engine's list of known phones. The result is
// empty if the list is null or no serial matches, and never longer than 31 bytes.
std::string CIPCqorvant::getDeviceName(const std::string& serial)
{
    HiCar_TrustPhoneInfo* list = nullptr;
    const int count = CHiCarServiceProvider::GetInstance()->hiCarEngineGetHistoryDeviceList(&list, kTrustedListSize);
    // The engine allocates a new list for every lookup; it is released here once read.
    std::unique_ptr<HiCar_TrustPhoneInfo[]> owned(list);
    HC_LOG(plumex::kTraceInfo, "[HC]devCnt :%d\n", count);
    std::string name;
    // The count is capped at the size asked for, so the loop cannot run past ten entries; a zero
    // or negative count skips it.
    const int filled = std::min(count, static_cast<int>(kTrustedListSize));
    for (int i = 0; list != nullptr && i < filled; ++i) {
        const HiCar_TrustPhoneInfo& phone = list[i];
        HC_LOG(plumex::kTraceInfo, "[HC]seial::%s / %s", phone.serialNum.c_str(), serial.c_str());
        if (phone.serialNum != serial) {
            continue;
        }
        const std::size_t nameLength = std::min<std::size_t>(phone.deviceNameLen, sizeof(phone.deviceName));
        name.assign(reinterpret_cast<const char*>(phone.deviceName), nameLength);
        // The name ends at its first zero byte or after 31 bytes, whichever comes first. A 40-byte
        // name without a zero keeps 31; when find meets none, it returns npos and the limit
        // decides.
        name = name.substr(0, std::min(name.find('\0'), kNameLimit));
        HC_LOG(plumex::kTraceInfo, "[HC]phoneId::%.*s name:%s, mac:%.*s, serial:%s, product:%s, vender:%s, version:%s\n",
               static_cast<int>(std::min<std::size_t>(phone.phoneIdLen, sizeof(phone.phoneId))), phone.phoneId,
               name.c_str(), static_cast<int>(std::min<std::size_t>(phone.btMacLen, sizeof(phone.btMac))),
               phone.btMac, phone.serialNum.c_str(), phone.productId.c_str(), phone.vendorId.c_str(),
               phone.version.c_str());
        break;
    }
    return name;
}

// Answers the daemon's connect request, then sends the phone's Bluetooth address and the
// hands-free request through devBTmacAddrNotification. It works on a copy of mRequest so that the
// engine lookup for the name runs without the lock.
void CIPCqorvant::connectedNotification(bool success)
{
    qlm::PontiloConnectRequestPacket request{};
    {
        std::lock_guard<std::mutex> lock(mMutex);
        request = mRequest;
    }
    qlm::PontiloConnectPacket answer{};
    answer.id = qlm::PONTILO_CONNECT;
    std::memcpy(answer.deviceId, request.deviceId, kDeviceIdSize);
    answer.serviceType = request.serviceType;
    answer.result = success ? 0 : 7;
    const std::string name = getDeviceName(request.usbSerial);
    // The packet starts zero-filled, so only the characters are copied; an empty name leaves the
    // field all zero.
    std::memcpy(answer.name, name.data(), name.size());
    sendRecord(&answer, sizeof(answer));
    HC_LOG(plumex::kTraceInfo, "[QLM] ifid:%d dev id:%.4s name:%s tyep:%d\n", answer.id, answer.deviceId, name.c_str(),
           answer.serviceType);
    HC_LOG(plumex::kTraceInfo, "[QLM] connected done\n");
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // reqConnection relies on this state, together with the engine's, to recognise a repeated
        // request for a phone whose session runs.
        mState = E_RESP_CONNECTED;
    }
    devBTmacAddrNotification();
}

// Parses the address text by its colons. "A4:0B:C" gives a4, 0b and 0c, with the other three bytes
// left at 0; an empty text gives six zeros.
void CIPCqorvant::devBTmacAddrNotification()
{
    const std::string text = CHiCarServiceProvider::GetInstance()->hiCarEngineGetDeviceBtMacAddress();
    std::uint8_t address[6] = {};
    std::size_t start = 0;
    for (int part = 0; part < 6 && start <= text.size(); ++part) {
        // For the last part find returns npos, which min turns into the text's length. The next
        // start then lies beyond the text and ends the loop before substr could throw.
        const std::size_t end = std::min(text.find(':', start), text.size());
        const std::string digits = text.substr(start, end - start);
        if (digits.size() >= 2) {
            address[part] = static_cast<std::uint8_t>(hexDigit(digits[0]) * 16 + hexDigit(digits[1]));
        } else if (digits.size() == 1) {
            address[part] = static_cast<std::uint8_t>(hexDigit(digits[0]));
        }
        HC_LOG(plumex::kTraceVerbose, "[HC] mac[%d]:%s(%d)\n", part, digits.c_str(), address[part]);
        start = end + 1;
    }
    HC_LOG(plumex::kTraceInfo, "[HC] mac:%02x:%02x:%02x:%02x:%02x:%02x\n", address[0], address[1], address[2],
           address[3], address[4], address[5]);
    qlm::PontiloBtAddressPacket packet{};
    packet.id = qlm::PONTILO_BT_CONNECT;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Saved before reqBtHFPdisconnect, which sends this copy; sendLatUsedNavi uses it too.
        std::memcpy(mBtAddress, address, sizeof(address));
        std::memcpy(packet.deviceId, mRequest.deviceId, kDeviceIdSize);
    }
    std::memcpy(packet.address, address, sizeof(address));
    sendRecord(&packet, sizeof(packet));
    HC_LOG(plumex::kTraceInfo, "[QLM] bt connect id:%.4s\n", packet.deviceId);
    reqBtHFPdisconnect();
}

void CIPCqorvant::reqBtHFPdisconnect()
{
    qlm::PontiloBtAddressPacket packet{};
    packet.id = qlm::PONTILO_BT_DISABLE;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        std::memcpy(packet.deviceId, mRequest.deviceId, kDeviceIdSize);
        std::memcpy(packet.address, mBtAddress, sizeof(mBtAddress));
    }
    sendRecord(&packet, sizeof(packet));
    HC_LOG(plumex::kTraceInfo, "[QLM] req bt hfp disconnect\n");
}

void CIPCqorvant::disconnectedNotification(int result)
{
    qlm::PontiloDisconnectPacket packet{};
    packet.id = qlm::PONTILO_DISCONNECT;
    packet.serviceType = qlm::ePONTILO_TECH_HICAR_WIRED;
    packet.result = result;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // mRequest still holds the last accepted request, whose device id tells the daemon which
        // phone the notice is about.
        std::memcpy(packet.deviceId, mRequest.deviceId, kDeviceIdSize);
    }
    sendRecord(&packet, sizeof(packet));
    HC_LOG(plumex::kTraceInfo, "[QLM] disconnected done - noRetryConnect:%d (8:byphone 9:noRetry) \n", result);
    std::lock_guard<std::mutex> lock(mMutex);
    mState = E_RESP_DISCONNECTED;
}

void CIPCqorvant::hmiReadyNotification()
{
    HC_LOG(plumex::kTraceInfo, "[QLM] hmiReadyNotification\n");
    // Set before sending, so that daemonCameBack repeats the message from then on. Until the first
    // call, a restarted daemon is told nothing.
    mReadyTold = true;
    const int32_t id = qlm::PONTILO_HMI_READY;
    sendRecord(&id, sizeof(id));
}

void CIPCqorvant::daemonCameBack()
{
    // A daemon that started again has not heard that the service is ready, which the service
    // tells once its engine has started with the speech controller reported.
    if (mReadyTold.load()) {
        HC_LOG(plumex::kTraceInfo, "[QLM] the daemon started again: ready told again\n");
        hmiReadyNotification();
    }
}

// Tells the daemon which navigation was used last, 0 for the head unit's and 1 for the phone's,
// under the Bluetooth address saved by devBTmacAddrNotification.
void CIPCqorvant::sendLatUsedNavi(int type)
{
    qlm::SetLastNaviPacket packet{};
    packet.id = qlm::SET_LAST_NAVI;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        std::memcpy(packet.address, mBtAddress, sizeof(mBtAddress));
    }
    packet.lastUsedNavi = type;
    sendRecord(&packet, sizeof(packet));
    // Without the casts, a byte such as 0xa4 would be sign-extended where char is signed and print
    // as ffffffa4.
    HC_LOG(plumex::kTraceInfo, "[QLM]lastUsedNavi:%d btaddr:%02x:%02x:%02x:%02x:%02x:%02x\n", type,
           static_cast<uint8_t>(packet.address[0]), static_cast<uint8_t>(packet.address[1]),
           static_cast<uint8_t>(packet.address[2]), static_cast<uint8_t>(packet.address[3]),
           static_cast<uint8_t>(packet.address[4]), static_cast<uint8_t>(packet.address[5]));
}
