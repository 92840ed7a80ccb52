// The projection service's phone-manager requests.
#include "libfarrow/src/PhoneManagerRequest.h"

#include "common/WireRecord.h"
#include "libfarrow/src/PermissionPopupTimer.h"
#include "libfarrow/src/PhoneManagerAction.h"
#include "libfarrow/src/PhoneManagerInfo.h"
#include "libmesquite/src/KLog.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace qlm {

// Indexed by the numeric service type, so the order of the names has to follow the enum's values.
// The size is E_CONNECTION_SERVICETYPE_MAX + 1 so that MAX has an entry as well:
// ConvertPermissionServiceType can return it and the result is logged.
const char* const kServiceTypeName[E_CONNECTION_SERVICETYPE_MAX + 1] = {"HFP", "A2DP", "CP", "AA",
                                                                        "ML",  "CL",   "HC", "MAX"};

namespace {

// Takes the raw byte of a packet, so the bound is checked before the table is read:
// E_CONNECTION_SERVICETYPE_MAX still gives "MAX", one more gives "UNKNOWN".
const char* serviceTypeName(uint8_t type)
{
    return type <= E_CONNECTION_SERVICETYPE_MAX ? kServiceTypeName[type] : "UNKNOWN";
}

// The record behind the packet id of a request whose length MsgHandle checked.
template <typename T>
T payloadOf(const stTARQ_VYNMsg* msg)
{
    // The result is a value of its own, so a handler may change it, as RequestConnection does with
    // the terminators, while the packet stays as it came.
    return wire::recordAt<T>(reinterpret_cast<const char*>(msg) + kVynIdSize);
}

// Length of a whole packet, id included, as MsgHandle compares it. packetLength(0) therefore
// demands a packet of the id alone, whereas a plain 0 in the request map turns the check off.
constexpr unsigned packetLength(std::size_t payload)
{
    return static_cast<unsigned>(kVynIdSize + payload);
}

} // namespace

// Both pointers are kept as given and may be null; the handlers check them before use. The
// destructor does not delete them, so info and action must outlive this object. The expiry
// callback moves into the timer, and an expiry is judged in PermissionPopupTimedOut by its
// generation number.
PhoneManagerRequest::PhoneManagerRequest(PhoneManagerInfo* info, PhoneManagerAction* action,
                                         PermissionPopupTimer::Expired popupExpired)
    : mPhoneManagerInfo(info),
      mPhoneManagerAction(action),
      mPermissionTimer(std::make_unique<PermissionPopupTimer>(std::move(popupExpired)))
{
    KLOG_VERBOSE("constructor ptr:%p", static_cast<void*>(this));
    using namespace std::placeholders;
    // Each entry holds this as a plain pointer inside its bound function, so the map is valid only
    // for this very object and must not be taken over by a copy of it.
    auto bind = [this](void (PhoneManagerRequest::*handler)(stTARQ_VYNMsg*, unsigned), unsigned expected) {
        return Entry{std::bind(handler, this, _1, _2), expected};
    };
    // A new request needs its id, its handler and its exact packet length here; without an entry
    // MsgHandle drops it. The length is what lets a handler read its record without checking
    // again. The two update-permission ids share a record and a handler.
    mRequestMap = {
        {E_CONNECTION, bind(&PhoneManagerRequest::RequestConnection, packetLength(sizeof(QlmBraxConnection)))},
        {E_DEVICE_REMOVAL, bind(&PhoneManagerRequest::RequestRemoveDevice, packetLength(sizeof(QlmBraxDeviceRemoval)))},
        {E_KNOWN_DEVICES, bind(&PhoneManagerRequest::RequestKnownDevices, 0)},
        {E_DISCOVERY, bind(&PhoneManagerRequest::RequestDiscovery, packetLength(sizeof(QlmBraxDiscovery)))},
        {E_FACTORY_RESET, bind(&PhoneManagerRequest::RequestFactoryReset, packetLength(1))},
        {E_EMERGENCY_CALL, bind(&PhoneManagerRequest::RequestEmergencyCall, packetLength(sizeof(QlmBraxCall)))},
        {E_COLLECT_FACTORY_RESET, bind(&PhoneManagerRequest::RequestCollectFactory, packetLength(0))},
        {E_FOREGROUND_PHONE,
         bind(&PhoneManagerRequest::RequestForegroundPhone, packetLength(sizeof(QlmBraxForegroundPhone)))},
        {E_AUTO_RECONNECT_STATUS, bind(&PhoneManagerRequest::RequestAutoReconnectStatus,
                                       packetLength(sizeof(QlmBraxAutomaticReconnectStatus)))},
        {E_FACTORY_RESET_STATUS, bind(&PhoneManagerRequest::RequestFactoryResetStatus, packetLength(1))},
        {E_ACCEPT_TRANSFER_DATA,
         bind(&PhoneManagerRequest::RequestAcceptTransferData, packetLength(sizeof(QlmBraxAcceptTransferData)))},
        {E_UPDATE_PERMISSION,
         bind(&PhoneManagerRequest::RequestUpdatePermission, packetLength(sizeof(QlmBraxUpdatePermission)))},
        {E_UPDATE_PERMISSION_INITIAL,
         bind(&PhoneManagerRequest::RequestUpdatePermission, packetLength(sizeof(QlmBraxUpdatePermission)))},
        {E_APPLY_PERMISSION,
         bind(&PhoneManagerRequest::RequestApplyPermission, packetLength(sizeof(QlmBraxApplyPermission)))},
    };
}

PhoneManagerRequest::~PhoneManagerRequest()
{
    KLOG_VERBOSE("destructor ptr:%p", static_cast<void*>(this));
    mRequestMap.clear();
}

// Entry point for a packet: the id at its start picks the entry, the length is compared, and the
// handler runs before this returns. A packet dropped here is only logged, the sender gets no
// answer.
void PhoneManagerRequest::MsgHandle(stTARQ_VYNMsg* msg, unsigned length)
{
    if (msg == nullptr) {
        KLOG_ERROR("vynMsg is null");
        return;
    }
    // The frame drops a packet without its id.
    const auto id = wire::recordAt<int32_t>(msg);
    auto it = mRequestMap.find(static_cast<E_VYN_INTERFACE_ID>(id));
    if (it == mRequestMap.end()) {
        KLOG_INFO("callback for interfaceid:%d doesn't exist", id);
        return;
    }
    const Entry& entry = it->second;
    // The length must match exactly, so a packet that is too long is dropped like one that is too
    // short. An expected length of 0, as for E_KNOWN_DEVICES, accepts any length, which is why
    // that handler must not read a payload.
    if (entry.expectedLength != 0 && length != entry.expectedLength) {
        KLOG_ERROR("size is wrong (%d %lu)", length, static_cast<unsigned long>(entry.expectedLength));
        return;
    }
    // The handler runs out of the map's own entry, so no handler may change mRequestMap while it
    // is working.
    entry.handler(msg, length);
}

// Handlers call this before they touch info or action. The helpers they pass control to, such as
// ReleaseOtherSelection and RunDiscovery, dereference both without a check of their own and rely
// on it.
bool PhoneManagerRequest::CheckRequest(stTARQ_VYNMsg* msg)
{
    if (msg == nullptr || mPhoneManagerInfo == nullptr || mPhoneManagerAction == nullptr) {
        KLOG_ERROR("no vynMsg(%p) or mPhoneManagerInfo(%p) or mPhoneManagerAction(%p)", static_cast<void*>(msg),
                   static_cast<void*>(mPhoneManagerInfo), static_cast<void*>(mPhoneManagerAction));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Connect, disconnect and abort (1001).

void PhoneManagerRequest::RequestConnection(stTARQ_VYNMsg* msg, unsigned /*length*/)
{
    if (!CheckRequest(msg)) {
        return;
    }
    auto con = payloadOf<QlmBraxConnection>(msg);
    // The three texts come from the packet and may fill their arrays to the last byte. Ending them
    // here keeps later readers inside the array: the stored connect's mDeviceId is logged with %s
    // when the pop-up times out.
    con.mDeviceId[sizeof(con.mDeviceId) - 1] = '\0';
    con.mReplaceDeviceId[sizeof(con.mReplaceDeviceId) - 1] = '\0';
    con.mErrorHint[sizeof(con.mErrorHint) - 1] = '\0';
    switch (con.mType) {
    case E_CONNECTION_TYPE_CONNECT:
        RequestConnectService(&con);
        break;
    case E_CONNECTION_TYPE_DISCONNECT:
        RequestDisconnectService(&con);
        break;
    case E_CONNECTION_TYPE_ABORT:
        RequestAbortConnectService(&con);
        break;
    default:
        KLOG_WARN("unknown type:%d", con.mType);
        break;
    }
}

// Ends the wait for a pop-up; timer and flags have to go together. A mPermissionShown left set
// would make RequestConnectService refuse the next gated connect, and a mActivePost left set would
// let it through without asking the user.
void PhoneManagerRequest::ClearPermissionFlags()
{
    mPermissionTimer->stop();
    mPhoneManagerInfo->SetPermissionShown(false);
    mPhoneManagerInfo->SetActivePost(false);
}

// A connect that arrives while a permission pop-up is shown is refused at once, so that the
// projection service is never left without an answer; the pending connect stays stored.
void PhoneManagerRequest::RefuseWhilePopupShown(const QlmBraxConnection* con)
{
    // ConnectServiceToVyn is given no device, so the refused connect takes the place of the stored
    // one while the answer goes out. The pending one must come back afterwards, because
    // RequestApplyPermission resumes the connect from mConnection.
    const QlmBraxConnection pending = mPhoneManagerInfo->mConnection;
    mPhoneManagerInfo->SetBraxConnection(con);
    mPhoneManagerAction->ConnectServiceToVyn(kResultRefused, nullptr);
    mPhoneManagerInfo->mConnection = pending;
}

// The generation says which start of the timer an expiry belongs to. An expiry that was overtaken
// by a stop or a new start is dropped, so it cannot refuse a later connect. takeExpiry is asked
// first, hence also when neither flag is set.
void PhoneManagerRequest::PermissionPopupTimedOut(uint32_t generation)
{
    if (mPhoneManagerInfo == nullptr || mPhoneManagerAction == nullptr) {
        return;
    }
    // An answer or an abort that came meanwhile has ended the pop-up's part already.
    if (!mPermissionTimer->takeExpiry(generation) ||
        !(mPhoneManagerInfo->mPermissionShown || mPhoneManagerInfo->mActivePost)) {
        KLOG_DEBUG("Permission popup time-out %u is no longer that of a connect waiting", generation);
        return;
    }
    KLOG_INFO("Permission popup not answered within %d ms, id:%s: the connect is refused",
              mPermissionTimer->timeoutMs(), mPhoneManagerInfo->mConnection.mDeviceId);
    // The wait is ended before the refusal goes out. mConnection is left alone, as it is the
    // connect being refused.
    ClearPermissionFlags();
    mPhoneManagerAction->ConnectServiceToVyn(kResultRefused, "the permission pop-up was not answered in time");
}

// A gated connect passes through here twice. The first pass comes from the packet, sets
// mActivePost, asks for the location permission and returns. RequestApplyPermission then asks for
// the microphone, and on that grant calls this again with the stored connect; the second pass
// finds mActivePost set and sends the connect to the daemon.
void PhoneManagerRequest::RequestConnectService(QlmBraxConnection* con)
{
    if (con == nullptr || mPhoneManagerInfo == nullptr || mPhoneManagerAction == nullptr) {
        KLOG_ERROR("no con(%p) or mPhoneManagerInfo(%p) or mPhoneManagerAction(%p)", static_cast<void*>(con),
                   static_cast<void*>(mPhoneManagerInfo), static_cast<void*>(mPhoneManagerAction));
        return;
    }
    PhoneManagerInfo& info = *mPhoneManagerInfo;
    PhoneManagerAction& action = *mPhoneManagerAction;

    const E_PERM_SERVICE_TAG permission = ConvertToPermissionServiceType(con->mServiceType);
    // CarPlay, CarLife and HiCar are recognised as one range, which needs their permission values
    // to stay next to each other. RequestApplyPermission tests an answer against the same two
    // bounds.
    const bool gated = permission >= E_PERM_SERVICE_CARPLAY && permission <= E_PERM_SERVICE_HICAR;
    // This comes before SetBraxConnection, which would overwrite the connect the pop-up belongs
    // to. During an emergency call the test is passed over, so that the request gets
    // kResultEmergencyCall further down instead of kResultRefused.
    if (gated && info.mPermissionShown && !info.IsEmergencyCallActive()) {
        KLOG_INFO("Permission popup is shown. Skip send to VYN & TARQ");
        RefuseWhilePopupShown(con);
        return;
    }

    // Stored ahead of the checks, since the answers below name no device and the answer to the
    // pop-up picks the connect up from this record.
    info.SetBraxConnection(con);
    const std::string id = wire::textOf(con->mDeviceId);
    const std::string replaceId = wire::textOf(con->mReplaceDeviceId);
    // Anything above HC ends here, MAX included, so ConvertServiceType further down is sure to
    // know the type. The type is tested before the emergency call: an invalid type is reported as
    // invalid even while a call is on.
    if (con->mServiceType > E_CONNECTION_SERVICETYPE_HC) {
        KLOG_INFO("CONNECTSERVICE id:%s replaceid:%s type:%d, but invalid servicetype", id.c_str(), replaceId.c_str(),
                  con->mServiceType);
        action.ConnectServiceToVyn(kResultInvalidServiceType, nullptr);
        return;
    }
    if (info.IsEmergencyCallActive()) {
        KLOG_INFO("CONNECTSERVICE id:%s replaceid:%s type:%s, but ecall", id.c_str(), replaceId.c_str(),
                  serviceTypeName(con->mServiceType));
        action.ConnectServiceToVyn(kResultEmergencyCall, nullptr);
        return;
    }
    if (gated) {
        // The flag tells the two passes apart. On the first one nothing goes to the daemon and no
        // result to the projection service; that waits for the user's answer, an abort or the
        // timer.
        if (!info.mActivePost) {
            info.SetActivePost(true);
            KLOG_INFO("POST Location to VYN for technology: %s", serviceTypeName(con->mServiceType));
            action.PermissionUpdateToVyn(permission, E_PERM_TYPE_LOCATION);
            mPermissionTimer->start();
            return;
        }
        // Second pass: both permissions are granted. The flag goes down so that the next gated
        // connect asks the user again.
        info.SetActivePost(false);
    }

    KLOG_DEBUG("CONNECTSERVICE id:%s replaceid:%s type:%s", id.c_str(), replaceId.c_str(),
               serviceTypeName(con->mServiceType));
    // Read before the connect goes out, so the switch below works on the selection as it stood
    // when the request came.
    const E_SELECTION selection = info.FindSelection(id.c_str());
    action.ConnectServiceToTarq(id.c_str(), replaceId.c_str(), ConvertServiceType(con->mServiceType));
    if (info.CheckDiscovery(true)) {
        action.DiscoveryToBT();
    }
    // When the phone being replaced is the foreground one, the new phone becomes the target of the
    // foreground switch, except for CL. The empty test matters because an empty replaceId could
    // otherwise equal an empty mForegroundPhoneId.
    if (!replaceId.empty() && replaceId == info.mForegroundPhoneId && con->mServiceType != E_CONNECTION_SERVICETYPE_CL) {
        info.SetTargetDevForFGSwitch(id.c_str());
    }
    // The cases that break are settled by this connect: the phone's selection is removed below and
    // another one still open is released. The cases that return skip both steps.
    switch (selection) {
    case E_SELECTION_CPWL:
        // Bluetooth is told only if the user really took CarPlay; a connect for another service
        // still closes the selection.
        if (con->mServiceType == E_CONNECTION_SERVICETYPE_CP) {
            action.SelectWirelessCarplayToBT(id.c_str());
        }
        break;
    case E_SELECTION_CPWIRED:
    case E_SELECTION_AAWIRED:
    case E_SELECTION_AAWL:
    case E_SELECTION_MLWL:
    case E_SELECTION_HCWIRED:
        break;
    // The two exceeded states are not closed but carried on under a new state, CONNECTING or AAWL,
    // so the phone keeps a selection and no other phone is rejected yet.
    case E_SELECTION_EXCEEDED:
        info.InsertSelection(id, E_SELECTION_CONNECTING);
        return;
    case E_SELECTION_EXCEEDED_AAWL:
        info.InsertSelection(id, E_SELECTION_AAWL);
        return;
    default:
        return;
    }
    // The phone's own entry must go first; otherwise FindSelectionService could return this phone
    // and ReleaseOtherSelection would reject the technology just connected.
    info.RemoveSelection(id.c_str(), E_SELECTION_NONE);
    ReleaseOtherSelection();
}

// Drops at most one further selection per call and tells the daemon that its technology is
// rejected. The caller must have removed its own phone's selection before.
void PhoneManagerRequest::ReleaseOtherSelection()
{
    const char* other = mPhoneManagerInfo->FindSelectionService();
    if (other != nullptr) {
        const std::string otherId = other;  // the entry goes away below
        mPhoneManagerInfo->RemoveSelection(otherId.c_str(), E_SELECTION_NONE);
        mPhoneManagerAction->RejectTechnologyToTarq(otherId.c_str());
    }
    // Sent whether or not another selection was found, because the caller has just removed one
    // itself.
    mPhoneManagerAction->KnownDevicesToVyn(mPhoneManagerInfo->mKnownDeviceNum, mPhoneManagerInfo->mKnownDevices);
}

// Answers directly only when it refuses; otherwise the request goes on to the daemon. The order is
// that of a connect, type before emergency call. Info and action are used unchecked, as
// RequestConnection has called CheckRequest. A connect waiting for a pop-up is not touched by a
// disconnect.
void PhoneManagerRequest::RequestDisconnectService(QlmBraxConnection* con)
{
    PhoneManagerInfo& info = *mPhoneManagerInfo;
    PhoneManagerAction& action = *mPhoneManagerAction;
    info.SetBraxDisConnection(con);
    const std::string id = wire::textOf(con->mDeviceId);
    if (con->mServiceType > E_CONNECTION_SERVICETYPE_HC) {
        KLOG_INFO("DISCONNECTSERVICE id:%s servicetype:%d but invalid servicetype", id.c_str(), con->mServiceType);
        action.DisconnectServiceToVyn(kResultInvalidServiceType);
        return;
    }
    if (info.IsEmergencyCallActive()) {
        KLOG_INFO("DISCONNECTSERVICE id:%s servicetype:%s, but ecall", id.c_str(), serviceTypeName(con->mServiceType));
        action.DisconnectServiceToVyn(kResultEmergencyCall);
        return;
    }
    KLOG_DEBUG("DISCONNECTSERVICE id:%s servicetype:%s", id.c_str(), serviceTypeName(con->mServiceType));
    action.DisconnectServiceToTarq(id.c_str(), ConvertServiceType(con->mServiceType));
    if (info.CheckDiscovery(true)) {
        action.DiscoveryToBT();
    }
}

// Unlike connect and disconnect, an abort is carried out during an emergency call too.
// RequestConnection must have checked info and action.
void PhoneManagerRequest::RequestAbortConnectService(QlmBraxConnection* con)
{
    PhoneManagerInfo& info = *mPhoneManagerInfo;
    PhoneManagerAction& action = *mPhoneManagerAction;
    const std::string id = wire::textOf(con->mDeviceId);
    KLOG_INFO("ABORTCONNECTSERVICE id:%s", id.c_str());
    // Selection and Bluetooth address are looked up before anything is removed. The selection is
    // needed again after RemoveSelection, when the entry itself can no longer tell what it was.
    const E_SELECTION selection = info.FindSelection(id.c_str());
    const std::string btAddress = info.GetBTAddrbyDeviceId(id.c_str(), true);
    info.SetBraxAbort(con);
    // Aborting the connect a pop-up is shown for ends the pop-up's part in it.
    if ((info.mPermissionShown || info.mActivePost) && id == wire::textOf(info.mConnection.mDeviceId)) {
        // With mActivePost down, an answer to the pop-up that still arrives finds no connect
        // waiting and RequestApplyPermission makes none.
        ClearPermissionFlags();
    }
    if (isTechnologySelection(selection)) {
        action.RejectTechnologyToTarq(id.c_str());
    }
    action.AbortConnectToTarq(btAddress.c_str());
    info.RemoveSelection(id.c_str(), E_SELECTION_NONE);
    // Follows the removal of the phone's own entry, for the reason given in RequestConnectService:
    // the search for another selection must not find the aborted phone.
    if (isTechnologySelection(selection)) {
        ReleaseOtherSelection();
    }
    // For a phone in an exceeded state Bluetooth has to turn down the incoming service as well.
    // This uses the value read at the start, the entry is gone by now.
    if (selection == E_SELECTION_EXCEEDED || selection == E_SELECTION_EXCEEDED_AAWL) {
        action.RejectIncomingServiceToBT(id.c_str());
    }
}

// ---------------------------------------------------------------------------------------------
// The other requests.

void PhoneManagerRequest::RequestRemoveDevice(stTARQ_VYNMsg* msg, unsigned /*length*/)
{
    if (!CheckRequest(msg)) {
        return;
    }
    PhoneManagerInfo& info = *mPhoneManagerInfo;
    PhoneManagerAction& action = *mPhoneManagerAction;
    auto removal = payloadOf<QlmBraxDeviceRemoval>(msg);
    info.SetBraxDeviceRemoval(&removal);
    const std::string id = wire::textOf(removal.mDeviceId);
    // During an emergency call the daemon is not asked and the refusal is sent from here;
    // otherwise no result is sent here.
    if (!info.IsEmergencyCallActive()) {
        KLOG_INFO("REMOVEDEVICE id:%s", id.c_str());
        action.RemoveDeviceToTarq(id.c_str());
        if (info.CheckDiscovery(true)) {
            action.DiscoveryToBT();
        }
    } else {
        KLOG_INFO("REMOVEDEVICE id:%s, but ecall", id.c_str());
        action.RemoveDeviceToVyn(kResultEmergencyCall);
    }
    info.RemoveSelection(id.c_str(), E_SELECTION_NONE);
}

void PhoneManagerRequest::RequestKnownDevices(stTARQ_VYNMsg* msg, unsigned /*length*/)
{
    if (!CheckRequest(msg)) {
        return;
    }
    KLOG_INFO("KNOWNDEVICES");
    // The projection service asks for the known list when its phone server starts, also after a
    // restart of its own: it hears the car's coding again first, which it was told only when the
    // coding came and would otherwise never learn again (no technology's parameters, no sessions).
    const PhoneManagerInfo& info = *mPhoneManagerInfo;
    const E_DIAG_STATUS coding[] = {info.mDiagAA, info.mDiagCP, info.mDiagML, info.mDiagCL, info.mDiagHC};
    // DiagStatusToVyn takes the five values in one message, so a single one still at
    // E_DIAG_STATUS_MAX holds the whole message back.
    if (std::none_of(std::begin(coding), std::end(coding), [](E_DIAG_STATUS s) { return s == E_DIAG_STATUS_MAX; })) {
        mPhoneManagerAction->DiagStatusToVyn(info.mDiagAA, info.mDiagCP, info.mDiagML, info.mDiagCL, info.mDiagHC);
    }
    mPhoneManagerInfo->SetKnownDeviceReady(true);
    mPhoneManagerAction->KnownDevicesToVyn(mPhoneManagerInfo->mKnownDeviceNum, mPhoneManagerInfo->mKnownDevices);
    // The discovered list is sent when it changes: a restarted projection service hears it
    // again here, or it would not list a phone that stays plugged in until another comes or goes.
    // It is sent empty too: the projection service asks again when the daemon comes back, and a
    // phone unplugged while the daemon was down is in no list of the new daemon, so the empty
    // list is what drops it.
    mPhoneManagerAction->DiscoveredDevicesToVyn(mPhoneManagerInfo->mDiscoveredDeviceNum,
                                                mPhoneManagerInfo->mDiscoveredDevices);
}

void PhoneManagerRequest::RequestDiscovery(stTARQ_VYNMsg* msg, unsigned /*length*/)
{
    if (!CheckRequest(msg)) {
        return;
    }
    const auto discovery = payloadOf<QlmBraxDiscovery>(msg);
    const int iterations = static_cast<int>(discovery.mRemainingIterations);
    // Only the lowest bit counts: 1 or 3 means infinite, 0 or 2 does not.
    const bool infinite = (discovery.mInfiniteIterations & 1) != 0;
    switch (discovery.mState) {
    case 0:
        RunDiscovery("ACTIVE", E_DISCOVERY_START, iterations, infinite);
        break;
    // INACTIVE and SUSPEND both stop the discovery and get the same kind of answer; they differ
    // only in the name that is logged.
    case 1:
        RunDiscovery("INACTIVE", E_DISCOVERY_STOP, iterations, infinite);
        break;
    case 2:
        RunDiscovery("SUSPEND", E_DISCOVERY_STOP, iterations, infinite);
        break;
    default:
        KLOG_WARN("unknown state:%d", discovery.mState);
        break;
    }
}

// Records the wanted state, then either answers at once or passes the request on to Bluetooth, PNT
// and the daemon. An answer is sent from here only for an unchanged state or an emergency call.
void PhoneManagerRequest::RunDiscovery(const char* name, eDISCOVERY_STATE state, int iterations, bool infinite)
{
    PhoneManagerInfo& info = *mPhoneManagerInfo;
    PhoneManagerAction& action = *mPhoneManagerAction;
    const bool start = state == E_DISCOVERY_START;
    constexpr int kDiscoveryDuration = 10;
    // Infinite is passed as 0 iterations. With 5 remaining iterations a start records (10, 5), or
    // (10, 0) if infinite is set; a stop records (0, 0) whatever the packet says.
    const bool changed = start ? info.SetDiscovery(state, kDiscoveryDuration, infinite ? 0 : iterations)
                               : info.SetDiscovery(state, 0, 0);
    auto answer = [&](int32_t result) {
        if (start) {
            action.StartDiscoveryToVyn(result);
        } else {
            action.AbortDiscoveryToVyn(result);
        }
    };
    // Tested before the emergency call, so repeating a request that changes nothing is answered
    // with success even while a call is on.
    if (!changed) {
        KLOG_INFO("%s DISCOVERY iteration:%d infinite:%d, but same status", name, iterations, infinite);
        answer(kResultSuccess);
        return;
    }
    if (info.IsEmergencyCallActive()) {
        KLOG_INFO("%s DISCOVERY iteration:%d infinite:%d, but ecall", name, iterations, infinite);
        answer(kResultEmergencyCall);
        return;
    }
    KLOG_INFO("%s DISCOVERY iteration:%d infinite:%d", name, iterations, infinite);
    action.DiscoveryToBT();
    action.DiscoveryToPNT();
    // With mHmiRequest set, Bluetooth is called twice, first for the start and then again after
    // the state was set to SUSPEND. DiscoveryToTarq follows both, so it is called with the
    // suspended state already set.
    if (start && info.mHmiRequest) {
        info.SetDiscovery(E_DISCOVERY_SUSPEND, 0, 0);
        action.DiscoveryToBT();
    }
    action.DiscoveryToTarq();
}

void PhoneManagerRequest::RequestFactoryReset(stTARQ_VYNMsg* msg, unsigned /*length*/)
{
    if (!CheckRequest(msg)) {
        return;
    }
    const uint8_t state = payloadOf<uint8_t>(msg);
    KLOG_INFO("FactoryReset state:%d", state);
    // Any other state is logged and dropped without an answer.
    if (state == E_FACTORYRESET_STATE_REQUESTED) {
        mPhoneManagerAction->FactorySettingToTarq();
    } else {
        KLOG_ERROR("Wrong FactoryReset request");
    }
}

void PhoneManagerRequest::RequestEmergencyCall(stTARQ_VYNMsg* msg, unsigned /*length*/)
{
    if (!CheckRequest(msg)) {
        return;
    }
    auto call = payloadOf<QlmBraxCall>(msg);
    KLOG_INFO("CALL callstate:%d callType:%d disconnectReason:%d durationToStart:%d serviceState:%d serviceType:%d",
              call.mCallState, call.mCallType, call.mDisconnectReason, call.mDurationToStart, call.mServiceState,
              call.mServiceType);
    // Bluetooth hears of the service type before it is sorted below, so also of one that turns out
    // to be unknown.
    mPhoneManagerAction->SetEmergencyCallToBT(call.mServiceType);
    // Three ranges follow. NONE tells the daemon that no emergency call is on; other values below
    // FIRST_ECALL are answered with success without involving the daemon; FIRST_ECALL up to LAST
    // switch the emergency call on there. A value above LAST leaves the stored call as it was.
    if (call.mServiceType == QlmBraxCall::E_SERVICETYPE_NONE) {
        mPhoneManagerInfo->SetBraxCall(&call);
        mPhoneManagerAction->SetEmergencyCallToTarq(false, 0);
    } else if (call.mServiceType < QlmBraxCall::E_SERVICETYPE_FIRST_ECALL) {
        KLOG_INFO("nothing because service type is %d", call.mServiceType);
        mPhoneManagerInfo->SetBraxCall(&call);
        mPhoneManagerAction->SetEmergencyCallToVyn(kResultSuccess);
    } else if (call.mServiceType <= QlmBraxCall::E_SERVICETYPE_LAST) {
        mPhoneManagerInfo->SetBraxCall(&call);
        mPhoneManagerAction->SetEmergencyCallToTarq(true, call.mServiceType);
    } else {
        KLOG_WARN("unknown servicetype:%d", call.mServiceType);
    }
}

void PhoneManagerRequest::RequestCollectFactory(stTARQ_VYNMsg* msg, unsigned /*length*/)
{
    if (!CheckRequest(msg)) {
        return;
    }
    KLOG_INFO("COLLECTFACTORY");
    mPhoneManagerAction->CollectFactoryToVyn();
}

void PhoneManagerRequest::RequestForegroundPhone(stTARQ_VYNMsg* msg, unsigned /*length*/)
{
    if (!CheckRequest(msg)) {
        return;
    }
    const auto phone = payloadOf<QlmBraxForegroundPhone>(msg);
    const std::string id = wire::textOf(phone.mDeviceId);
    // The text "0" stands for no foreground phone and is stored directly. A real id is not stored
    // here but handed to the daemon as the phone to prioritize.
    if (id == "0") {
        KLOG_INFO("No foreground phone");
        mPhoneManagerInfo->SetForegroundPhoneID("0");
    } else {
        KLOG_DEBUG("foreground phone id:%s", id.c_str());
        mPhoneManagerAction->SetPrioritizedToTarq(id.c_str());
    }
}

void PhoneManagerRequest::RequestAutoReconnectStatus(stTARQ_VYNMsg* msg, unsigned /*length*/)
{
    if (!CheckRequest(msg)) {
        return;
    }
    const uint8_t status = payloadOf<QlmBraxAutomaticReconnectStatus>(msg).mReconnectStatus;
    if (mPhoneManagerInfo->IsEmergencyCallActive()) {
        KLOG_DEBUG("Automatic reconnect status:%d, but ecall", status);
    } else {
        KLOG_DEBUG("Automatic reconnect status:%d", status);
        // A status other than these two changes nothing at the daemon.
        if (status == E_AUTOMATIC_RECONNECT_SUSPENDED) {
            mPhoneManagerAction->ReconnectSuspendToTarq(true);
        } else if (status == E_AUTOMATIC_RECONNECT_ACTIVE) {
            mPhoneManagerAction->ReconnectSuspendToTarq(false);
        }
    }
    // The status is reported back in each case, also during an emergency call, when the daemon was
    // not told, and for a value unknown here.
    mPhoneManagerAction->ReconnectStatusToVyn(static_cast<E_AUTOMATIC_RECONNECT_STATUS_TAG>(status), true);
}

void PhoneManagerRequest::RequestFactoryResetStatus(stTARQ_VYNMsg* msg, unsigned /*length*/)
{
    if (!CheckRequest(msg)) {
        return;
    }
    const uint8_t status = payloadOf<uint8_t>(msg);
    KLOG_INFO("active factory reset status id: %d", status);
    // Any status but RESETTING clears the flag.
    mPhoneManagerInfo->SetFactoryResetStatus(status == E_FACTORY_RESET_STATUS_RESETTING);
}

void PhoneManagerRequest::RequestAcceptTransferData(stTARQ_VYNMsg* msg, unsigned /*length*/)
{
    if (!CheckRequest(msg)) {
        return;
    }
    auto data = payloadOf<QlmBraxAcceptTransferData>(msg);
    const std::string id = wire::textOf(data.mDeviceId);
    KLOG_DEBUG("Request accept transfer data for device id %s: type:%s, Accepted= %d", id.c_str(),
               serviceTypeName(data.mServiceType), data.mAccepted);
    mPhoneManagerInfo->SetQlmBraxAcceptTransferData(&data);
    // The daemon is asked only when a phone is named and the user accepted. An empty id or
    // mAccepted 0 is answered with false from here.
    if (!id.empty() && data.mAccepted != 0) {
        mPhoneManagerAction->AcceptTransferDataToTarq(id.c_str(), ConvertServiceType(data.mServiceType), true);
    } else {
        KLOG_WARN("deviceID's len is %lu or user cancel transfer data mstate(%d)", static_cast<unsigned long>(id.size()),
                  data.mAccepted);
        mPhoneManagerAction->AcceptTransferDataToVyn(false);
    }
}

void PhoneManagerRequest::RequestUpdatePermission(stTARQ_VYNMsg* msg, unsigned /*length*/)
{
    // CheckRequest is not used because only action is needed: a missing info does not stop the
    // update. The packet's id is not passed on, so the initial update and a later one reach the
    // daemon by the same call.
    if (msg == nullptr || mPhoneManagerAction == nullptr) {
        KLOG_ERROR("no vynMsg(%p) or mPhoneManagerAction(%p)", static_cast<void*>(msg),
                   static_cast<void*>(mPhoneManagerAction));
        return;
    }
    auto permission = payloadOf<QlmBraxUpdatePermission>(msg);
    KLOG_DEBUG("Update Permission: Send data to TARQ");
    mPhoneManagerAction->PermissionUpdateToTarq(&permission);
}

// Carries a waiting connect from one pop-up to the next. A granted location leads to the
// microphone pop-up, a granted microphone to the connect itself, and either grant is also sent to
// the daemon. A denial ends the connect with a refusal.
void PhoneManagerRequest::RequestApplyPermission(stTARQ_VYNMsg* msg, unsigned /*length*/)
{
    if (!CheckRequest(msg)) {
        return;
    }
    PhoneManagerInfo& info = *mPhoneManagerInfo;
    PhoneManagerAction& action = *mPhoneManagerAction;
    auto apply = payloadOf<QlmBraxApplyPermission>(msg);
    KLOG_DEBUG("Apply Permission: mService:%d mType:%d mMasterSwitch:%d mSubSwitch:%d mResult:%d", apply.mService,
               apply.mType, apply.mMasterSwitch, apply.mSubSwitch, apply.mResult);
    // The answer ends this pop-up, so its timer must not refuse the connect any more.
    // mPermissionShown has to be down before RequestConnectService is called below, or the resumed
    // connect would be refused as one that came during a pop-up.
    mPermissionTimer->stop();
    info.SetPermissionShown(false);
    if (apply.mService < E_PERM_SERVICE_CARPLAY || apply.mService > E_PERM_SERVICE_HICAR) {
        // No pop-up of ours has such a service; a connect waiting for one cannot complete.
        if (info.mActivePost) {
            info.SetActivePost(false);
            action.ConnectServiceToVyn(kResultRefused, nullptr);
        }
        return;
    }
    const uint8_t connectType = ConvertPermissionServiceType(apply.mService);
    if (!info.mActivePost) {
        // No connect waits for this answer: the pop-up was asked for by the adaptor of a daemon
        // that has since ended (this one started anew and holds no connect), or its connect has
        // ended. A connect made of it would carry no phone; the user's grant still goes to the
        // daemon.
        KLOG_INFO("Permission answer for %s without a connect waiting for it: no connect made",
                  serviceTypeName(connectType));
        // Results 0 and 1 count as a grant, 2 and above as a denial; a denial without a waiting
        // connect is dropped.
        if (apply.mResult <= 1) {
            action.PermissionApplyToTarq(&apply);
        }
        return;
    }
    // A denial of either permission refuses the whole connect, and the denial itself is not passed
    // to the daemon.
    if (apply.mResult > 1) {
        KLOG_INFO("Disconnect Pontilo due to deny mType: %s", serviceTypeName(connectType));
        action.ConnectServiceToVyn(kResultRefused, nullptr);
        info.SetActivePost(false);
        return;
    }
    if (apply.mType == E_PERM_TYPE_LOCATION) {
        KLOG_DEBUG("POST Mic to VYN for technology: %s", serviceTypeName(connectType));
        action.PermissionUpdateToVyn(static_cast<E_PERM_SERVICE_TAG>(apply.mService), E_PERM_TYPE_MICROPHONE);
        // Started anew, so the microphone pop-up gets the full time however long the first answer
        // took.
        mPermissionTimer->start();
    } else if (apply.mType == E_PERM_TYPE_MICROPHONE) {
        // A copy, because RequestConnectService hands its argument to SetBraxConnection, which
        // writes the stored connect; a pointer to mConnection would make source and target the
        // same record. mActivePost is still set here, and that is what marks the call as the
        // second pass.
        QlmBraxConnection stored = info.mConnection;
        RequestConnectService(&stored);
    }
    KLOG_DEBUG("Apply Permission: Send data to TARQ");
    action.PermissionApplyToTarq(&apply);
}

// ---------------------------------------------------------------------------------------------
// Conversions.

E_SERVICE_TYPE PhoneManagerRequest::ConvertServiceType(uint8_t serviceType)
{
    // Connect and disconnect refuse types above HC beforehand, so the default branch is not
    // reached from them.
    switch (serviceType) {
    case E_CONNECTION_SERVICETYPE_HFP:
        return E_SERVICE_TYPE_HFP;
    case E_CONNECTION_SERVICETYPE_A2DP:
        return E_SERVICE_TYPE_A2DP;
    case E_CONNECTION_SERVICETYPE_CP:
        return E_SERVICE_TYPE_CP;
    case E_CONNECTION_SERVICETYPE_AA:
        return E_SERVICE_TYPE_AA;
    case E_CONNECTION_SERVICETYPE_ML:
        return E_SERVICE_TYPE_ML;
    case E_CONNECTION_SERVICETYPE_CL:
        return E_SERVICE_TYPE_CL;
    case E_CONNECTION_SERVICETYPE_HC:
        return E_SERVICE_TYPE_HC;
    default:
        KLOG_WARN("unknown type:%d", serviceType);
        return static_cast<E_SERVICE_TYPE>(0);
    }
}

E_PERM_SERVICE_TAG PhoneManagerRequest::ConvertToPermissionServiceType(uint8_t serviceType)
{
    // The result decides in RequestConnectService whether a connect needs the pop-ups: CP, CL and
    // HC do. It is called there before the type's range is checked, so unknown values must be
    // handled too; they come out as kPermServiceOther and are refused as invalid afterwards.
    switch (serviceType) {
    case E_CONNECTION_SERVICETYPE_HFP:
        return E_PERM_SERVICE_NONE;
    case E_CONNECTION_SERVICETYPE_CP:
        return E_PERM_SERVICE_CARPLAY;
    case E_CONNECTION_SERVICETYPE_CL:
        return E_PERM_SERVICE_CARLIFE;
    case E_CONNECTION_SERVICETYPE_HC:
        return E_PERM_SERVICE_HICAR;
    case E_CONNECTION_SERVICETYPE_MAX:
        return kPermServiceOther;
    case E_CONNECTION_SERVICETYPE_A2DP:
    case E_CONNECTION_SERVICETYPE_AA:
    case E_CONNECTION_SERVICETYPE_ML:
        // Audio, Android Auto and MirrorLink have no application at the permission service: every
        // connect of theirs comes here and goes on without a pop-up.
        KLOG_DEBUG("Connection Service type:%d asks for no permission", serviceType);
        return kPermServiceOther;
    default:
        KLOG_WARN("unknown Connection Service type:%d", serviceType);
        return kPermServiceOther;
    }
}

E_CONNECTION_SERVICETYPE_TAG PhoneManagerRequest::ConvertPermissionServiceType(uint8_t service)
{
    // Reverses ConvertToPermissionServiceType for the four services that have a permission value
    // of their own: CP becomes CARPLAY there and CP again here. RequestApplyPermission uses the
    // result just for its log lines.
    switch (service) {
    case E_PERM_SERVICE_NONE:
        return E_CONNECTION_SERVICETYPE_HFP;
    case E_PERM_SERVICE_CARPLAY:
        return E_CONNECTION_SERVICETYPE_CP;
    case E_PERM_SERVICE_CARLIFE:
        return E_CONNECTION_SERVICETYPE_CL;
    case E_PERM_SERVICE_HICAR:
        return E_CONNECTION_SERVICETYPE_HC;
    default:
        KLOG_WARN("unknown Permisison Service Type:%d", service);
        return E_CONNECTION_SERVICETYPE_MAX;
    }
}

} // namespace qlm
