// The communicator's registry of clients: registration, removal of clients that left the bus,
// and the choice of the core client for a technology. Main thread only.
#include <algorithm>
#include <vector>

#include "tarq/communicator/CommunicatorLog.h"
#include "tarq/communicator/QlmCommunicator.h"
#include "tarq/communicator/QlmCommunicatorStubImpl.h"
#include "tarq/communicator/QlmSyncher.h"
#include "tarq/runtime/event/Events.h"

namespace {

using vosk::kErr;
using vosk::kWarn;
using communicator_log::kNoClientType;
// How long the main thread waits for the bus to say whether a client is still connected.
constexpr int kNameCheckTimeoutMs = 1000;

// One accepted kind of client with the text logged for it. Being listed in kKinds is what makes a
// type registrable; the text itself decides nothing.
struct ClientKind {
    CLIENT_TYPE_e type;
    const char* logText;
};

// A type that is not listed here is refused before the registry is touched, so a new client type
// needs an entry. An entry alone stores no record: that takes a case in processMessageRegisterMe_l
// or a slot in coreOfType_l.
const ClientKind kKinds[] = {
    {CLIENT_APP, "eClientType:CLIENT_APP"},
    {CLIENT_APP_CARPLAY, "CLIENT_TYPE_e:CLIENT_APP_CARPLAY"},
    {CLIENT_APP_ANDROIDAUTO, "CLIENT_TYPE_e:CLIENT_APP_ANDROIDAUTO"},
    {CLIENT_APP_MIRRORLINK, "CLIENT_TYPE_e:CLIENT_APP_MIRRORLINK"},
    {CLIENT_APP_CARLIFE, "CLIENT_TYPE_e:CLIENT_APP_CARLIFE"},
    {CLIENT_APP_HICAR, "CLIENT_TYPE_e:CLIENT_APP_HICAR"},
    {CLIENT_APP_IPOD, "CLIENT_TYPE_e:CLIENT_APP_IPOD"},
    {CLIENT_CORE_CARPLAY, "CLIENT_TYPE_e:CLIENT_CORE_CARPLAY"},
    {CLIENT_CORE_ANDROIDAUTO, "CLIENT_TYPE_e:CLIENT_CORE_ANDROIDAUTO"},
    {CLIENT_CORE_MIRRORLINK, "CLIENT_TYPE_e:CLIENT_CORE_MIRRORLINK"},
    {CLIENT_CORE_CARLIFE, "CLIENT_TYPE_e:CLIENT_CORE_CARLIFE"},
    {CLIENT_CORE_HICAR, "CLIENT_TYPE_e:CLIENT_CORE_HICAR"},
    {CLIENT_BT, "CLIENT_TYPE_e:CLIENT_BT"},
    {CLIENT_MEDIA_CLIENT, "CLIENT_TYPE_e:CLIENT_MEDIA_CLIENT"},
    {CLIENT_CM_CONTROLLER, "CLIENT_TYPE_e:CLIENT_CM_CONTROLLER"},
};

// The reconnect pre-condition that a registration of the kind fulfils, and whether it is the
// application side of a technology.
bool preConditionOf(CLIENT_TYPE_e _type, PREPARED_ITEM_t& _item, bool& _fromApp)
{
    // Relies on the order of CLIENT_TYPE_e: every value below CLIENT_CORE_CARPLAY counts as the
    // application side. It is written even when the function returns false, so callers read it
    // only after true.
    _fromApp = _type < CLIENT_CORE_CARPLAY;
    switch (_type) {
    case CLIENT_APP_CARPLAY:
        _item = PREPAREDITEM_APP_CARPLAY;
        return true;
    case CLIENT_APP_ANDROIDAUTO:
        _item = PREPAREDITEM_APP_ANDROIDAUTO;
        return true;
    case CLIENT_APP_MIRRORLINK:
        _item = PREPAREDITEM_APP_MIRRORLINK;
        return true;
    case CLIENT_APP_CARLIFE:
        _item = PREPAREDITEM_APP_CARLIFE;
        return true;
    case CLIENT_APP_HICAR:
        _item = PREPAREDITEM_APP_HICAR;
        return true;
    case CLIENT_APP_IPOD:
        _item = PREPAREDITEM_APP_IPOD;
        return true;
    case CLIENT_CORE_CARPLAY:
        _item = PREPAREDITEM_CARPLAY;
        return true;
    case CLIENT_CORE_ANDROIDAUTO:
        _item = PREPAREDITEM_ANDROIDAUTO;
        return true;
    case CLIENT_CORE_MIRRORLINK:
        _item = PREPAREDITEM_MIRRORLINK;
        return true;
    case CLIENT_CORE_CARLIFE:
        _item = PREPAREDITEM_CARLIFE;
        return true;
    case CLIENT_CORE_HICAR:
        _item = PREPAREDITEM_HICAR;
        return true;
    // Kinds such as CLIENT_APP, CLIENT_BT or CLIENT_MEDIA_CLIENT fulfil no pre-condition; _item
    // keeps the caller's value.
    default:
        return false;
    }
}

// The policy manager starts the capability checks once both sides of CarPlay or Android Auto
// are there, and ends what a projection core's earlier process left as connected whenever a core
// registers (a restarted HiCar, CarLife or MirrorLink service registers again over IPC).
bool tellsReadyState(CLIENT_TYPE_e _type)
{
    // The application side counts for CarPlay and Android Auto only; for CarLife, HiCar and
    // MirrorLink the core alone triggers the event.
    return _type == CLIENT_APP_CARPLAY || _type == CLIENT_APP_ANDROIDAUTO || _type == CLIENT_CORE_CARPLAY ||
           _type == CLIENT_CORE_ANDROIDAUTO || _type == CLIENT_CORE_CARLIFE || _type == CLIENT_CORE_HICAR ||
           _type == CLIENT_CORE_MIRRORLINK;
}

} // namespace

// Handles one registration: checks the kind, stores the record, marks the reconnect pre-condition,
// informs the policy manager and then answers the client. Each path that returns passes through
// completeRegistration once. The result says whether the client was accepted, which is also true
// for a repeated registration that adds nothing.
bool QlmCommunicator::processMessageRegisterMe_l(QlmEvent* _pEvent)
{
    TARQ_LOG(COMM, DLT_LOG_DEBUG, "");
    std::shared_ptr<ClientId> clientId;
    std::string name = "default";
    CLIENT_TYPE_e type = kNoClientType;
    _pEvent->getRegisterMe(clientId, name, type);
    // The code below dereferences clientId freely, so an event without an identity gets an empty
    // one. completeRegistration ignores an identity for which no call is held.
    if (clientId == nullptr) {
        clientId = std::make_shared<ClientId>();
    }
    TARQ_LOG(COMM, DLT_LOG_DEBUG, "eClientId->mSenderId:", clientId->mSenderId,
             ", eClientName:", name, ", eClientType:", static_cast<int>(type));

    const auto kind =
        std::find_if(std::begin(kKinds), std::end(kKinds), [type](const ClientKind& _kind) { return _kind.type == type; });
    if (kind == std::end(kKinds)) {
        TARQ_LOG(COMM, DLT_LOG_ERROR, kErr, "Unexpected type!");
        // A refusal has to be answered too: the bus side holds the call's reply until this point,
        // and returning without it would leave the client waiting.
        mStub->completeRegistration(clientId, false);
        return false;
    }
    TARQ_LOG(COMM, DLT_LOG_DEBUG, kind->logText);

    // Only a single slot that another live connection holds turns this to false. The list kinds,
    // and kinds without a slot, stay accepted.
    bool accepted = true;
    switch (type) {
    case CLIENT_APP:
        // tellUnregistered_l put the client on this list when it asked it to register again; this
        // registration settles that. Sender and name must both match, so another name on the same
        // connection keeps its entry.
        mErasedAppList.erase(std::remove_if(mErasedAppList.begin(), mErasedAppList.end(),
                                            [&](const QlmClientInfo& _client) {
                                                return _client.mSenderId == clientId->mSenderId &&
                                                       _client.mName == name;
                                            }),
                             mErasedAppList.end());
        // Only a new record is announced. A repeated registration is still answered as accepted,
        // but sends no second event.
        if (appendClient_l(mAppList, clientId, name, type)) {
            notifyPolicyManagerOfAppRegistered_l();
        }
        break;
    case CLIENT_MEDIA_CLIENT:
        if (appendClient_l(mMediaClientList, clientId, name, type)) {
            notifyPolicyManagerOfMediaClientRegistered_l();
        }
        break;
    case CLIENT_BT:
        accepted = takeSingleRecord_l(mBTClient, clientId, name, type);
        break;
    default:
        // Kinds without a core slot, such as CLIENT_APP_CARPLAY or CLIENT_CM_CONTROLLER, get
        // nullptr here: they are accepted and can fulfil a pre-condition, but leave no record in
        // the registry.
        if (QlmClientInfo* core = coreOfType_l(type)) {
            accepted = takeSingleRecord_l(*core, clientId, name, type);
            if (accepted) {
                // The bus thread consults this snapshot before it hands out Wi-Fi credentials, so
                // it is set only after the slot was really taken; a refused client must not appear
                // in it.
                mStub->setCoreClient(type, clientId->mSenderId);
            }
        }
        break;
    }

    // Only an initial value: item is read solely after preConditionOf returned true, and then it
    // has been overwritten.
    PREPARED_ITEM_t item = PREPAREDITEM_USB;
    bool fromApp = false;
    if (accepted && preConditionOf(type, item, fromApp)) {
        if (fromApp) {
            mUtil.setReconnectPreConditionComponentOnApp(item);
        } else {
            mUtil.setReconnectPreConditionComponent(item);
        }
    }
    // This does not depend on the record being new: a core that registers again from the same
    // connection raises the event once more.
    if (accepted && tellsReadyState(type)) {
        mUtilEvent.pushAndNotify(THREAD_POLICY_MANAGER, std::make_unique<EventCheckClientReadyState>(type), false);
    }
    // Answered last, so that when the client sees its call return, its record, the core snapshot
    // and the pre-condition are already in place.
    mStub->completeRegistration(clientId, accepted);
    return accepted;
}

// Returns true only when a record was added; false means "already there", not "refused". For
// example, sender ":1.42" registering "radio" twice has one record, while "radio" and "media" from
// that sender make two. _clientId must not be null.
bool QlmCommunicator::appendClient_l(std::vector<QlmClientInfo>& _list, const std::shared_ptr<ClientId>& _clientId,
                                     const std::string& _name, CLIENT_TYPE_e _type)
{
    const auto same = std::find_if(_list.begin(), _list.end(), [&](const QlmClientInfo& _client) {
        return _client.mSenderId == _clientId->mSenderId && _client.mName == _name;
    });
    // The kept record also keeps its mKnownListNotified flag, so registering again does not make a
    // client count as new for sendKnownToNewClients_l.
    if (same != _list.end()) {
        // One record per (sender, name): a repeated registration keeps the record it has.
        TARQ_LOG(COMM, DLT_LOG_INFO, "Registered already: ", _name);
        return false;
    }
    QlmClientInfo record;
    record.mDBusId = _clientId;
    record.mSenderId = _clientId->mSenderId;
    record.mName = _name;
    record.mClientType = _type;
    // The syncher's confirmation rounds are started with clients from mAppList, so only
    // application records need a starting sync state.
    if (_type == CLIENT_APP) {
        record.mSyncState = SYNC_CS_READY;
    }
    _list.push_back(record);
    return true;
}

// Fills a slot that holds one client. An empty slot is taken, and the same sender refreshes its
// own. With ":1.20" in the slot and ":1.31" asking, the answer is false and the record stays
// unchanged while ":1.20" is on the bus; once it is gone, ":1.31" replaces it. The bus is asked
// last because that call can block.
bool QlmCommunicator::takeSingleRecord_l(QlmClientInfo& _record, const std::shared_ptr<ClientId>& _clientId,
                                         const std::string& _name, CLIENT_TYPE_e _type)
{
    // A slot held by another connection that is still on the bus is not taken over.
    if (_record.mDBusId != nullptr && _record.mSenderId != _clientId->mSenderId &&
        isSenderOnBus_l(_record.mSenderId)) {
        TARQ_LOG(COMM, DLT_LOG_ERROR, kErr, "The slot of this kind is held by ", _record.mSenderId,
                 ". Refused: ", _clientId->mSenderId);
        return false;
    }
    // The former holder is gone, but its departure event may still be waiting in the queue. Its
    // entry in the snapshot is withdrawn now; the late event will then no longer match this slot
    // by sender and leaves the new holder alone.
    if (_record.mDBusId != nullptr && _record.mSenderId != _clientId->mSenderId) {
        mStub->clearCoreClient(_record.mSenderId);
    }
    // Only these four fields are replaced; any other field of the record keeps its value.
    _record.mDBusId = _clientId;
    _record.mSenderId = _clientId->mSenderId;
    _record.mName = _name;
    _record.mClientType = _type;
    return true;
}

// Asks the bus daemon whether the unique name still has an owner. The call is synchronous and
// holds up the communicator's thread for at most kNameCheckTimeoutMs, that is one second.
bool QlmCommunicator::isSenderOnBus_l(const std::string& _senderId)
{
    GDBusConnection* connection = mStub->busConnection();
    // Unique bus names start with ':'. A holder without one, or a missing connection, counts as
    // absent, which lets the newcomer have the slot. The test for empty must precede the access to
    // the first character.
    if (connection == nullptr || _senderId.empty() || _senderId[0] != ':') {
        return false;
    }
    GError* error = nullptr;
    // The call consumes the floating parameter tuple. Because the reply type is given, a reply of
    // another shape comes back as an error, so the unpacking below can rely on "(b)".
    GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner",
                                                  g_variant_new("(s)", _senderId.c_str()), G_VARIANT_TYPE("(b)"),
                                                  G_DBUS_CALL_FLAGS_NONE, kNameCheckTimeoutMs, nullptr, &error);
    if (reply == nullptr) {
        TARQ_LOG(COMM, DLT_LOG_WARN, kWarn, "NameHasOwner failed: ",
                 std::string(error != nullptr ? error->message : ""));
        g_clear_error(&error);
        // Unknown: keep the slot with the client that has it.
        return true;
    }
    // The "b" format writes a gboolean, which is an int; a C++ bool is too small to receive it.
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned != FALSE;
}

// Removes everything one bus name had registered. A connection may hold several names and slots at
// once, so all lists and slots are searched without stopping at the first match.
void QlmCommunicator::processMessageClientVanished_l(QlmEvent* _pEvent)
{
    auto* vanished = dynamic_cast<EventClientVanished*>(_pEvent);
    if (vanished == nullptr) {
        return;
    }
    const std::string& sender = vanished->getSenderId();
    const auto bySender = [&](const QlmClientInfo& _client) { return _client.mSenderId == sender; };
    // Removal is detected by comparing sizes: 3 applications and 1 media client give 4, and 3
    // afterwards means one went. mErasedAppList is left out of the count, so a sender found only
    // there is dropped without any further step.
    const auto before = mAppList.size() + mMediaClientList.size();
    mAppList.erase(std::remove_if(mAppList.begin(), mAppList.end(), bySender), mAppList.end());
    mErasedAppList.erase(std::remove_if(mErasedAppList.begin(), mErasedAppList.end(), bySender),
                         mErasedAppList.end());
    mMediaClientList.erase(std::remove_if(mMediaClientList.begin(), mMediaClientList.end(), bySender),
                           mMediaClientList.end());
    bool removed = before != mAppList.size() + mMediaClientList.size();
    std::vector<int> coresLeft;
    for (QlmClientInfo* single : {&mCoreCarPlay, &mCoreAndroidAuto, &mCoreMirrorLink, &mCoreCarLife, &mCoreHiCar,
                                  &mBTClient}) {
        if (single->mDBusId != nullptr && single->mSenderId == sender) {
            // The type is noted before the slot is reset, and the events go out only after the
            // registry and the syncher are up to date. The other cores and the BT client are
            // cleared without an event.
            if (single == &mCoreCarPlay || single == &mCoreAndroidAuto) {
                coresLeft.push_back(single == &mCoreCarPlay ? CLIENT_CORE_CARPLAY : CLIENT_CORE_ANDROIDAUTO);
            }
            *single = QlmClientInfo();
            removed = true;
        }
    }
    if (!removed) {
        return;
    }
    // A client's departure is an event of its own (a core that crashed among them): one line.
    TARQ_LOG(COMM, DLT_LOG_INFO, "The client left the bus and is unregistered: ", sender);
    // The order matters: the client is already out of mAppList, so a new round will not include
    // it. Dropping it from the syncher may end the running round, and only then can
    // sendHeldListNotices_l find the syncher ready and send what was held back.
    mQlmSyncher->dropClient_l(sender);
    sendHeldListNotices_l();
    // The sessions a CarPlay or Android Auto core carried went with its process.
    for (const int type : coresLeft) {
        mUtilEvent.pushAndNotify(THREAD_POLICY_MANAGER, std::make_unique<EventCoreClientLeft>(type), false);
    }
}

void QlmCommunicator::notifyPolicyManagerOfAppRegistered_l()
{
    TARQ_LOG(COMM, DLT_LOG_DEBUG, "");
    mUtilEvent.pushAndNotify(THREAD_POLICY_MANAGER, std::make_unique<EventApp>(QLM_COMM_MSG_APP_REGISTERED), false);
}

void QlmCommunicator::notifyPolicyManagerOfMediaClientRegistered_l()
{
    TARQ_LOG(COMM, DLT_LOG_DEBUG, "");
    mUtilEvent.pushAndNotify(THREAD_POLICY_MANAGER, std::make_unique<EventApp>(QLM_COMM_MSG_MEDIA_CLIENT_REGISTERED),
                             false);
}

// Returns the registry's own slot, not a copy, so writing through the pointer changes the
// registry. The slot may be empty; nullptr means the type has no core slot, and callers must test
// for it.
QlmClientInfo* QlmCommunicator::coreOfType_l(int _clientType)
{
    switch (_clientType) {
    case CLIENT_CORE_CARPLAY:
        return &mCoreCarPlay;
    case CLIENT_CORE_ANDROIDAUTO:
        return &mCoreAndroidAuto;
    case CLIENT_CORE_MIRRORLINK:
        return &mCoreMirrorLink;
    case CLIENT_CORE_CARLIFE:
        return &mCoreCarLife;
    case CLIENT_CORE_HICAR:
        return &mCoreHiCar;
    default:
        return nullptr;
    }
}

// Copies the record of the core that serves the technology into _core; later changes to the slot
// do not show in that copy. eClientType matters for TECH_SPP only. On false, _core is either
// untouched or, when the core has not registered, a copy of the empty slot.
bool QlmCommunicator::checkCoreWithTechnology_l(QlmClientInfo& _core, TECHNOLOGY_e eTechnology,
                                                CLIENT_TYPE_e eClientType)
{
    TARQ_LOG(COMM, DLT_LOG_DEBUG, "");
    // Stays true for CarPlay, iPod, Android Auto and SPP. For MirrorLink, CarLife and HiCar the
    // result is true even with an empty slot, so the caller can receive a record whose mDBusId is
    // null.
    bool needsIdentity = true;
    switch (eTechnology) {
    case TECH_SPP:
        // Both cores can use SPP, so the technology alone does not decide and the caller names the
        // core. The test also ensures that coreOfType_l below returns a slot, as its result is
        // dereferenced unchecked.
        if (eClientType != CLIENT_CORE_CARPLAY && eClientType != CLIENT_CORE_ANDROIDAUTO) {
            TARQ_LOG(COMM, DLT_LOG_ERROR, kErr, "not expected type on SPP Tech: ",
                     static_cast<int>(eClientType));
            return false;
        }
        _core = *coreOfType_l(eClientType);
        break;
    // iPod technologies share the CarPlay core; there is no separate iPod slot.
    case TECH_CARPLAY_WIRELESS:
    case TECH_CARPLAY_WIRED:
    case TECH_IPOD_WIRELESS:
    case TECH_IPOD_WIRED:
        TARQ_LOG(COMM, DLT_LOG_DEBUG, "checkCoreWithTechnology_l() : Selected Core is carplay");
        _core = mCoreCarPlay;
        break;
    case TECH_ANDROIDAUTO_WIRELESS:
    case TECH_ANDROIDAUTO_WIRED:
        TARQ_LOG(COMM, DLT_LOG_DEBUG, "checkCoreWithTechnology_l() : Selected Core is android auto");
        _core = mCoreAndroidAuto;
        break;
    case TECH_MIRRORLINK_WIRELESS:
    case TECH_MIRRORLINK_WIRED:
        TARQ_LOG(COMM, DLT_LOG_DEBUG, "checkCoreWithTechnology_l() : Selected Core is mirrorLink");
        _core = mCoreMirrorLink;
        needsIdentity = false;
        break;
    case TECH_BCL_ANDROID_WIRELESS:
    case TECH_BCL_ANDROID_WIRED:
    case TECH_BCL_IOS_WIRELESS:
    case TECH_BCL_IOS_WIRED:
    case TECH_BCL_UNKNOWN_WIRELESS:
        TARQ_LOG(COMM, DLT_LOG_DEBUG,
                 "checkCoreWithTechnology_l() : Selected Core is CarLife. Not used DBus.");
        _core = mCoreCarLife;
        needsIdentity = false;
        break;
    case TECH_HICAR_WIRELESS:
    case TECH_HICAR_WIRED:
        TARQ_LOG(COMM, DLT_LOG_DEBUG,
                 "checkCoreWithTechnology_l() : Selected Core is HiCar. Not used DBus.");
        _core = mCoreHiCar;
        needsIdentity = false;
        break;
    default:
        TARQ_LOG(COMM, DLT_LOG_ERROR, kErr, "not expected technology. eTechnology:",
                 static_cast<unsigned>(eTechnology));
        return false;
    }
    if (needsIdentity && _core.mDBusId == nullptr) {
        TARQ_LOG(COMM, DLT_LOG_ERROR, kErr,
                 "((int64)_core.mDBusId.get() == 0) is true. Not Registered yet! Return false!");
        return false;
    }
    return true;
}
