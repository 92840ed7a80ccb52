// The bridge to the daemon and the Bluetooth application: their packets to the queue, and sends.

#include "vynd/jorn/Pontilo.h"

#include "vynd/common/DiagnosisStatus.h"
#include "vynd/common/QueueSubtypes.h"
#include "vynd/common/Queue.h"
#include "vynd/common/VynLog.h"
#include "vynd/jorn/AndroidAuto.h"
#include "vynd/jorn/CarLife.h"
#include "vynd/jorn/CarPlay.h"
#include "vynd/jorn/HiCar.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace vyn {

namespace {

// Turns packets from two peers into queue messages and turns method calls into packets for those
// peers. On the way in, receiveMessage unpacks a packet, picks a case by its id and queues the
// payload for the phone-connection server, the client task or the projection server; device lists
// and the diagnosis record pass through their own handlers first. On the way out, each send names
// its destination, the daemon or the Bluetooth application, and gives sendRecord a message id and
// a record. If a connection or removal request cannot be sent, a queue message takes the place of
// the daemon's answer.
constexpr int32_t kPhone = kQueuePhoneConnectionServer;

// Shorthand for the commonest route; cases for the client task or the projection server call
// QUEUE() directly with their own type.
void queuePhone(core::ePcmMsgType subtype, const void* payload, int32_t length)
{
    QUEUE()->QueueAdd(0, kPhone, subtype, payload, length);
}

} // namespace

// No send in this class relies on the id given here; each passes kDaemonId or kBluetoothId to
// sendRecord.
CPontilo::CPontilo() : CIpcService("CIpcService", 0xFFFF) {}

CPontilo* CPontilo::getInstance()
{
    // The first call builds the object and later calls return the same one. Only the pointer is
    // static, so no destructor runs at program exit.
    static CPontilo* const instance = new CPontilo();
    return instance;
}

void CPontilo::receiveMessage(char* data, unsigned int length)
{
    // The null test has to come before unpack, which is handed the pointer.
    if (data == nullptr) {
        VYN_LOG(kLogError, "[VYN][Jorn][Pnto] msg is null");
        return;
    }
    ReceivedPacket packet;
    // A packet that does not unpack ends here, with nothing queued.
    if (!unpack(data, length, packet)) {
        return;
    }
    // p points into the local packet, so it is valid only until this method returns.
    const char* p = packet.payload;
    switch (packet.id) {
    // In these cases the queued length comes from the record type, not from the bytes received, so
    // a receiver gets a full-size record even when the packet was shorter.
    case vynbtapp::E_BTAPP_AUTHENTICATION:
        queuePhone(core::eBtAuthentication, p, sizeof(vynbtapp::authentication_));
        break;
    case vynbtapp::E_BTAPP_RESPONSE_CHANGE_VISIBLE:
        queuePhone(core::eResponseVisible, p, sizeof(vynbtapp::DiscoveryModeBluetooth));
        break;
    case vynbtapp::E_BTAPP_RESPONSE_FRIENDLY_NAME:
        queuePhone(core::eResponseName, p, sizeof(vynbtapp::FriendlyNameBluetooth_));
        break;
    case vynbtapp::E_BTAPP_RESPONSE_STATE:
        queuePhone(core::eResponseState, p, sizeof(vynbtapp::StateBluetooth));
        break;
    case vynbtapp::E_BTAPP_START_STATE:
        queuePhone(core::eStartState, p, sizeof(vynbtapp::StateBluetooth));
        break;
    case vynbtapp::E_BTAPP_START_FRIENDLY_NAME:
        queuePhone(core::eFriendlyName, p, sizeof(vynbtapp::FriendlyNameBluetooth_));
        break;
    case vynbtapp::E_BTAPP_SERVICE_TYPE:
        queuePhone(core::eServiceType, p, sizeof(vynbtapp::btSupportedServices_));
        break;
    // The subtype alone carries this event, so no payload goes with it.
    case vynbtapp::E_BTAPP_STATE_PTT:
        queuePhone(core::eStatePtt, nullptr, 0);
        break;
    case vynbtapp::E_BTAPP_VISIBILITY_DIAG:
        VYN_LOG(kLogInfo, "[VYN][pnto] %s", "updateVisibilityDiag");
        queuePhone(core::eVisibilityDiag, p, sizeof(vynbtapp::VisibilityDiag));
        break;
    // Pairing requests travel in the same StateBluetooth record as the state messages; only the
    // subtype tells them apart.
    case vynbtapp::E_BTAPP_OOB_PAIRING_REQUEST:
        queuePhone(core::eOobPairingRequest, p, sizeof(vynbtapp::StateBluetooth));
        break;
    case qlm::E_CONNECTION_NOTIFICATION:
        queuePhone(core::eConnectionNotification, p, sizeof(qlm::QlmBraxConnectionNotification));
        break;
    case qlm::E_CONNECTION:
        queuePhone(core::eConnection, p, sizeof(qlm::QlmBraxConnection));
        break;
    case qlm::E_DEVICE_REMOVAL:
        queuePhone(core::eDeviceRemoval, p, sizeof(qlm::QlmBraxDeviceRemoval));
        break;
    // Both lists share one handler; the flag selects the record size, the device limit, the log
    // line and the queue call.
    case qlm::E_KNOWN_DEVICES:
        notifyDeviceList(packet, true);
        break;
    case qlm::E_DISCOVERED_DEVICES:
        notifyDeviceList(packet, false);
        break;
    case qlm::E_DISCOVERY:
        queuePhone(core::eDiscovery, p, sizeof(qlm::QlmBraxDiscovery));
        break;
    // Only the first payload byte matters here: it is logged and queued as a one-byte message, and
    // it goes to the client task, not to the phone-connection server.
    case qlm::E_FACTORY_RESET: {
        VYN_LOG(kLogInfo, "[VYN][Jorn][Pnto] qlm::E_FACTORYRESET_STATE e_state: %d", static_cast<uint8_t>(p[0]));
        const int32_t one = 1;
        QUEUE()->QueueAdd(0, kQueueClientTask, core::CLIENT_FACTORY_RESET, p, one);
        break;
    }
    case qlm::E_BT_PROPERTY:
        VYN_LOG(kLogDebug, "[VYN][pnto] E_BT_PROPERTY");
        queuePhone(core::eBtProperty, p, 68);
        break;
    case qlm::E_DIAG:
        notifyDiag(packet);
        break;
    case qlm::E_COLLECT_FACTORY_RESET: {
        const int32_t length = sizeof(qlm::QlmBraxCollectFactoryReset);
        QUEUE()->QueueAdd(0, kQueueClientTask, core::CLIENT_COLLECT_FACTORY_RESET, p, length);
        break;
    }
    // Accepted without a log line or a queue message. Without these two cases the ids would reach
    // the default branch and be logged as unknown interfaces.
    case qlm::E_COEX_MODE:
    case qlm::E_RECONNECT_CONFIGURATION:
        break;
    case qlm::E_AUTO_RECONNECT_STATUS:
        queuePhone(core::eReconnectStatus, p, sizeof(qlm::QlmBraxAutomaticReconnectStatus));
        break;
    case qlm::E_WLAN_NOTIFICATION: {
        const int32_t length = sizeof(qlm::QlmBraxNotifications);
        QUEUE()->QueueAdd(0, kQueueClientTask, core::CLIENT_WLAN_NOTIFICATION, p, length);
        break;
    }
    // This is the one message that goes to the projection server. The log reads bytes 5 and 6
    // straight from the payload, so its indexes must follow any change to the layout of
    // QlmBraxSessionState.
    case qlm::E_SESSION_STATE: {
        VYN_LOG(kLogInfo,
                "[VYN][Jorn] Create New rendering Surface of mUniqueDeviceID, technology:%d, ConnectionType: %d ",
                static_cast<uint8_t>(p[5]), static_cast<uint8_t>(p[6]));
        const int32_t length = sizeof(qlm::QlmBraxSessionState);
        QUEUE()->QueueAdd(0, kQueueProjectionServer, core::eSessionState, p, length);
        break;
    }
    case qlm::E_MERGE_DEVICE_ID: {
        // The typed copy serves the log line and the length; the bytes queued are the payload's
        // own.
        const auto merge = packet.record<qlm::QlmBraxMergeDeviceId>();
        VYN_LOG(kLogInfo, "[VYN][Jorn] update merge deviceId : removeDeviceId: %s, remainDeviceId: %s",
                wire::textOf(merge.mRemovedDeviceId).c_str(), wire::textOf(merge.mRemainDeviceId).c_str());
        const int32_t length = sizeof(merge);
        QUEUE()->QueueUpsert(0, kPhone, core::eMergeDeviceId, p, length);
        break;
    }
    case qlm::E_APPLY_PERMISSION: {
        VYN_LOG(kLogInfo, "Update ApplyPermissionRequest");
        const int32_t length = sizeof(qlm::QlmBraxApplyPermission);
        QUEUE()->QueueAdd(0, kQueueClientTask, core::CLIENT_APPLY_PERMISSION, p, length);
        break;
    }
    default:
        VYN_LOG(kLogError, "[VYN][Jorn][Pnto] unknown interface:%d", packet.id);
        break;
    }
}

// Copies the list, lowers its count to what can really be read, logs each counted device and
// queues the copy. The layout is one count byte followed directly by the device records.
void CPontilo::notifyDeviceList(const ReceivedPacket& packet, bool known)
{
    const int limit = known ? qlm::kMaxVynKnownDevices : qlm::kMaxVynDiscoveredDevices;
    // The whole list structure is queued whatever the count, so the message size is constant for
    // each kind of list.
    const int32_t length = known ? sizeof(qlm::QlmBraxKnownDevices) : sizeof(qlm::QlmBraxDiscoveredDevices);
    // The list as queued: the count is cut to the limit and to the records the packet holds.
    char list[sizeof(packet.payload)] = {};
    // The copy takes the full structure, so both list types must fit in packet.payload, whose size
    // the local buffer shares.
    std::memcpy(list, packet.payload, static_cast<std::size_t>(length));
    // One byte goes to the count and the division drops a partial record: a payload of 1 + 3 *
    // sizeof(QlmBraxDevice) + 5 bytes holds 3 devices. The test for 0 keeps the subtraction from
    // going below zero on an empty payload.
    const uint32_t held = packet.payloadLength == 0 ? 0 : (packet.payloadLength - 1) / sizeof(qlm::QlmBraxDevice);
    // The smallest of three values wins: a count byte of 10 with 3 records held and a limit of at
    // least 3 gives 3. Going through uint8_t keeps a count byte of 200 at 200; as a signed char it
    // would be negative and turn into a huge unsigned number.
    const uint8_t count = static_cast<uint8_t>(std::min<uint32_t>({static_cast<uint8_t>(list[0]),
                                                                    static_cast<uint32_t>(limit), held}));
    // The lowered count is written back so that a receiver walking the list by its first byte
    // stays within the records that arrived.
    list[0] = static_cast<char>(count);
    for (int i = 0; i < count; ++i) {
        qlm::QlmBraxDevice d{};
        // Record i starts at 1 + i * sizeof(d), so the first is at offset 1 and the records are
        // not aligned. Each is therefore copied into d, not read through a cast pointer. A failed
        // read ends only the logging; the list is still queued.
        if (!wire::readRecordAt(list, sizeof(list), 1 + i * sizeof(d), d)) {
            break;
        }
        const std::string name = wire::textOf(d.mDeviceName);
        // The branches differ only in what they log: the known list adds the device class and the
        // first-A2DP flag. Comparing the masked flags with 0 prints 0 or 1, not the bit's own
        // value.
        if (known) {
            VYN_LOG(kLogInfo,
                    "[VYN][Jorn][Pnto] dev%d name:%s btclass:%s hfp:%x a2dp:%x cp:%x cpwl:%x aa:%x aawl:%x ml:%x "
                    "mlwl:%x cl:%x clwl:%x hc:%x hcwl:%x msg:%x adrb:%x serialp:%x mServiceSelection = %d|%d "
                    "mForegroundPhone = %d mFirstA2dp = %d",
                    i, name.c_str(), wire::textOf(d.mBtDeviceClass).c_str(), d.mStateHFP,
                    d.mStateA2DP, d.mStateCPWired, d.mStateCPWL, d.mStateAAWired, d.mStateAAWL, d.mStateMLWired,
                    d.mStateMLWL, d.mStateCLWired, d.mStateCLWL, d.mStateHCWired, d.mStateHCWL, d.mStateMAP,
                    d.mStatePBAP, d.mStateSPP, d.mFirstOffered, d.mSecondOffered,
                    (d.mFlags & qlm::kDeviceFlagForeground) != 0, (d.mFlags & qlm::kDeviceFlagFirstA2dp) != 0);
        } else {
            VYN_LOG(kLogInfo,
                    "[VYN][pnto] %d name:%s hfp:%x a2dp:%x cp:%x cpwl:%x aa:%x aawl:%x ml:%x mlwl:%x cl:%x clwl:%x "
                    "hc:%x hcwl:%x msg:%x adrb:%x serialp:%x mServiceSelection = %d|%d mForegroundPhone = %d",
                    i, name.c_str(), d.mStateHFP, d.mStateA2DP, d.mStateCPWired, d.mStateCPWL, d.mStateAAWired,
                    d.mStateAAWL, d.mStateMLWired, d.mStateMLWL, d.mStateCLWired, d.mStateCLWL, d.mStateHCWired,
                    d.mStateHCWL, d.mStateMAP, d.mStatePBAP, d.mStateSPP, d.mFirstOffered, d.mSecondOffered,
                    (d.mFlags & qlm::kDeviceFlagForeground) != 0);
        }
    }
    // The local copy is queued, not packet.payload, because only the copy has the corrected count.
    if (known) {
        queuePhone(core::eKnownDevices, list, length);
    } else {
        QUEUE()->QueueUpsert(0, kPhone, core::eDiscoveredDevices, list, length);
    }
}

// Updates the enabled flags of four technology bridges, then passes the record on to the client
// task. mML is logged and travels in the record but sets no flag here.
void CPontilo::notifyDiag(const ReceivedPacket& packet)
{
    const auto diag = packet.record<qlm::QlmBraxDiag>();
    VYN_LOG(kLogInfo, "[VYN][Jorn][Pnto] aa:%d cp:%d ml:%d cl:%d hc:%d", diag.mAA, diag.mCP, diag.mML, diag.mCL,
            diag.mHC);
    // The flags are set before the message is queued, so they already hold the new values when
    // CLIENT_DIAG is added. getInstance builds a bridge that does not exist yet, so this packet
    // can be what creates one.
    CCarplay::getInstance()->mIsEnabled = isTechnologyEnabled(diag.mCP);
    CAndroidauto::getInstance()->mIsEnabled = isTechnologyEnabled(diag.mAA);
    CCarlife::getInstance()->mIsEnabled = isTechnologyEnabled(diag.mCL);
    CHicar::getInstance()->mIsEnabled = isTechnologyEnabled(diag.mHC);
    const int32_t length = sizeof(diag);
    QUEUE()->QueueAdd(0, kQueueClientTask, core::CLIENT_DIAG, &diag, length);
}

void CPontilo::sendConnectionNotification(const qlm::QlmBraxConnectionNotification* notification)
{
    // A null notification is dropped silently. The last argument of sendRecord covers the packet
    // id plus the record, whereas the technology bridges pass kPacketBufferSize to sendToPeer.
    if (notification != nullptr) {
        sendRecord(kDaemonId, qlm::E_CONNECTION_NOTIFICATION, notification, sizeof(*notification),
                   kPacketIdSize + sizeof(*notification));
    }
}

void CPontilo::sendConnection(const qlm::QlmBraxConnection* c)
{
    if (c == nullptr) {
        return;
    }
    // Logged before the attempt, so this line also appears for a request that then fails to go
    // out.
    VYN_LOG(kLogInfo, "[VYN][Jorn][Pnto] SendConnection:mServiceType = %d mErrorCode = %d mType = %d", c->mServiceType,
            c->mErrorCode, c->mType);
    // A false result is the only sign that the daemon will not answer, so it is turned into a
    // queue message. The null return above does not produce one.
    if (!sendRecord(kDaemonId, qlm::E_CONNECTION, c, sizeof(*c), kPacketIdSize + sizeof(*c))) {
        requestNotSent(qlm::E_CONNECTION);
    }
}

void CPontilo::sendDeviceRemoval(const qlm::QlmBraxDeviceRemoval& removal)
{
    VYN_LOG(kLogInfo, "[VYN][Jorn][Pnto] SendDeviceRemoval:mErrorCode = %d", removal.mErrorCode);
    // Handled as in sendConnection: a removal that could not be sent is reported through the
    // queue.
    if (!sendRecord(kDaemonId, qlm::E_DEVICE_REMOVAL, &removal, sizeof(removal), kPacketIdSize + sizeof(removal))) {
        requestNotSent(qlm::E_DEVICE_REMOVAL);
    }
}

// Queues the id of the failed packet, E_CONNECTION or E_DEVICE_REMOVAL, so the server can tell
// which request it has to answer. None of the request's own fields are passed along.
void CPontilo::requestNotSent(int32_t packetId)
{
    // No answer will come for it: the phone-connection server answers it instead.
    queuePhone(core::eRequestNotSent, &packetId, sizeof(packetId));
}

void CPontilo::sendKnownDeviceList()
{
    VYN_LOG(kLogVerbose, "[VYN][Jorn][Pnto] VYN send request known device list to QLM");
    // The request has no record of its own, yet the size given is that of a full known-device
    // list. It uses the same id under which the list arrives in receiveMessage.
    sendRecord(kDaemonId, qlm::E_KNOWN_DEVICES, nullptr, 0, kPacketIdSize + sizeof(qlm::QlmBraxKnownDevices));
}

void CPontilo::sendDiscovery(const qlm::QlmBraxDiscovery* d)
{
    // The test must stay ahead of the log line, which already reads the fields.
    if (d == nullptr) {
        return;
    }
    VYN_LOG(kLogInfo,
            "[VYN][Jorn][Pnto] SendDiscovery: mErrorCode:%d mRemainingIterations:%d mState:%d mInfiniteIterations:%d",
            d->mErrorCode, static_cast<int>(d->mRemainingIterations), d->mState, d->mInfiniteIterations);
    sendRecord(kDaemonId, qlm::E_DISCOVERY, d, sizeof(*d), kPacketIdSize + sizeof(*d));
}

// Sends a single byte of state, matching the one byte that receiveMessage reads for the same id.
void CPontilo::sendFactoryReset(const qlm::E_FACTORYRESET_STATE_TAG& state)
{
    VYN_LOG(kLogInfo, "[VYN][Jorn][Pnto] Send state: %d to QLM ", state);
    sendRecord(kDaemonId, qlm::E_FACTORY_RESET, &state, 1, kPacketIdSize + 1);
}

void CPontilo::sendCollectFactoryReset()
{
    VYN_LOG(kLogInfo, "[VYN][Jorn][Pnto] send collect factory reset");
    // The id is the whole message, so the size is kPacketIdSize alone, unlike the request in
    // sendKnownDeviceList.
    sendRecord(kDaemonId, qlm::E_COLLECT_FACTORY_RESET, nullptr, 0, kPacketIdSize);
}

// The argument type picks the destination: this overload tells the daemon the device id, while the
// BTForegroundPhone overload gives the Bluetooth application a flag.
void CPontilo::sendForegroundPhone(const qlm::QlmBraxForegroundPhone& phone)
{
    VYN_LOG(kLogInfo, "[VYN][Jorn][Pnto] SendForegroundPhone to QLM = %s",
            wire::textOf(phone.mDeviceId).c_str());
    sendRecord(kDaemonId, qlm::E_FOREGROUND_PHONE, &phone, sizeof(phone), kPacketIdSize + sizeof(phone));
}

void CPontilo::sendOcuCall(const qlm::QlmBraxCall& c)
{
    VYN_LOG(kLogInfo,
            "[VYN][Jorn][Pnto] SendOCUCallmCallState = %d mCallType = %dmDisconnectReason = %d mDurationToStart = %d "
            "mServiceState = %d mServiceType = %d",
            c.mCallState, c.mCallType, c.mDisconnectReason, c.mDurationToStart, c.mServiceState, c.mServiceType);
    // The call record goes out under the emergency-call id, despite the method's name.
    sendRecord(kDaemonId, qlm::E_EMERGENCY_CALL, &c, sizeof(c), kPacketIdSize + sizeof(c));
}

// The same id and record type serve both directions; an incoming one is queued as
// eReconnectStatus.
void CPontilo::sendRequestChangeAutoReconnectStatus(const qlm::QlmBraxAutomaticReconnectStatus& status)
{
    VYN_LOG(kLogInfo, "[VYN][Jorn] send request change auto reconnect status mReconnectStatus: %d ",
            status.mReconnectStatus);
    sendRecord(kDaemonId, qlm::E_AUTO_RECONNECT_STATUS, &status, sizeof(status), kPacketIdSize + sizeof(status));
}

// Also a one-byte state, but under E_FACTORY_RESET_STATUS and with a different enum from
// sendFactoryReset; the two are not interchangeable.
void CPontilo::sendCategoriesState(const qlm::E_FACTORY_RESET_STATUS_TAG& state)
{
    VYN_LOG(kLogInfo, "[VYN][Jorn][Pnto] Send Categories state: %d to QLM ", state);
    sendRecord(kDaemonId, qlm::E_FACTORY_RESET_STATUS, &state, 1, kPacketIdSize + 1);
}

void CPontilo::sendAcceptTransferData(const qlm::QlmBraxAcceptTransferData& data)
{
    sendRecord(kDaemonId, qlm::E_ACCEPT_TRANSFER_DATA, &data, sizeof(data), kPacketIdSize + sizeof(data));
    // Logged after the send whatever its result, so the line does not prove delivery.
    VYN_LOG(kLogInfo, "[VYN][Jorn][Pnto] sendAcceptTransferData Transfer Data: %d", data.mAccepted);
}

void CPontilo::sendUpdatePermissiontoQLM(const qlm::QlmBraxUpdatePermission& permission)
{
    VYN_LOG(kLogInfo, "[VYN][Jorn][Pnto] mMicService = %d,mLocationService = %d, PermissionInfoSize : %d ",
            permission.mMicService, permission.mLocationService, static_cast<int>(permission.PermissionInfoSize));
    sendRecord(kDaemonId, qlm::E_UPDATE_PERMISSION, &permission, sizeof(permission), kPacketIdSize + sizeof(permission));
}

// Carries the same record type as sendUpdatePermissiontoQLM and logs the same text, so only the
// packet id separates the two.
void CPontilo::sendInitPermissiontoQLM(const qlm::QlmBraxUpdatePermission& permission)
{
    VYN_LOG(kLogInfo, "[VYN][Jorn][Pnto] mMicService = %d,mLocationService = %d, PermissionInfoSize : %d ",
            permission.mMicService, permission.mLocationService, static_cast<int>(permission.PermissionInfoSize));
    sendRecord(kDaemonId, qlm::E_INIT_PERMISSION, &permission, sizeof(permission), kPacketIdSize + sizeof(permission));
}

void CPontilo::sendApplyPermissionQLM(const qlm::QlmBraxApplyPermission& permission)
{
    VYN_LOG(kLogInfo, "[VYN][Jorn][Pnto] send Aplly PermissionManagement to QLM");
    sendRecord(kDaemonId, qlm::E_APPLY_PERMISSION, &permission, sizeof(permission), kPacketIdSize + sizeof(permission));
}

// Uses the authentication_ record that E_BTAPP_AUTHENTICATION brings in, under a separate response
// id. This and the sends below go to the Bluetooth application.
void CPontilo::sendResponseAuthen(const vynbtapp::authentication_& a)
{
    VYN_LOG(kLogInfo, "[VYN][Jorn] send response authen invalid: %d ", a.mInvalid);
    sendRecord(kBluetoothId, vynbtapp::E_BTAPP_RESPONSE_AUTHENTICATION, &a, sizeof(a), kPacketIdSize + sizeof(a));
}

void CPontilo::sendRequestChangeVisible(const vynbtapp::DiscoveryModeBluetooth& mode)
{
    VYN_LOG(kLogInfo, "[VYN][Jorn] send request change visible accessMode: %d ", mode.mAccessMode);
    sendRecord(kBluetoothId, vynbtapp::E_BTAPP_REQUEST_CHANGE_VISIBLE, &mode, sizeof(mode), kPacketIdSize + sizeof(mode));
}

void CPontilo::sendRequestChangeName(const vynbtapp::FriendlyNameBluetooth_& name)
{
    // Names are logged at the verbose level, while the neighbouring state and visibility requests
    // log at info.
    VYN_LOG(kLogVerbose, "[VYN][Jorn][Pnto] send request change name = %s",
            wire::textOf(name.mFriendlyName).c_str());
    sendRecord(kBluetoothId, vynbtapp::E_BTAPP_REQUEST_CHANGE_NAME, &name, sizeof(name), kPacketIdSize + sizeof(name));
}

void CPontilo::sendRequestChangeState(const vynbtapp::StateBluetooth& state)
{
    VYN_LOG(kLogInfo, "[VYN][Jorn] send request change state btState: %d ", state.mBtState);
    sendRecord(kBluetoothId, vynbtapp::E_BTAPP_REQUEST_CHANGE_STATE, &state, sizeof(state), kPacketIdSize + sizeof(state));
}

// Although it asks for a value, the request carries a full StateBluetooth record, just as the
// change request does; the id alone makes it a query.
void CPontilo::sendRequestGetState(const vynbtapp::StateBluetooth& state)
{
    VYN_LOG(kLogInfo, "[VYN][Jorn] send request get state btState: %d ", state.mBtState);
    sendRecord(kBluetoothId, vynbtapp::E_BTAPP_REQUEST_GET_STATE, &state, sizeof(state), kPacketIdSize + sizeof(state));
}

// Differs from sendRequestChangeVisible only in its id and log text, so swapping the ids would
// turn a query into a change.
void CPontilo::sendRequestGetVisible(const vynbtapp::DiscoveryModeBluetooth& mode)
{
    VYN_LOG(kLogInfo, "[VYN][Jorn] send request get visible accessMode: %d ", mode.mAccessMode);
    sendRecord(kBluetoothId, vynbtapp::E_BTAPP_REQUEST_GET_VISIBLE, &mode, sizeof(mode), kPacketIdSize + sizeof(mode));
}

void CPontilo::sendRequestGetName(const vynbtapp::FriendlyNameBluetooth_& name)
{
    VYN_LOG(kLogVerbose, "[VYN][Jorn][Pnto] send request get name = %s",
            wire::textOf(name.mFriendlyName).c_str());
    sendRecord(kBluetoothId, vynbtapp::E_BTAPP_REQUEST_GET_NAME, &name, sizeof(name), kPacketIdSize + sizeof(name));
}

// The Bluetooth counterpart of the daemon's overload; its record is logged as a true or false
// flag.
void CPontilo::sendForegroundPhone(const vynbtapp::BTForegroundPhone& phone)
{
    VYN_LOG(kLogInfo, "[VYN][pnto] SendForegroundPhone mForegroundPhone = %s",
            phone.mForegroundPhone ? "true" : "false");
    sendRecord(kBluetoothId, vynbtapp::E_BTAPP_FOREGROUND_PHONE, &phone, sizeof(phone), kPacketIdSize + sizeof(phone));
}

} // namespace vyn
