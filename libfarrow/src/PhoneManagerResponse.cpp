// The daemon's results on "APP" turned into answers and notices for the phone's services.
#include "libfarrow/src/PhoneManagerResponse.h"

#include "common/WireRecord.h"
#include "libfarrow/src/PhoneManagerAction.h"
#include "libfarrow/src/PhoneManagerInfo.h"
#include "libmesquite/include/AppMessages.h"
#include "libmesquite/src/KLog.h"
#include "platform/plumex/plumex.h"

#include <cstring>
#include <string>
#include <vector>

namespace qlm {

namespace {

// Trace contexts of the one line that reports the adaptor ready.
constexpr int kReadyContext = 3584;
constexpr int kReadySubContext = 1792;

using wire::textOf;

// The record of a message that MsgHandle checked to hold its handler's fields.
template <typename T>
T recordOf(const BaseMsg* msg)
{
    // The record comes back by value, so a handler works on its own fields. A pointer among them,
    // such as the array of a device-list message, still refers to memory that MsgHandle releases
    // once the handler has returned.
    return wire::recordAt<T>(msg);
}

bool connectedIn(uint8_t state)
{
    // A bit test: a state that carries further bits beside the connected one still counts as
    // connected.
    return (state & kSessionConnected) != 0;
}

// Connected for the foreground phone: hands-free, CarPlay or wired HiCar.
bool foregroundConnected(const IntenalDevice& device)
{
    // Android Auto is not among the tests, so a phone with just an Android Auto session qualifies
    // through its hands-free connection or not at all.
    return connectedIn(device.serviceStateHFP) || connectedIn(device.serviceStateCPWL) ||
           connectedIn(device.serviceStateCPWired) || connectedIn(device.serviceStateHCWired);
}

// Newly supported over a wired link: supported and nothing else, reported once.
bool newlyWired(uint8_t state, uint8_t supportCount)
{
    // The whole state is compared, not one bit: a device that is supported and already connected
    // fails, as does one whose support count has moved on to 2.
    return state == kSessionSupported && supportCount == 1;
}

// The wireless-availability notification for the codings of Android Auto and CarPlay and the
// WLAN band; eNotification_Max when none is due.
eNotification notificationFor(E_DIAG_STATUS aa, E_DIAG_STATUS cp, uint32_t band)
{
    // The band is judged per technology. 2.4 GHz is enough for CarPlay but counts as off for
    // Android Auto, so with the band at 2.4 GHz the result is CarPlay on when both are coded,
    // Android Auto off when just that is coded, and CarPlay on when just CarPlay is coded.
    const bool aaOn = aa == E_DIAG_STATUS_ON;
    const bool cpOn = cp == E_DIAG_STATUS_ON;
    const bool off = band == E_WLAN_BAND_OFF;
    const bool only24 = band == E_WLAN_BAND_2_4G;
    const bool with5 = band == E_WLAN_BAND_5G || band == E_WLAN_BAND_BOTH;
    if (aaOn && cpOn) {
        if (off) {
            return eNotification_PontiloWirelessOff;
        }
        // With both coded, 2.4 GHz serves CarPlay alone, so the joint notification would promise
        // too much.
        if (only24) {
            return eNotification_CarplayWirelessOn;
        }
        if (with5) {
            return eNotification_PontiloWirelessOn;
        }
    } else if (aaOn) {
        // Without CarPlay there is nothing left to announce on 2.4 GHz, so this band shares the
        // answer of a switched-off WLAN.
        if (off || only24) {
            return eNotification_AndroidAutoWirelessOff;
        }
        if (with5) {
            return eNotification_AndroidAutoWirelessOn;
        }
    } else if (cpOn) {
        if (off) {
            return eNotification_CarplayWirelessOff;
        }
        if (only24 || with5) {
            return eNotification_CarplayWirelessOn;
        }
    }
    // Reached when neither technology is coded on, or when the band is none of the four values
    // tested above. The caller takes this value as "send nothing".
    return eNotification_Max;
}

} // namespace

// Both pointers are kept as given and not deleted by the destructor, so their owner has to keep
// them alive as long as this object. Null is accepted here because the guards test the pointers
// again for each message that has a handler.
PhoneManagerResponse::PhoneManagerResponse(PhoneManagerInfo* info, PhoneManagerAction* action)
    : mPhoneManagerInfo(info), mPhoneManagerAction(action)
{
    using namespace std::placeholders;
    // A message whose handler reads the whole record; `shortEntry` one whose last fields may be
    // left out (an older daemon sends them so).
    auto entry = [this](void (PhoneManagerResponse::*handler)(BaseMsg*), std::size_t record) {
        // The bound handler holds `this`, so the map is tied to this object's address; a copied
        // map would still call the original object. With both sizes equal, MsgHandle either
        // rejects the message or passes it on as it is and never builds a padded copy.
        return Entry{std::bind(handler, this, _1), record, record};
    };
    auto shortEntry = [this](void (PhoneManagerResponse::*handler)(BaseMsg*), std::size_t length,
                             std::size_t record) {
        // `length` is the least that is accepted and `record` is what the handler reads. Sizes in
        // between make MsgHandle fill up the rest with zeros.
        return Entry{std::bind(handler, this, _1), length, record};
    };
    // The minimum of a short entry has to cover each field the handler cannot do without. For
    // Uint8Msg it is the offset of `value` plus 1, so the value byte is present and just the bytes
    // after it may be absent; for ResultTextMsg it ends before `hint`, so the result is present
    // and the hint may be absent altogether. A new entry must name the record type its handler
    // passes to recordOf, since nothing else ties the two together.
    mHandlerMap = {
        {MSGID_APP_UPDATE_DISCOVERED_DEVICES,
         entry(&PhoneManagerResponse::UpdateDiscoveredDevices, sizeof(DeviceListRefMsg))},
        {MSGID_APP_UPDATE_KNOWN_DEVICES, entry(&PhoneManagerResponse::UpdateKnownDevices, sizeof(DeviceListRefMsg))},
        {MSGID_APP_UPDATE_SINGLE_DEVICE_COEX_MODE,
         shortEntry(&PhoneManagerResponse::UpdateSingleDeviceCoexMode, offsetof(Uint8Msg, value) + 1, sizeof(Uint8Msg))},
        {MSGID_APP_UPDATE_DIAG_STATUS, entry(&PhoneManagerResponse::UpdateDiagStatus, sizeof(DiagStatusAppMsg))},
        {MSGID_APP_RESPONSE_CONNECT_SERVICE,
         shortEntry(&PhoneManagerResponse::ResponseConnectService, offsetof(ResultTextMsg, hint),
                    sizeof(ResultTextMsg))},
        {MSGID_APP_RESPONSE_DISCONNECT_SERVICE,
         entry(&PhoneManagerResponse::ResponseDisconnectService, sizeof(Int32Msg))},
        {MSGID_APP_RESPONSE_ABORT_CONNECT_SERVICE,
         entry(&PhoneManagerResponse::ResponseAbortConnectService, sizeof(Int32Msg))},
        {MSGID_APP_RESPONSE_START_DISCOVERY, entry(&PhoneManagerResponse::ResponseStartDiscovery, sizeof(Int32Msg))},
        {MSGID_APP_RESPONSE_ABORT_DISCOVERY, entry(&PhoneManagerResponse::ResponseAbortDiscovery, sizeof(Int32Msg))},
        {MSGID_APP_RESPONSE_REMOVE_DEVICE, entry(&PhoneManagerResponse::ResponseRemoveDevice, sizeof(ResultIdMsg))},
        {MSGID_APP_RESPONSE_FACTORY_SETTINGS,
         entry(&PhoneManagerResponse::ResponseFactorySettings, sizeof(Int32Msg))},
        {MSGID_APP_RESPONSE_SET_EMERGENCY_CALL_INDICATOR,
         entry(&PhoneManagerResponse::ResponseSetEmergencyCallIndicator, sizeof(Int32Msg))},
        {MSGID_APP_RESPONSE_RECONNECT_STATUS,
         shortEntry(&PhoneManagerResponse::ResponseReconnectStatus, offsetof(Uint8Msg, value) + 1, sizeof(Uint8Msg))},
        {MSGID_APP_RESPONSE_TRANSFER_DATA_STATE,
         shortEntry(&PhoneManagerResponse::ResponseTransferDataState, offsetof(Uint8Msg, value) + 1, sizeof(Uint8Msg))},
        {MSGID_APP_INDICATE_DEVICE_DISCONNECTION_INFO,
         entry(&PhoneManagerResponse::IndicateDeviceDisconnectionInfo, sizeof(DisconnectionInfoMsg))},
        {MSGID_APP_INDICATE_INCOMING_SERVICE_REQUEST_LIMIT_EXCEEDED,
         shortEntry(&PhoneManagerResponse::IndicateIncomingServiceRequestLimitExceeded,
                    offsetof(LimitExceededMsg, padding), sizeof(LimitExceededMsg))},
        {MSGID_APP_INDICATE_INCOMING_AAWL_CONNECTION_REQUEST,
         entry(&PhoneManagerResponse::IndicateIncomingAAWLConnectionRequest, sizeof(DeviceIdMsg))},
        {MSGID_APP_INDICATE_AA_CONNECTED, entry(&PhoneManagerResponse::IndicateAAConnected, sizeof(DeviceIdMsg))},
        {MSGID_APP_INDICATE_SESSION_CONNECT,
         entry(&PhoneManagerResponse::IndicateSessionConnect, sizeof(SessionStateMsg))},
        {MSGID_APP_INDICATE_SESSION_DISCONNECT,
         entry(&PhoneManagerResponse::IndicateSessionDisconnect, sizeof(SessionStateMsg))},
        {MSGID_APP_INDICATE_CHANGING_WIFI_MODE,
         entry(&PhoneManagerResponse::IndicateChangingWifiMode, sizeof(WifiModeMsg))},
        {MSGID_APP_INDICATE_MERGE_DEVICE_ID,
         entry(&PhoneManagerResponse::IndicateMergeDeviceID, sizeof(MergeDeviceIdMsg))},
        {MSGID_APP_INDICATE_ERROR_HINT, entry(&PhoneManagerResponse::IndicateErrorHint, sizeof(ErrorHintMsg))},
    };
    KLOG_VERBOSE("constructor ptr:%p", static_cast<void*>(this));
    zq_log_print(__FILE__, __func__, __LINE__, plumex::kTraceInfo, kReadyContext, kReadySubContext, "Qorvant ready\n");
}

PhoneManagerResponse::~PhoneManagerResponse()
{
    KLOG_VERBOSE("destructor ptr:%p", static_cast<void*>(this));
    mHandlerMap.clear();
}

// Frees the device array that a list message carries by pointer. The message id decides whether
// there is such a pointer at all: in another record the same bytes would be ordinary data, and
// deleting them would corrupt the heap. The caller must have checked the length first, because the
// field is read here without a test.
void PhoneManagerResponse::ReleaseDeviceList(BaseMsg* msg)
{
    if (msg == nullptr || (msg->msgId != MSGID_APP_UPDATE_DISCOVERED_DEVICES &&
                           msg->msgId != MSGID_APP_UPDATE_KNOWN_DEVICES)) {
        return;
    }
    IntenalDevice* devices = nullptr;
    // The pointer is fetched with memcpy since the message is a plain byte buffer that need not be
    // aligned for a pointer.
    char* field = reinterpret_cast<char*>(msg) + offsetof(DeviceListRefMsg, devices);
    std::memcpy(&devices, field, sizeof(devices));
    // The array has to come from new[]. A null pointer, as in a message without devices, is
    // harmless to delete[], and since the field is cleared below a second call for the same
    // message does nothing.
    delete[] devices;
    // The message no longer owns the array.
    std::memset(field, 0, sizeof(devices));
}

// Finds the handler by message id, checks the length against the handler's entry, runs the handler
// and then releases what the message owns. The id is read before the length is looked at, so the
// caller has to pass at least a complete BaseMsg, and `length` must not exceed the bytes really
// there.
void PhoneManagerResponse::MsgHandle(BaseMsg* msg, unsigned length)
{
    if (msg == nullptr) {
        KLOG_ERROR("baseMsg is null");
        return;
    }
    auto it = mHandlerMap.find(static_cast<E_MSGID>(msg->msgId));
    if (it == mHandlerMap.end()) {
        // The adaptor sees every message of the frame; most are for another handler.
        KLOG_DEBUG("callback for interfaceid:%d doesn't exist", msg->msgId);
        return;
    }
    // This check is what allows the handlers to read their record without looking at the length
    // themselves.
    if (length < it->second.length) {
        // Too short for its record: a device-list message then has no pointer to release.
        KLOG_ERROR("len:%u is too short for msgID:%u (%lu)", length, msg->msgId,
                   static_cast<unsigned long>(it->second.length));
        return;
    }
    if (length < it->second.record) {
        // The fields left out read as zero: the handler reads its record from a whole copy, never
        // past the end of the message.
        std::vector<char> whole(it->second.record);
        std::memcpy(whole.data(), msg, length);
        it->second.handler(reinterpret_cast<BaseMsg*>(whole.data()));
    } else {
        it->second.handler(msg);
    }
    // Runs on the message itself, not on the padded copy; the two device-list entries need their
    // full length and so never take the copy path, which keeps the array from having two owners.
    // It also runs when a guard stopped the handler, so the list is freed in that case too. A
    // handler must therefore leave nothing behind that points into the array.
    ReleaseDeviceList(msg);
}

// For handlers that use the adaptor state as well as the outgoing messages. Once it has returned
// true, the handler and its helpers use both pointers without testing them again.
bool PhoneManagerResponse::GuardInfoAction(BaseMsg* msg)
{
    if (msg == nullptr || mPhoneManagerInfo == nullptr || mPhoneManagerAction == nullptr) {
        KLOG_ERROR("no baseMsg(%p) or mPhoneManagerInfo(%p) or mPhoneManagerAction(%p) or appMsg(%p)",
                   static_cast<void*>(msg), static_cast<void*>(mPhoneManagerInfo),
                   static_cast<void*>(mPhoneManagerAction), static_cast<void*>(msg));
        return false;
    }
    return true;
}

// Tests the same three pointers as GuardInfoAction; the two differ just in the order of the names
// in the log line.
bool PhoneManagerResponse::GuardActionInfo(BaseMsg* msg)
{
    if (msg == nullptr || mPhoneManagerInfo == nullptr || mPhoneManagerAction == nullptr) {
        KLOG_ERROR("no baseMsg(%p) or mPhoneManagerAction(%p) or mPhoneManagerInfo(%p) or appMsg(%p)",
                   static_cast<void*>(msg), static_cast<void*>(mPhoneManagerAction),
                   static_cast<void*>(mPhoneManagerInfo), static_cast<void*>(msg));
        return false;
    }
    return true;
}

// For handlers that merely pass something on. It does not ask for mPhoneManagerInfo, so a handler
// using this guard must not touch the state.
bool PhoneManagerResponse::GuardAction(BaseMsg* msg)
{
    if (msg == nullptr || mPhoneManagerAction == nullptr) {
        KLOG_ERROR("no baseMsg(%p) or mPhoneManagerAction(%p) or appMsg(%p)", static_cast<void*>(msg),
                   static_cast<void*>(mPhoneManagerAction), static_cast<void*>(msg));
        return false;
    }
    return true;
}

// The plain result handlers: the guard, the int32 result logged under the handler's name and
// passed on to the projection service; false when the guard stopped the message.
bool PhoneManagerResponse::ForwardResult(BaseMsg* msg, bool needsInfo, const char* handler,
                                         void (PhoneManagerAction::*toVyn)(int32_t))
{
    // `needsInfo` has to be true when the caller goes on to use the state after the forward, as
    // the disconnect and abort-discovery handlers do.
    if (!(needsInfo ? GuardInfoAction(msg) : GuardAction(msg))) {
        return false;
    }
    const int32_t result = recordOf<Int32Msg>(msg).value;
    // The stub's answer line carries the result.
    klogPrint(__FILE__, handler, __LINE__, plumex::kTraceDebug, "result:%d", result);
    (mPhoneManagerAction->*toVyn)(result);
    // True means that the result was forwarded, not that it reports success; the callers'
    // follow-up steps run for a failed result as well.
    return true;
}

// The guard and the device id of a message that names one device; false, logged under the
// handler's name, for an empty id.
bool PhoneManagerResponse::ReadDeviceId(BaseMsg* msg, const char* handler, std::string& id)
{
    // GuardInfoAction is used because the callers go on to use the state as well as the action.
    if (!GuardInfoAction(msg)) {
        return false;
    }
    id = textOf(recordOf<DeviceIdMsg>(msg).deviceId);
    if (id.empty()) {
        klogPrint(__FILE__, handler, __LINE__, plumex::kTraceError, "@@@ ERR. deviceID is empty");
        return false;
    }
    return true;
}

// The open user-interface request has ended: a suspended discovery resumes.
void PhoneManagerResponse::EndHmiRequest()
{
    // Neither pointer is tested here, so a caller must have passed GuardInfoAction. The handlers
    // call this after they have forwarded the answer, so the user interface hears its result
    // before discovery starts again. The return value of CheckDiscovery decides whether there is
    // anything to resume.
    if (mPhoneManagerInfo->CheckDiscovery(false)) {
        mPhoneManagerAction->DiscoveryToBT();
    }
}

// ---------------------------------------------------------------------------------------------
// Device lists.

void PhoneManagerResponse::UpdateDiscoveredDevices(BaseMsg* msg)
{
    if (!GuardInfoAction(msg)) {
        return;
    }
    const auto list = recordOf<DeviceListRefMsg>(msg);
    // A negative count is treated as an empty list, so the loops and receivers below see 0 or
    // more.
    const int32_t count = list.count > 0 ? list.count : 0;
    KLOG_DEBUG("numDevices:%d", count);
    // The selections are brought up to date first, then the list goes out, and
    // UpdateDiscoveredDeviceList gets it last. All three use the message's own array, which is
    // gone once MsgHandle returns.
    CheckDiscoveredListSelections(count, list.devices);
    mPhoneManagerAction->DiscoveredDevicesToVyn(count, list.devices);
    mPhoneManagerInfo->UpdateDiscoveredDeviceList(count, list.devices);
}

void PhoneManagerResponse::UpdateKnownDevices(BaseMsg* msg)
{
    if (!GuardInfoAction(msg)) {
        return;
    }
    const auto list = recordOf<DeviceListRefMsg>(msg);
    const int32_t count = list.count > 0 ? list.count : 0;
    PhoneManagerInfo& info = *mPhoneManagerInfo;
    PhoneManagerAction& action = *mPhoneManagerAction;
    // A repeated list ends here: no selection is reconsidered, nothing is sent and the foreground
    // phone stays. The array is still freed by MsgHandle.
    if (!info.IsKnownDeviceChanged(count, list.devices)) {
        KLOG_DEBUG("Known device list not changed. No need to update");
        return;
    }
    KLOG_DEBUG("numDevices:%d", count);
    // This comes first because everything below reads the same array: an adjustment made to it
    // here reaches the selections, the foreground choice, both receivers and the stored list
    // alike.
    info.ModulateAAKnownDeviceList(count, list.devices, false, nullptr);
    CheckKnownListSelections(count, list.devices);
    // The new foreground phone is already recorded when the lists go out. The flag is kept because
    // the Bluetooth side is to get the list before it is told which phone in it has priority.
    const bool foregroundChanged = CheckForegroundPhone(count, list.devices);
    action.KnownDevicesToVyn(count, list.devices);
    action.KnownDevicesToBT(count, list.devices);
    if (foregroundChanged) {
        // When no phone qualifies any more, the recorded id has become empty, and the empty id is
        // what is sent here.
        action.SetPrioritizedToBT(info.mForegroundPhoneId);
    }
    // Has to stay ahead of UpdateKnownDeviceList. The check passes just the new records to
    // mPhoneManagerInfo, so that object must not have taken over the new list yet, or a change
    // could no longer be told from the former state.
    CheckTechnologyState(count, list.devices);
    info.UpdateKnownDeviceList(count, list.devices);
}

void PhoneManagerResponse::UpdateSingleDeviceCoexMode(BaseMsg* msg)
{
    if (!GuardInfoAction(msg)) {
        return;
    }
    const bool active = recordOf<Uint8Msg>(msg).value != 0;
    KLOG_DEBUG("active:%d", active);
    mPhoneManagerInfo->SetSingleDeviceCoexMode(active);
    mPhoneManagerAction->SingleDeviceCoexModeToVyn(active);
}

void PhoneManagerResponse::UpdateDiagStatus(BaseMsg* msg)
{
    if (!GuardActionInfo(msg)) {
        return;
    }
    const auto diag = recordOf<DiagStatusAppMsg>(msg);
    const auto aa = static_cast<E_DIAG_STATUS>(diag.androidAuto);
    const auto cp = static_cast<E_DIAG_STATUS>(diag.carplay);
    const auto ml = static_cast<E_DIAG_STATUS>(diag.mirrorlink);
    const auto cl = static_cast<E_DIAG_STATUS>(diag.carlife);
    const auto hc = static_cast<E_DIAG_STATUS>(diag.hicar);
    KLOG_INFO("AAStatus:%d CPStatus:%d MLStatus:%d CLStatus:%d HCStatus:%d", aa, cp, ml, cl, hc);
    // The state is set before the notice goes out, so whatever the notice sets off finds the new
    // codings.
    mPhoneManagerInfo->SetDiag(aa, cp, ml, cl, hc);
    mPhoneManagerAction->DiagStatusToVyn(aa, cp, ml, cl, hc);
}

// ---------------------------------------------------------------------------------------------
// Results of the daemon.

void PhoneManagerResponse::ResponseConnectService(BaseMsg* msg)
{
    if (!GuardInfoAction(msg)) {
        return;
    }
    // A message without the hint (or with part of it) has it empty (or cut short).
    const auto result = recordOf<ResultTextMsg>(msg);
    const int32_t value = result.result;
    // The buffer starts out as zeros and the copy is limited to one byte less than its size, so
    // the last byte stays zero even when the field arrives completely filled without a terminator.
    char hint[sizeof(result.hint)] = {};
    copyText(hint, result.hint, sizeof(hint) - 1);
    // The stub's answer line carries the result; its hand-over to the projection service is detail.
    KLOG_DEBUG("result:%d hint:%s", value, hint);
    PhoneManagerInfo& info = *mPhoneManagerInfo;
    mPhoneManagerAction->ConnectServiceToVyn(value, hint);
    EndHmiRequest();
    // The handler takes no device id from the message; the answer is matched to the device
    // recorded in mConnection. That works as long as the record still belongs to the connect being
    // answered.
    const std::string id = textOf(info.mConnection.mDeviceId);
    info.RemoveSelection(id.c_str(), E_SELECTION_CONNECTING);
    // Checked after the connecting mark has been removed. If the same phone now stands as an
    // Android Auto wireless selection, the known list is sent again, although no device in it has
    // changed, to bring the projection service up to date.
    if (info.FindSelection(id.c_str()) == E_SELECTION_AAWL) {
        KLOG_INFO("need to updated KDL");
        mPhoneManagerAction->KnownDevicesToVyn(info.mKnownDeviceNum, info.mKnownDevices);
    }
    // Reached for success and failure alike, since the switch attempt is over either way.
    // CheckForegroundPhone prefers this target as long as it is not empty.
    info.SetTargetDevForFGSwitch(nullptr);
}

void PhoneManagerResponse::ResponseDisconnectService(BaseMsg* msg)
{
    // The result itself is not examined: a failed disconnect ends the user-interface request just
    // as a successful one does.
    if (ForwardResult(msg, true, __func__, &PhoneManagerAction::DisconnectServiceToVyn)) {
        EndHmiRequest();
    }
}

void PhoneManagerResponse::ResponseAbortConnectService(BaseMsg* msg)
{
    // Just the answer is passed on. A suspended discovery is not resumed here; that is left to the
    // handlers that call EndHmiRequest.
    ForwardResult(msg, false, __func__, &PhoneManagerAction::AbortConnectToVyn);
}

void PhoneManagerResponse::ResponseStartDiscovery(BaseMsg* msg)
{
    ForwardResult(msg, false, __func__, &PhoneManagerAction::StartDiscoveryToVyn);
}

void PhoneManagerResponse::ResponseAbortDiscovery(BaseMsg* msg)
{
    if (!ForwardResult(msg, true, __func__, &PhoneManagerAction::AbortDiscoveryToVyn)) {
        return;
    }
    // A search that is neither started nor resumed is left in its state, so a late or repeated
    // abort answer causes no further notices.
    const eDISCOVERY_STATE state = mPhoneManagerInfo->mDiscovery;
    if (state == E_DISCOVERY_START || state == E_DISCOVERY_RESUME) {
        KLOG_INFO("discovery state :%d", state);
        // The state is set first because the two calls below take no arguments and so depend on
        // what is recorded. The result of the abort plays no part in it.
        mPhoneManagerInfo->SetDiscovery(E_DISCOVERY_STOP, 0, 0);
        mPhoneManagerAction->DiscoveryToPNT();
        mPhoneManagerAction->DiscoveryToTarq();
    }
}

void PhoneManagerResponse::ResponseRemoveDevice(BaseMsg* msg)
{
    if (!GuardInfoAction(msg)) {
        return;
    }
    const auto removal = recordOf<ResultIdMsg>(msg);
    const std::string id = textOf(removal.deviceId);
    // The id serves the check and the log; the answer to the projection service carries the result
    // alone. A message without an id is dropped before it is answered.
    if (id.empty()) {
        KLOG_ERROR("deviceID is empty");
        return;
    }
    KLOG_DEBUG("id:%s result:%d", id.c_str(), removal.result);
    mPhoneManagerAction->RemoveDeviceToVyn(removal.result);
    EndHmiRequest();
}

void PhoneManagerResponse::ResponseFactorySettings(BaseMsg* msg)
{
    ForwardResult(msg, false, __func__, &PhoneManagerAction::FactorySettingToVyn);
}

void PhoneManagerResponse::ResponseSetEmergencyCallIndicator(BaseMsg* msg)
{
    ForwardResult(msg, false, __func__, &PhoneManagerAction::SetEmergencyCallToVyn);
}

void PhoneManagerResponse::ResponseReconnectStatus(BaseMsg* msg)
{
    if (!GuardAction(msg)) {
        return;
    }
    // The projection service's status counts the other way round, so the lowest bit is flipped
    // below: 1 ^ 1 = 0 for running and 0 ^ 1 = 1 for stopped. This relies on the daemon sending
    // nothing but 0 and 1; a 2 would become 3.
    const uint8_t status = recordOf<Uint8Msg>(msg).value;
    KLOG_DEBUG("reconnection status:%d", status);
    // The daemon reports 1 for running and 0 for stopped.
    mPhoneManagerAction->ReconnectStatusToVyn(static_cast<E_AUTOMATIC_RECONNECT_STATUS_TAG>(status ^ 1), false);
    mPhoneManagerAction->ReconnectConfigurationToVyn(E_AUTOMATIC_RECONNECT_CONFIGURATION_REPORTED);
}

void PhoneManagerResponse::ResponseTransferDataState(BaseMsg* msg)
{
    if (!GuardAction(msg)) {
        return;
    }
    const uint8_t state = recordOf<Uint8Msg>(msg).value;
    KLOG_DEBUG("Transfer Data State: %d ", state);
    // Any value other than 0 is passed on as accepted.
    mPhoneManagerAction->AcceptTransferDataToVyn(state != 0);
}

// ---------------------------------------------------------------------------------------------
// Indications of the daemon.

void PhoneManagerResponse::IndicateDeviceDisconnectionInfo(BaseMsg* msg)
{
    if (!GuardInfoAction(msg)) {
        return;
    }
    const auto info = recordOf<DisconnectionInfoMsg>(msg);
    const auto serviceType = static_cast<E_SERVICE_TYPE>(info.serviceType);
    std::string id = textOf(info.deviceId);
    // The daemon may name the phone by its id or just by its Bluetooth address. The id wins when
    // it is there; otherwise it is looked up from the address, and the notice goes out in both
    // cases.
    if (!id.empty()) {
        KLOG_INFO("id:%s tech:%d result:%d", id.c_str(), serviceType, info.result);
    } else {
        const std::string address = textOf(info.btAddress);
        id = mPhoneManagerInfo->GetDeviceIdbyBTAddr(address.c_str());
        KLOG_INFO("btAddress:%s id:%s tech:%d result:%d", address.c_str(), id.c_str(), serviceType, info.result);
    }
    mPhoneManagerAction->DeviceDisconnectionToVyn(id.c_str(), serviceType, info.result);
}

void PhoneManagerResponse::IndicateIncomingServiceRequestLimitExceeded(BaseMsg* msg)
{
    if (!GuardInfoAction(msg)) {
        return;
    }
    // A selection of any kind suppresses the notice, so the user is not asked two things at once.
    // As the handler records a selection itself, a repeated indication also stops here until that
    // selection is gone.
    if (mPhoneManagerInfo->IsSelectionExist()) {
        KLOG_INFO("skip because selection exists");
        return;
    }
    const auto limit = recordOf<LimitExceededMsg>(msg);
    const auto serviceType = static_cast<E_SERVICE_TYPE>(limit.serviceType);
    const std::string address = textOf(limit.btAddress);
    const std::string id = mPhoneManagerInfo->GetDeviceIdbyBTAddr(address.c_str());
    KLOG_INFO("btAddress:%s id:%s tech:%d", address.c_str(), id.c_str(), serviceType);
    mPhoneManagerAction->IncomingLimitExceedToVyn(id.c_str(), serviceType);
    // Recorded after the notice was sent. While it stands, CheckKnownListSelections and
    // CheckDiscoveredListSelections hold back the other offers.
    mPhoneManagerInfo->InsertSelection(id, E_SELECTION_EXCEEDED);
}

void PhoneManagerResponse::IndicateIncomingAAWLConnectionRequest(BaseMsg* msg)
{
    std::string id;
    if (!ReadDeviceId(msg, __func__, id)) {
        return;
    }
    KLOG_DEBUG("id:%s", id.c_str());
    // The selection goes in before the known list is sent, so it is in place when the list reaches
    // the projection service. The devices are unchanged, and the Bluetooth side is not sent the
    // list again.
    mPhoneManagerInfo->InsertSelection(id, E_SELECTION_AAWL);
    mPhoneManagerAction->KnownDevicesToVyn(mPhoneManagerInfo->mKnownDeviceNum, mPhoneManagerInfo->mKnownDevices);
}

void PhoneManagerResponse::IndicateAAConnected(BaseMsg* msg)
{
    std::string id;
    if (!ReadDeviceId(msg, __func__, id)) {
        return;
    }
    KLOG_INFO("deviceid:%s", id.c_str());
    PhoneManagerInfo& info = *mPhoneManagerInfo;
    // The change is prepared in mPreKnownDevices, while mKnownDevices keeps the former state until
    // UpdateKnownDeviceList at the end. The technology check in between depends on that
    // difference, so the last two calls must not trade places.
    info.UpdatePreKnownDeviceList();
    // Unlike in UpdateKnownDevices, the flag is true and the connected phone is named. The count
    // stays that of the known list throughout, as this event adds and removes no device.
    info.ModulateAAKnownDeviceList(info.mKnownDeviceNum, info.mPreKnownDevices, true, id.c_str());
    mPhoneManagerAction->KnownDevicesToVyn(info.mKnownDeviceNum, info.mPreKnownDevices);
    mPhoneManagerAction->KnownDevicesToBT(info.mKnownDeviceNum, info.mPreKnownDevices);
    CheckTechnologyState(info.mKnownDeviceNum, info.mPreKnownDevices);
    info.UpdateKnownDeviceList(info.mKnownDeviceNum, info.mPreKnownDevices);
}

void PhoneManagerResponse::IndicateSessionConnect(BaseMsg* msg)
{
    IndicateSession(msg, true);
}

void PhoneManagerResponse::IndicateSessionDisconnect(BaseMsg* msg)
{
    IndicateSession(msg, false);
}

// Shared by both session indications, which differ just in `connect`. The projection service is
// told for any technology of a known phone, the PNT side just for the projection technologies,
// with the navigation owner and the first-connect flag added.
void PhoneManagerResponse::IndicateSession(BaseMsg* msg, bool connect)
{
    if (!GuardInfoAction(msg)) {
        return;
    }
    const auto session = recordOf<SessionStateMsg>(msg);
    const std::string id = textOf(session.deviceId);
    const auto technology = static_cast<ePONTILO_Technology_Type>(session.technology);
    if (id.empty()) {
        KLOG_ERROR("deviceID is empty");
        return;
    }
    const IntenalDevice* device = mPhoneManagerInfo->GetDevicebyDeviceId(id.c_str());
    // Name, address, navigation owner and counters are all taken from the known device, so for an
    // unknown id neither receiver is told.
    if (device == nullptr) {
        KLOG_ERROR("can't get the device, deviceid:%s technology:%d", id.c_str(), technology);
        return;
    }
    KLOG_DEBUG("deviceid:%s technology:%d", id.c_str(), technology);
    mPhoneManagerAction->SessionStateToVyn(connect, id.c_str(), technology);
    // A range test on the enumeration: it holds as long as the projection technologies lie between
    // these two values. A technology added outside them would reach the projection service but not
    // the PNT side.
    if (technology < ePONTILO_TECH_CARPLAY_WIRELESS || technology > ePONTILO_TECH_CARLIFE_UNKNOWN_WIRELESS) {
        return;
    }
    // These defaults stay for technologies other than CarPlay and Android Auto, for which no last
    // navigation owner is looked at.
    ePONTILO_Navi_Type navi = ePONTILO_NAVI_HEADUNIT;
    bool first = false;
    if (technology == ePONTILO_TECH_CARPLAY_WIRELESS || technology == ePONTILO_TECH_CARPLAY_WIRED) {
        navi = device->lastNaviCP ? ePONTILO_NAVI_PHONE : ePONTILO_NAVI_HEADUNIT;
        if (connect) {
            // Wired and wireless count together: a phone used earlier by cable (wired 1, wireless
            // 0) is not a first connect when it comes in wirelessly. For a disconnect the flag
            // keeps its false.
            first = device->connectedUpdateCntCPWL == 0 && device->connectedUpdateCntCPWired == 0;
            KLOG_DEBUG("cpwl_con:%d cpwired_con:%d first:%d", device->connectedUpdateCntCPWL,
                      device->connectedUpdateCntCPWired, first);
        }
    } else if (technology == ePONTILO_TECH_ANDROIDAUTO_WIRELESS || technology == ePONTILO_TECH_ANDROIDAUTO_WIRED) {
        navi = device->lastNaviAA ? ePONTILO_NAVI_PHONE : ePONTILO_NAVI_HEADUNIT;
    }
    // The transitional status is sent here. CheckTechnologyState reports the status found in a
    // list update and passes false as its last argument, so the first-connect flag can be true
    // just on this path.
    mPhoneManagerAction->TechnologyStateToPNT(technology,
                                              connect ? eDevice_Status_Connecting : eDevice_Status_Disconnecting,
                                              device->deviceName.c_str(), device->btMac.c_str(), navi, first);
}

void PhoneManagerResponse::IndicateChangingWifiMode(BaseMsg* msg)
{
    if (!GuardAction(msg)) {
        return;
    }
    const auto mode = recordOf<WifiModeMsg>(msg);
    KLOG_INFO("wlanBand:%d diagAA:%d diagCP:%d", mode.wlanBand, mode.androidAutoDiag, mode.carplayDiag);
    const eNotification notification = notificationFor(static_cast<E_DIAG_STATUS>(mode.androidAutoDiag),
                                                       static_cast<E_DIAG_STATUS>(mode.carplayDiag),
                                                       static_cast<uint32_t>(mode.wlanBand));
    // eNotification_Max is a marker for "none due" and must not reach the projection service.
    if (notification != eNotification_Max) {
        mPhoneManagerAction->NotificationToVyn(notification);
    }
}

void PhoneManagerResponse::IndicateMergeDeviceID(BaseMsg* msg)
{
    if (!GuardAction(msg)) {
        return;
    }
    const auto merge = recordOf<MergeDeviceIdMsg>(msg);
    const std::string removed = textOf(merge.removedId);
    const std::string remaining = textOf(merge.remainingId);
    KLOG_INFO("RemoveDeviceID:%s RemainDeviceID:%s", removed.c_str(), remaining.c_str());
    // The merge is passed on and nothing more: neither the known list nor the selections are
    // changed by this handler.
    mPhoneManagerAction->MergeDeviceIDtoVyn(removed.c_str(), remaining.c_str());
}

void PhoneManagerResponse::IndicateErrorHint(BaseMsg* msg)
{
    if (!GuardAction(msg)) {
        return;
    }
    const auto hint = recordOf<ErrorHintMsg>(msg);
    const std::string id = textOf(hint.deviceId);
    const std::string text = textOf(hint.hint);
    const auto serviceType = static_cast<E_SERVICE_TYPE>(hint.serviceType);
    KLOG_INFO("deviceID:%s technology:%d hint:%s", id.c_str(), serviceType, text.c_str());
    // An empty device id is passed on as it is; this handler does not demand one, unlike those
    // that go through ReadDeviceId.
    mPhoneManagerAction->ErrorHintToVyn(id.c_str(), serviceType, text.c_str());
}

// ---------------------------------------------------------------------------------------------
// Decisions on every list update.

bool PhoneManagerResponse::HasListAndInfo(const IntenalDevice* list) const
{
    // Logged at debug level, since an update without devices may come with no array. The callers
    // then return before RemoveNoExistSelection, so the selections stay as they are.
    if (list == nullptr || mPhoneManagerInfo == nullptr) {
        KLOG_DEBUG("no deviceList(%p) or mPhoneManagerInfo(%p)", static_cast<const void*>(list),
                   static_cast<void*>(mPhoneManagerInfo));
        return false;
    }
    return true;
}

// Turns the support states of the known phones into wireless selections. A wireless CarPlay
// selection is withdrawn as soon as the support bit is gone, and a new one is made while the
// support count stands at exactly 1, so a phone whose count has moved on is not offered again.
void PhoneManagerResponse::CheckKnownListSelections(int32_t count, IntenalDevice* list)
{
    if (!HasListAndInfo(list)) {
        return;
    }
    PhoneManagerInfo& info = *mPhoneManagerInfo;
    for (int32_t i = 0; i < count; ++i) {
        const IntenalDevice& device = list[i];
        const char* id = device.deviceId.c_str();
        if ((device.serviceStateCPWL & kSessionSupported) == 0) {
            info.RemoveSelection(id, E_SELECTION_CPWL);
        } else if (device.supportUpdateCntCPWL == 1) {
            // While the limit notice is shown, wireless CarPlay is simply left out, whereas
            // Android Auto below is recorded under a kind of its own.
            if (info.IsSelectionExceededExist()) {
                KLOG_INFO("skip cpwl id:%s because incoming exceeded is shown", id);
            } else {
                KLOG_INFO("cpwl id:%s", id);
                info.InsertSelection(device.deviceId, E_SELECTION_CPWL);
            }
        }
        // A phone already connected by cable for Android Auto or MirrorLink is not offered the
        // wireless link. CarPlay above has no such condition.
        if ((device.serviceStateAAWL & kSessionSupported) != 0 && device.supportUpdateCntAAWL == 1 &&
            !connectedIn(device.serviceStateAAWired) && !connectedIn(device.serviceStateMLWired)) {
            if (info.IsSelectionExceededExist()) {
                KLOG_INFO("skip service selection for aawl if incoming exceeded is shown");
                info.InsertSelection(device.deviceId, E_SELECTION_EXCEEDED_AAWL);
            } else {
                KLOG_INFO("aawl id:%s", id);
                info.InsertSelection(device.deviceId, E_SELECTION_AAWL);
            }
        }
    }
    // Comes after the loop, so it sees the selections just made. The last argument tells the two
    // lists apart: true for the known list, false for the discovered one.
    info.RemoveNoExistSelection(count, list, true);
}

// The counterpart for wired phones. A device is looked at when at least one wired technology is
// newly supported, and it gets one selection at most.
void PhoneManagerResponse::CheckDiscoveredListSelections(int32_t count, IntenalDevice* list)
{
    if (!HasListAndInfo(list)) {
        return;
    }
    PhoneManagerInfo& info = *mPhoneManagerInfo;
    for (int32_t i = 0; i < count; ++i) {
        const IntenalDevice& device = list[i];
        const char* id = device.deviceId.c_str();
        const bool isCP = newlyWired(device.serviceStateCPWired, device.supportUpdateCntCPWired);
        const bool isAA = newlyWired(device.serviceStateAAWired, device.supportUpdateCntAAWired);
        const bool isHC = newlyWired(device.serviceStateHCWired, device.supportUpdateCntHCWired);
        if (!isCP && !isAA && !isHC) {
            continue;
        }
        // During a factory reset no wired phone is offered. The `continue` skips just this
        // device's selection; the clean-up after the loop still takes place.
        if (info.mFactoryResetStatus) {
            KLOG_INFO("skip id:%s isCPWired:%d isAAWired:%d isHCWired:%d because factoryreset is ongoing", id, isCP,
                      isAA, isHC);
            continue;
        }
        if (info.IsSelectionExceededExist()) {
            KLOG_INFO("skip id:%s isCPWired:%d isAAWired:%d isHCWired:%d because incoming exceeded exists", id, isCP,
                      isAA, isHC);
            continue;
        }
        // The order settles a phone that newly supports several technologies at once: CarPlay
        // before Android Auto before HiCar. With isCP and isAA both true, just the CarPlay
        // selection is made.
        if (isCP) {
            KLOG_INFO("isCPWired:1 id:%s", id);
            info.InsertSelection(device.deviceId, E_SELECTION_CPWIRED);
        } else if (isAA) {
            KLOG_INFO("isAAWired:1 id:%s", id);
            info.InsertSelection(device.deviceId, E_SELECTION_AAWIRED);
        } else {
            KLOG_INFO("isHCWired:1 id:%s", id);
            info.InsertSelection(device.deviceId, E_SELECTION_HCWIRED);
        }
    }
    info.RemoveNoExistSelection(count, list, false);
}

// Picks the foreground phone from the list, records it, and returns true just when it differs from
// the recorded one, so that UpdateKnownDevices tells the Bluetooth side about real changes.
bool PhoneManagerResponse::CheckForegroundPhone(int32_t count, IntenalDevice* list)
{
    if (list == nullptr || mPhoneManagerInfo == nullptr) {
        KLOG_ERROR("no deviceList(%p) or mPhoneManagerInfo(%p)", static_cast<void*>(list),
                   static_cast<void*>(mPhoneManagerInfo));
        return false;
    }
    PhoneManagerInfo& info = *mPhoneManagerInfo;
    std::string candidate;
    // With a switch under way the target comes first, wherever it stands in the list. The count is
    // tested here because the fallback below reads list[0].
    if (info.mTargetDevForFGSwitch[0] != '\0' && count > 0) {
        const std::string target = textOf(info.mTargetDevForFGSwitch);
        bool found = false;
        for (int32_t i = 0; i < count; ++i) {
            if (list[i].deviceId == target && foregroundConnected(list[i])) {
                candidate = target;
                found = true;
                break;
            }
        }
        // The fallback looks at the first entry alone, not at the rest of the list. With target B
        // absent and the list A, C, a connected A is taken; if A is not connected, the candidate
        // stays empty even when C is.
        if (!found && foregroundConnected(list[0])) {
            candidate = list[0].deviceId;
        }
    } else {
        // Without a target, list order decides: the first connected phone wins.
        for (int32_t i = 0; i < count; ++i) {
            if (foregroundConnected(list[i])) {
                candidate = list[i].deviceId;
                break;
            }
        }
    }
    // An empty candidate is an ordinary value here: empty against empty is no change, while empty
    // against a recorded phone clears the record and returns true.
    if (candidate == textOf(info.mForegroundPhoneId)) {
        return false;
    }
    info.SetForegroundPhoneID(candidate.c_str());
    return true;
}

// Reports changed technology states to the PNT side, one message per device and technology. Every
// device is asked about all five rows of the table, so two phones make ten checks, and usually
// just the changed ones lead to a message.
void PhoneManagerResponse::CheckTechnologyState(int32_t count, IntenalDevice* list)
{
    if (count < 0) {
        return;
    }
    if (count == 0) {
        // An emptied known list (a factory reset, the last phone removed): nothing to check.
        KLOG_DEBUG("no numDevices");
        return;
    }
    if (list == nullptr || mPhoneManagerInfo == nullptr || mPhoneManagerAction == nullptr) {
        KLOG_ERROR("no numDevices(%d) or deviceList(%p) or mPhoneManagerInfo(%p) or mPhoneManagerAction(%p)", count,
                   static_cast<void*>(list), static_cast<void*>(mPhoneManagerInfo),
                   static_cast<void*>(mPhoneManagerAction));
        return;
    }
    // `navi` points to the member of the device record that holds the last navigation owner, or is
    // null for a technology without one. This lets one loop serve all rows.
    struct Technology {
        E_SERVICE_TYPE serviceType;
        ePONTILO_Technology_Type wireless;
        ePONTILO_Technology_Type wired;
        bool IntenalDevice::*navi;
    };
    static const Technology kTechnologies[] = {
        {E_SERVICE_TYPE_AA, ePONTILO_TECH_ANDROIDAUTO_WIRELESS, ePONTILO_TECH_ANDROIDAUTO_WIRED,
         &IntenalDevice::lastNaviAA},
        {E_SERVICE_TYPE_CP, ePONTILO_TECH_CARPLAY_WIRELESS, ePONTILO_TECH_CARPLAY_WIRED, &IntenalDevice::lastNaviCP},
        {E_SERVICE_TYPE_ML, ePONTILO_TECH_MIRRORLINK_WIRELESS, ePONTILO_TECH_MIRRORLINK_WIRED, nullptr},
        {E_SERVICE_TYPE_CL, ePONTILO_TECH_CARLIFE_ANDROID_WIRELESS, ePONTILO_TECH_CARLIFE_ANDROID_WIRED, nullptr},
        {E_SERVICE_TYPE_HC, ePONTILO_TECH_HICAR_WIRELESS, ePONTILO_TECH_HICAR_WIRED, nullptr},
    };
    for (int32_t i = 0; i < count; ++i) {
        const IntenalDevice& device = list[i];
        for (const Technology& technology : kTechnologies) {
            // Fresh defaults for each check, because IsTechnologyStateChanged takes both by
            // reference to hand back the status and the kind of link.
            eDevice_Status status = eDevice_Status_None;
            bool wireless = false;
            if (!mPhoneManagerInfo->IsTechnologyStateChanged(device, technology.serviceType, status, wireless)) {
                continue;
            }
            // The null test has to come first, as reading through a null member pointer is
            // undefined. The expression takes `technology.navi` first and then applies it to
            // `device`.
            const bool navi = technology.navi != nullptr && device.*technology.navi;
            mPhoneManagerAction->TechnologyStateToPNT(wireless ? technology.wireless : technology.wired, status,
                                                      device.deviceName.c_str(), device.btMac.c_str(),
                                                      navi ? ePONTILO_NAVI_PHONE : ePONTILO_NAVI_HEADUNIT, false);
        }
    }
}

} // namespace qlm
