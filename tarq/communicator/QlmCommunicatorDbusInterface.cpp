// The side of the stub that faces the bus.
#include "tarq/communicator/QlmCommunicatorDbusInterface.h"

#include <utility>

#include "tarq/communicator/BusText.h"
#include "tarq/communicator/QlmCommunicatorGenerated.h"

// Static, so the free-standing handlers can log through it without an object. The constructor
// registers it and the destructor unregisters it.
DltContext QlmCommunicatorDbusInterface::COMM_INTERFACE;
// One skeleton for the whole class, not one per object: prepareDbus() replaces whatever is here,
// whichever object made it, and holds one reference to it. That is why leaveBus() first finds out
// whether the skeleton still serves its own object before it takes it off the bus.
GDBusInterfaceSkeleton* QlmCommunicatorDbusInterface::skeleton_ = nullptr;

namespace {

using bustext::Argument;
using bustext::argumentsFit;
using bustext::utf8;
using vosk::kErr;
constexpr const char* kNotSupported = "org.freedesktop.DBus.Error.NotSupported";
// A caller can tell the two refusals apart by the error's name: this one means that the caller may
// not have the answer, the one above that nobody gets it.
constexpr const char* kAccessDenied = "org.freedesktop.DBus.Error.AccessDenied";

// GLib hands out null for a string that is absent, for instance the sender of a call on a
// connection that is not a message bus. Building a std::string from null is undefined, so null
// becomes an empty string here.
std::string text(const gchar* _value)
{
    return _value != nullptr ? std::string(_value) : std::string();
}

// Makes a new ClientId for each call, so two calls of one client have two objects with the same
// mSenderId. Compare clients by mSenderId; the pointer identifies a single call, which is how
// holdRegistration() uses it.
std::shared_ptr<ClientId> callerOf(GDBusMethodInvocation* _invocation)
{
    auto client = std::make_shared<ClientId>();
    client->mSenderId = text(g_dbus_method_invocation_get_sender(_invocation));
    return client;
}

// Returns a floating reference, which the variant or the reply it is put into takes over. The
// result is a valid array even for an empty list, because the builder is opened with the complete
// element type instead of deriving it from a first element.
GVariant* credentialsArray(const std::list<WIFI_CREDENTIALS_s>& _credentials)
{
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(ssyuuss)"));
    for (const WIFI_CREDENTIALS_s& credential : _credentials) {
        // The format must agree with the array type above and with the C type of each argument,
        // since the variable arguments are not converted: y is the channel as one byte, the two u
        // are the security type and the port. The temporaries from utf8() live until the end of
        // the statement, and GVariant copies the strings before that.
        g_variant_builder_add(&builder, "(ssyuuss)", utf8(credential.mSsid).c_str(),
                              utf8(credential.mPassword).c_str(),
                              credential.mChannel, credential.mSecurityType, credential.mPort,
                              utf8(credential.mIpAddress).c_str(), utf8(credential.mBssid).c_str());
    }
    return g_variant_builder_end(&builder);
}

// Floating, like credentialsArray(): noticeMediaOneToClient() nests it with "@" and so takes it
// over. noticeMediaToClient() writes the same nine fields in the same order straight into its own
// tuple, so a field changed here has to be changed there too.
GVariant* mediumDataTuple(const MEDIUM_DATA_s& _data)
{
    return g_variant_new("(ussusssss)", _data.portNum, utf8(_data.uuid).c_str(), utf8(_data.devpath).c_str(),
                         _data.portLocation, utf8(_data.vendorId).c_str(), utf8(_data.productId).c_str(),
                         utf8(_data.usbClass).c_str(), utf8(_data.reserved1).c_str(), utf8(_data.reserved2).c_str());
}

// Answers the call with an error and gives up the invocation, which GDBus frees with the reply.
// The caller must not answer again or touch the invocation afterwards.
void returnDropped(GDBusMethodInvocation* _invocation, const char* _what)
{
    g_dbus_method_invocation_return_dbus_error(_invocation, kNotSupported, _what);
}

// Publishes a device-id query to the worker thread that runs it.
std::mutex& queryHandOver()
{
    // Guards nothing of its own: the D-Bus thread takes it after filling a query, the GLib
    // worker before reading it, so the query is published between them.
    static std::mutex mutex;
    return mutex;
}

// A device-id query of a core, run off the bus thread: it waits for the known-device list.
struct DevIdQuery {
    // Not owned. workerStarts() and workerEnds() count the query, and waitForWorkers() holds the
    // stub's owner back until the count is zero, so the pointer lasts as long as the query runs.
    QlmCommunicatorDbusInterface* self;
    // Owned: the bus thread takes a reference for the query and the worker drops it after the
    // reply, because the skeleton may be replaced or released in between.
    ComZorvQlm_communicator* object;
    // Held unanswered from the moment the handler returns until the worker replies; that reply
    // uses it up.
    GDBusMethodInvocation* invocation;
    std::shared_ptr<ClientId> client;
    CLIENT_TYPE_e clientType;
    CORE_REQUEST_e request;
    std::string coreInfo;
    bool boolInfo;
    std::string strInfo;
};

// The body of a notice, one for all of its recipients (floating).
GVariant* noticeBody(VOSK_NOTICE_e _notice, const std::string& _info1, unsigned _info2)
{
    // The last field is signed on the wire, so a value above 2147483647 arrives negative:
    // 4294967295 is sent as -1. The cast also gives the variable argument the exact type that "i"
    // reads.
    return g_variant_new("(usi)", _notice, utf8(_info1).c_str(), static_cast<gint32>(_info2));
}

} // namespace

// The eight served methods. Each turns the call into one operation and answers it exactly once;
// a call that the daemon does not serve is answered with an error, never with a silent success.
struct DbusMethodHandlers {
    // The interface's start, for the lines of the calls it serves.
    static std::string tag(const char* _function)
    {
        return QlmCommunicatorDbusInterface::tag(_function);
    }

    static void logSender(GDBusMethodInvocation* _invocation, const char* _function)
    {
        // The stub's line for the call is the request's line; the caller's name is detail.
        TARQ_LOG_AS(QlmCommunicatorDbusInterface::COMM_INTERFACE, DLT_LOG_DEBUG, _function,
                    "sender:", text(g_dbus_method_invocation_get_sender(_invocation)));
    }

    // Answers nothing itself when the arguments fit. The invocation is parked, the request handed
    // on, and completeRegistration() sends the reply later, from whichever thread the decision is
    // made on.
    static gboolean registerMe(ComZorvQlm_communicator*, GDBusMethodInvocation* _invocation, guint _type,
                               const gchar* _name, gpointer _userData)
    {
        auto* self = static_cast<QlmCommunicatorDbusInterface*>(_userData);
        logSender(_invocation, "gdbus_registerMe");
        // After a failed check the handler returns without a reply, so argumentsFit() has to have
        // answered the call by then. The other handlers rely on it in the same way. TRUE tells the
        // generated skeleton that the call is taken care of; with FALSE it would send an
        // unknown-method error of its own.
        if (!argumentsFit(_invocation, "gdbus_registerMe", {{"name", _name, bustext::kClientNameMaxLength}})) {
            return TRUE;
        }
        auto client = callerOf(_invocation);
        // The reply waits for the communicator's decision (completeRegistration).
        self->holdRegistration(client, _invocation);
        // Must come after holdRegistration(): a decision made before the invocation is parked
        // would find no entry in completeRegistration(), and the client would wait for its reply
        // until its call times out. The same client object has to be passed on, since its address
        // is the key of the entry.
        self->registerMe(client, static_cast<CLIENT_TYPE_e>(_type), text(_name));
        return TRUE;
    }

    static gboolean actionFromApp(ComZorvQlm_communicator* _object, GDBusMethodInvocation* _invocation,
                                  guint _action, const gchar* _deviceId, guint _technology,
                                  const gchar* _deviceIdToReplace, gpointer _userData)
    {
        auto* self = static_cast<QlmCommunicatorDbusInterface*>(_userData);
        logSender(_invocation, "gdbus_actionFromApp");
        if (!argumentsFit(_invocation, "gdbus_actionFromApp",
                          {{"deviceId", _deviceId, bustext::kDeviceIdMaxLength},
                           {"deviceIdToReplace", _deviceIdToReplace, bustext::kDeviceIdMaxLength}})) {
            return TRUE;
        }
        // The reply carries this return value to the application. A false is therefore a normal
        // reply with the value false, not a D-Bus error.
        const bool queued = self->actionFromApp(callerOf(_invocation), static_cast<APP_REQUEST_e>(_action),
                                                text(_deviceId), static_cast<TECHNOLOGY_e>(_technology),
                                                text(_deviceIdToReplace));
        com_zorv_qlm_communicator_complete_action_from_app(_object, _invocation, queued);
        return TRUE;
    }

    static gboolean informFromApp(ComZorvQlm_communicator* _object, GDBusMethodInvocation* _invocation,
                                  guint _appInfo, const gchar* _param1, const gchar* _param2, gpointer _userData)
    {
        auto* self = static_cast<QlmCommunicatorDbusInterface*>(_userData);
        logSender(_invocation, "gdbus_informFromApp");
        if (!argumentsFit(_invocation, "gdbus_informFromApp",
                          {{"param1", _param1, bustext::kInfoMaxLength},
                           {"param2", _param2, bustext::kInfoMaxLength}})) {
            return TRUE;
        }
        // The information is handed on whatever its number is; the test below only chooses the
        // answer. It relies on the order of the enumeration: values up to and including
        // APPINFO_LAST_USED_NAVI are confirmed, and one placed after it is answered with an error
        // until the limit is moved.
        self->informFromApp(callerOf(_invocation), static_cast<APP_INFO_e>(_appInfo), text(_param1), text(_param2));
        if (_appInfo > APPINFO_LAST_USED_NAVI) {
            returnDropped(_invocation, "Unexpected AppInfo type");
        } else {
            com_zorv_qlm_communicator_complete_inform_from_app(_object, _invocation);
        }
        return TRUE;
    }

    static gboolean informFromCore(ComZorvQlm_communicator* _object, GDBusMethodInvocation* _invocation,
                                   guint _coreInfo, guint _request, guint _result, const gchar* _deviceId,
                                   guint _technology, const gchar* _strInfo1, gboolean _boolInfo,
                                   const gchar* _strInfo2, gpointer _userData)
    {
        auto* self = static_cast<QlmCommunicatorDbusInterface*>(_userData);
        logSender(_invocation, "gdbus_informFromCore");
        if (!argumentsFit(_invocation, "gdbus_informFromCore",
                          {{"deviceId", _deviceId, bustext::kDeviceIdMaxLength},
                           {"strInfo1", _strInfo1, bustext::kInfoMaxLength},
                           {"strInfo2", _strInfo2, bustext::kInfoMaxLength}})) {
            return TRUE;
        }
        // The reply after this has no content and does not depend on how the information was
        // taken. gboolean is an int, so it is compared with FALSE instead of being cast: any value
        // other than zero counts as true.
        self->informFromCore(callerOf(_invocation), static_cast<CORE_INFO_e>(_coreInfo),
                             static_cast<VOSK_REQUEST_e>(_request), static_cast<VOSK_RESULT_e>(_result),
                             text(_deviceId), static_cast<TECHNOLOGY_e>(_technology), text(_strInfo1),
                             _boolInfo != FALSE, text(_strInfo2));
        com_zorv_qlm_communicator_complete_inform_from_core(_object, _invocation);
        return TRUE;
    }

    // Shared by the direct path and the device-id worker, so both answer in the same form. The
    // array is floating and passes to the reply. Both parts are sent even when empty: a request
    // that yields no credentials returns an empty array.
    static void completeActionFromCore(ComZorvQlm_communicator* _object, GDBusMethodInvocation* _invocation,
                                       const std::string& _strResult,
                                       const std::list<WIFI_CREDENTIALS_s>& _credentials)
    {
        com_zorv_qlm_communicator_complete_action_from_core(_object, _invocation, utf8(_strResult).c_str(),
                                                            credentialsArray(_credentials));
    }

    // Takes one of four ways: credentials asked for by the wrong client are refused before
    // anything is handed on, the Bluetooth address request is handed on but answered with an
    // error, a device-id query goes to a worker thread, and the rest is answered directly on the
    // bus thread.
    static gboolean actionFromCore(ComZorvQlm_communicator* _object, GDBusMethodInvocation* _invocation,
                                   guint _clientType, guint _request, const gchar* _coreInfo, gboolean _boolInfo,
                                   const gchar* _strInfo, gpointer _userData)
    {
        auto* self = static_cast<QlmCommunicatorDbusInterface*>(_userData);
        logSender(_invocation, "gdbus_actionFromCore");
        if (!argumentsFit(_invocation, "gdbus_actionFromCore",
                          {{"coreInfo", _coreInfo, bustext::kInfoMaxLength},
                           {"strInfo", _strInfo, bustext::kInfoMaxLength}})) {
            return TRUE;
        }
        auto client = callerOf(_invocation);
        const auto clientType = static_cast<CLIENT_TYPE_e>(_clientType);
        const auto request = static_cast<CORE_REQUEST_e>(_request);
        // The client type is only what the caller says of itself, so it is checked together with
        // the sender name, which the bus assigns. A caller that names a core's type but has
        // another sender name than the one stored by setCoreClient() is refused. The test stands
        // before actionFromCore(), so no credentials are collected for a refused call.
        if (request == COREREQ_GET_WIFI_CREDENTIALS && !self->isCoreClient(clientType, client->mSenderId)) {
            TARQ_LOG_AS(QlmCommunicatorDbusInterface::COMM_INTERFACE, DLT_LOG_ERROR, "gdbus_actionFromCore", kErr,
                        "Wi-Fi credentials refused to a client that is not the registered core of its kind: ",
                        client->mSenderId);
            g_dbus_method_invocation_return_dbus_error(_invocation, kAccessDenied,
                                                        "Only the registered core client may read credentials");
            return TRUE;
        }
        // The request still goes through actionFromCore(), but what it fills in is thrown away and
        // the caller gets an error, so that it does not take an empty string for an address.
        if (request == COREREQ_GET_HU_BT_MAC) {
            std::string result;
            std::list<WIFI_CREDENTIALS_s> credentials;
            self->actionFromCore(client, clientType, request, text(_coreInfo), _boolInfo != FALSE, text(_strInfo),
                                 result, credentials);
            returnDropped(_invocation, "The head unit's Bluetooth address is not served");
            return TRUE;
        }
        if (request == COREREQ_GET_DEVID) {
            // The answer needs the known-device list, which the policy manager holds while it
            // handles an event: the bus thread must not wait for it.
            auto* query = new DevIdQuery{self,     _object,   _invocation,      std::move(client),
                                         clientType, request, text(_coreInfo), _boolInfo != FALSE,
                                         text(_strInfo)};
            // Taken before the task starts, as the worker drops this reference and could otherwise
            // do so first.
            g_object_ref(_object);
            // Counted on the bus thread and before the task is queued. If the worker counted
            // itself, waitForWorkers() could see zero while a query was queued but not yet
            // running, and the stub could go before the worker used it.
            self->workerStarts();
            {
                // GLib's hand-over of the task to its worker is invisible to the thread
                // sanitizer; this lock, taken again by the worker, publishes the query.
                std::lock_guard<std::mutex> handOver(queryHandOver());
            }
            // No source object, cancellable or callback: the reply is sent from the worker itself,
            // so nothing has to come back to this thread when the task ends.
            GTask* task = g_task_new(nullptr, nullptr, nullptr, nullptr);
            // No destroy function is given because the worker deletes the query itself. With one,
            // the query would be deleted twice.
            g_task_set_task_data(task, query, nullptr);
            // The lambda has no captures, as it must convert to the plain function pointer GTask
            // expects; what it needs comes through the task data. It runs on a thread of GLib's
            // pool, so actionFromCore() may run here while the bus thread is serving another call.
            g_task_run_in_thread(task, [](GTask*, gpointer, gpointer _data, GCancellable*) {
                {
                    // Pairs with the hand-over lock of the bus thread: the query was filled there.
                    std::lock_guard<std::mutex> handOver(queryHandOver());
                }
                auto* call = static_cast<DevIdQuery*>(_data);
                // Copied out of the query because workerEnds() is called after the query has been
                // deleted.
                QlmCommunicatorDbusInterface* owner = call->self;
                std::string result;
                std::list<WIFI_CREDENTIALS_s> credentials;
                owner->actionFromCore(call->client, call->clientType, call->request, call->coreInfo, call->boolInfo,
                                      call->strInfo, result, credentials);
                completeActionFromCore(call->object, call->invocation, result, credentials);
                g_object_unref(call->object);
                delete call;
                // Last: the stub may go as soon as this returns.
                owner->workerEnds();
            });
            // Drops only this thread's reference. g_task_run_in_thread() holds its own until the
            // worker has finished, so the task may still be running here.
            g_object_unref(task);
            return TRUE;
        }
        std::string result;
        std::list<WIFI_CREDENTIALS_s> credentials;
        // The remaining requests run on the bus thread, which serves no other call until this one
        // returns. A request that may have to wait belongs on the worker path above.
        self->actionFromCore(client, clientType, request, text(_coreInfo), _boolInfo != FALSE, text(_strInfo), result,
                             credentials);
        completeActionFromCore(_object, _invocation, result, credentials);
        return TRUE;
    }

    static gboolean informMediumOpMode(ComZorvQlm_communicator* _object, GDBusMethodInvocation* _invocation,
                                       guint _medium, guint _item, guint _mode, guint _wifiType, gpointer _userData)
    {
        auto* self = static_cast<QlmCommunicatorDbusInterface*>(_userData);
        logSender(_invocation, "gdbus_informMediumOpMode");
        // As in informFromApp, the call is handed on first and the range test only decides the
        // answer. The numbers arrive unsigned, so an upper limit is enough: the valid ones run
        // from 0 to one below M_MAX and MF_MAX.
        self->informMediumOpMode(callerOf(_invocation), static_cast<VOSK_MEDIUM_e>(_medium),
                                 static_cast<VOSK_MEDIUM_FUNC_ITEM_e>(_item), static_cast<VOSK_FUNC_MODE_e>(_mode),
                                 static_cast<WIFI_MODE_TYPE_e>(_wifiType));
        if (_medium >= M_MAX || _item >= MF_MAX) {
            returnDropped(_invocation, "Unknown medium or item");
        } else {
            com_zorv_qlm_communicator_complete_inform_medium_op_mode(_object, _invocation);
        }
        return TRUE;
    }

    static gboolean sendControlMode(ComZorvQlm_communicator* _object, GDBusMethodInvocation* _invocation,
                                    guint _mode, guint _technology, guint _item, gpointer _userData)
    {
        auto* self = static_cast<QlmCommunicatorDbusInterface*>(_userData);
        logSender(_invocation, "gdbus_sendControlMode");
        // The mode and the technology go on as plain numbers, only the item is cast. The answer
        // follows the return value: false becomes an error, so the caller learns that nothing was
        // done with its request.
        if (self->sendControlMode(callerOf(_invocation), _mode, _technology, static_cast<VOSK_FUNC_ITEM_e>(_item))) {
            com_zorv_qlm_communicator_complete_send_control_mode(_object, _invocation);
        } else {
            returnDropped(_invocation, "The control mode is not carried out");
        }
        return TRUE;
    }

    static gboolean sendDeviceStatus(ComZorvQlm_communicator*, GDBusMethodInvocation* _invocation,
                                     guint _technology, guint _mediumStatus, guint _sessionStatus, guint _result,
                                     GVariant* _usbInfo, gpointer _userData)
    {
        auto* self = static_cast<QlmCommunicatorDbusInterface*>(_userData);
        logSender(_invocation, "gdbus_sendDeviceStatus");
        VOSK_USB_INFO_s usbInfo;
        gchar* serial = nullptr;
        gchar* devpath = nullptr;
        gchar* devName = nullptr;
        // Plain "s" gives copies that this function has to free, unlike the borrowed "&s" in
        // onNameOwnerChanged(). The targets are written through pointers, so each number must be a
        // 32-bit field and their order must follow the format: seven numbers, three strings, then
        // the device type.
        g_variant_get(_usbInfo, "(uuuuuuusssu)", &usbInfo.vid, &usbInfo.pid, &usbInfo.pnum, &usbInfo.usbHub,
                      &usbInfo.speed, &usbInfo.usbClass, &usbInfo.version, &serial, &devpath, &devName,
                      &usbInfo.devType);
        // The result is kept instead of returning at once, so that the three copies are freed on
        // both paths. The lengths are checked on the raw strings, before they are moved into
        // usbInfo.
        const bool fit = argumentsFit(_invocation, "gdbus_sendDeviceStatus",
                                      {{"serial", serial, bustext::kSerialMaxLength},
                                       {"devpath", devpath, bustext::kDevpathMaxLength},
                                       {"devName", devName, bustext::kInfoMaxLength}});
        usbInfo.serial = text(serial);
        usbInfo.devpath = text(devpath);
        usbInfo.devName = text(devName);
        g_free(serial);
        g_free(devpath);
        g_free(devName);
        if (!fit) {
            return TRUE;
        }
        self->sendDeviceStatus(callerOf(_invocation), static_cast<TECHNOLOGY_e>(_technology),
                               static_cast<MEDIUM_STATE_e>(_mediumStatus), static_cast<CONNECTION_e>(_sessionStatus),
                               usbInfo, static_cast<VOSK_RESULT_e>(_result));
        // The policy manager has no handling for a standalone device status.
        returnDropped(_invocation, "A standalone device status is not handled");
        return TRUE;
    }
};

namespace {

// Pairs a signal of the generated skeleton with its handler. The GCallback type hides the
// handler's signature, so the compiler does not notice a parameter that is missing or in the wrong
// place; it must match the method's arguments in the interface, with the object and invocation
// before them and the user data last.
struct HandlerEntry {
    const char* signal;
    GCallback handler;
};

// The names are those the generated skeleton emits, "handle-" and the method's name in lower case
// with dashes. They are looked up at run time: a misspelled one gives only a GLib warning, and the
// method is then answered as unknown.
const HandlerEntry handler_table[] = {
    {"handle-register-me", G_CALLBACK(DbusMethodHandlers::registerMe)},
    {"handle-action-from-app", G_CALLBACK(DbusMethodHandlers::actionFromApp)},
    {"handle-inform-from-app", G_CALLBACK(DbusMethodHandlers::informFromApp)},
    {"handle-inform-from-core", G_CALLBACK(DbusMethodHandlers::informFromCore)},
    {"handle-action-from-core", G_CALLBACK(DbusMethodHandlers::actionFromCore)},
    {"handle-inform-medium-op-mode", G_CALLBACK(DbusMethodHandlers::informMediumOpMode)},
    {"handle-send-control-mode", G_CALLBACK(DbusMethodHandlers::sendControlMode)},
    {"handle-send-device-status", G_CALLBACK(DbusMethodHandlers::sendDeviceStatus)},
};

} // namespace

// Builds the prefix of a log line: tag("leaveBus") gives "[COMM_IF] leaveBus() ", with the closing
// space that parts it from the text.
std::string QlmCommunicatorDbusInterface::tag(const char* _function)
{
    return std::string("[COMM_IF] ") + _function + "() ";
}

// Touches no connection: until prepareDbus() has run, emit_l() finds none and returns false. The
// log context is registered first, because the line after it already uses it.
QlmCommunicatorDbusInterface::QlmCommunicatorDbusInterface()
    : mInterfaceName(kInterfaceName), mObjectPath(kObjectPath)
{
    vosk::VoskLogWrapper::instance(true)->registerContext(COMM_INTERFACE, "COMM_INTERFACE",
                                                          "vosk_communicator_interface");
    TARQ_LOG(COMM_INTERFACE, DLT_LOG_DEBUG, "constructor");
}

// Logs before it unregisters the context. The skeleton's handlers and the name watch hold this
// object as a bare pointer, so leaveBus() and waitForWorkers() belong before this point.
QlmCommunicatorDbusInterface::~QlmCommunicatorDbusInterface()
{
    TARQ_LOG(COMM_INTERFACE, DLT_LOG_INFO, "destructor");
    vosk::VoskLogWrapper::instance(true)->unregisterContext(COMM_INTERFACE);
}

// Binds this object to a connection: the old skeleton and watch are dropped, then the watch and a
// new skeleton are set up, and the export comes last. GDBus delivers both the signals and the
// calls in the main context that is the thread's default here, so this has to run on the thread
// whose loop is to serve them. The name is only logged.
void QlmCommunicatorDbusInterface::prepareDbus(GDBusConnection* _connection, const char* _name)
{
    TARQ_LOG(COMM_INTERFACE, DLT_LOG_INFO, "name:", text(_name));
    // A restarted bus thread prepares again: the previous skeleton leaves the bus first.
    if (skeleton_ != nullptr) {
        g_dbus_interface_skeleton_unexport(skeleton_);
        g_object_unref(skeleton_);
        skeleton_ = nullptr;
    }
    // Exchanged in one step because emit_l() reads it from other threads. The old value is needed
    // for the next lines: a subscription number is valid only on the connection that gave it.
    GDBusConnection* previous = mConn.exchange(_connection);
    if (previous != nullptr && mNameWatch != 0) {
        g_dbus_connection_signal_unsubscribe(previous, mNameWatch);
    }
    // No name is given as a filter, so a message comes for each name on the bus that gains,
    // changes or loses its owner; onNameOwnerChanged() picks out the ones that matter.
    mNameWatch = g_dbus_connection_signal_subscribe(_connection, "org.freedesktop.DBus", "org.freedesktop.DBus",
                                                    "NameOwnerChanged", "/org/freedesktop/DBus", nullptr,
                                                    G_DBUS_SIGNAL_FLAGS_NONE, onNameOwnerChanged, this, nullptr);

    skeleton_ = G_DBUS_INTERFACE_SKELETON(com_zorv_qlm_communicator_skeleton_new());
    // The handlers are connected before the export. Once exported, the object can receive calls,
    // and one without a handler would be answered as an unknown method. The object passed as data
    // is also what leaveBus() later recognizes its own skeleton by.
    for (const HandlerEntry& entry : handler_table) {
        g_signal_connect_data(skeleton_, entry.signal, entry.handler, this, nullptr, static_cast<GConnectFlags>(0));
    }
    GError* error = nullptr;
    if (!g_dbus_interface_skeleton_export(skeleton_, _connection, mObjectPath, &error)) {
        TARQ_LOG(COMM_INTERFACE, DLT_LOG_ERROR, kErr, "export failed: ",
                 text(error != nullptr ? error->message : nullptr));
        g_clear_error(&error);
    }
}

void QlmCommunicatorDbusInterface::onNameOwnerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                                      const gchar*, GVariant* _parameters, gpointer _userData)
{
    // Borrowed from the parameters and valid only during this callback; clientVanished() must copy
    // the name if it keeps it. With (":1.42", ":1.42", "") the client :1.42 is reported as gone,
    // while the loss of a well-known name such as "org.example.App" is ignored, as its connection
    // may live on.
    const gchar* name = nullptr;
    const gchar* oldOwner = nullptr;
    const gchar* newOwner = nullptr;
    g_variant_get(_parameters, "(&s&s&s)", &name, &oldOwner, &newOwner);
    // A unique name that loses its owner is a connection that has left the bus for good.
    if (name[0] == ':' && newOwner[0] == '\0') {
        static_cast<QlmCommunicatorDbusInterface*>(_userData)->clientVanished(name);
    }
}

// Keyed by the address of the ClientId, not by the sender, so two registrations that one client
// sends in a row stay two entries with a reply each.
void QlmCommunicatorDbusInterface::holdRegistration(const std::shared_ptr<ClientId>& _clientId,
                                                    GDBusMethodInvocation* _invocation)
{
    std::lock_guard<std::mutex> lock(mRegistrationMutex);
    mPendingRegistrations[_clientId.get()] = _invocation;
}

// Looks the entry up and removes it under the lock, and replies after the lock is released, so
// that the bus is not called with the mutex held. As the entry is gone after the first decision, a
// second one for the same client object returns without a reply: an invocation may be answered
// only once.
void QlmCommunicatorDbusInterface::completeRegistration(const std::shared_ptr<ClientId>& _clientId, bool _accepted)
{
    GDBusMethodInvocation* invocation = nullptr;
    {
        std::lock_guard<std::mutex> lock(mRegistrationMutex);
        const auto it = mPendingRegistrations.find(_clientId.get());
        if (it == mPendingRegistrations.end()) {
            return;
        }
        invocation = it->second;
        mPendingRegistrations.erase(it);
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", _accepted ? TRUE : FALSE));
}

// Undoes prepareDbus() for this object. It may be called again, or without a preparation, since
// each step first looks whether there is something to undo.
void QlmCommunicatorDbusInterface::leaveBus()
{
    // Cleared first, so that a signal sent from now on ends in emit_l() with false instead of
    // going out on a connection that is being left.
    GDBusConnection* connection = mConn.exchange(nullptr);
    if (connection != nullptr && mNameWatch != 0) {
        g_dbus_connection_signal_unsubscribe(connection, mNameWatch);
    }
    // Zero means that nothing is subscribed. Without it a later prepareDbus() could take the old
    // number for a live subscription.
    mNameWatch = 0;
    // The skeleton is the latest preparation's; it serves this object only if its handlers
    // were connected to it.
    if (skeleton_ != nullptr && g_signal_handlers_disconnect_by_data(skeleton_, this) > 0) {
        g_dbus_interface_skeleton_unexport(skeleton_);
        g_object_unref(skeleton_);
        skeleton_ = nullptr;
    }
}

// Called on the bus thread before a query is queued; each call needs exactly one workerEnds(), or
// waitForWorkers() never returns.
void QlmCommunicatorDbusInterface::workerStarts()
{
    std::lock_guard<std::mutex> lock(mWorkerMutex);
    ++mWorkersRunning;
}

void QlmCommunicatorDbusInterface::workerEnds()
{
    std::lock_guard<std::mutex> lock(mWorkerMutex);
    --mWorkersRunning;
    // Under the lock: the waiter cannot return, and this object go, before the call is done.
    mWorkerEnded.notify_all();
}

// Returns at once when no query is running. It covers only queries counted so far: one that starts
// after it has returned is not waited for, so the calls have to be stopped first, as leaveBus()
// does. It must not be called from a worker, which would wait for itself.
void QlmCommunicatorDbusInterface::waitForWorkers()
{
    std::unique_lock<std::mutex> lock(mWorkerMutex);
    mWorkerEnded.wait(lock, [this] { return mWorkersRunning == 0; });
}

// One sender per client type: a later core of the same type replaces the earlier one, which
// isCoreClient() then no longer accepts.
void QlmCommunicatorDbusInterface::setCoreClient(CLIENT_TYPE_e _type, const std::string& _senderId)
{
    std::lock_guard<std::mutex> lock(mCoreClientMutex);
    mCoreClients[_type] = _senderId;
}

// Goes through the whole map because it is keyed by type, and one sender may be stored under
// several. erase() returns the entry after the removed one, so the loop moves on without using an
// iterator that is no longer valid.
void QlmCommunicatorDbusInterface::clearCoreClient(const std::string& _senderId)
{
    std::lock_guard<std::mutex> lock(mCoreClientMutex);
    for (auto it = mCoreClients.begin(); it != mCoreClients.end();) {
        it = it->second == _senderId ? mCoreClients.erase(it) : std::next(it);
    }
}

// True only if this very sender is stored for this very type. An empty sender never matches, not
// even an entry that is empty itself, so a call without a sender name cannot pass as a core.
bool QlmCommunicatorDbusInterface::isCoreClient(CLIENT_TYPE_e _type, const std::string& _senderId)
{
    std::lock_guard<std::mutex> lock(mCoreClientMutex);
    const auto it = mCoreClients.find(_type);
    return it != mCoreClients.end() && !_senderId.empty() && it->second == _senderId;
}

bool QlmCommunicatorDbusInterface::isValidClientId_l(std::string _clientId)
{
    TARQ_LOG(COMM_INTERFACE, DLT_LOG_DEBUG, "");
    // Refuses the empty id and the text "0"; a bus name such as ":1.42" passes. No other check of
    // the form is made.
    if (!_clientId.empty() && _clientId != "0") {
        return true;
    }
    TARQ_LOG(COMM_INTERFACE, DLT_LOG_ERROR, kErr, "Client id is not valid !!! (_clientId:", _clientId,
             ")");
    return false;
}

// The one place where signals leave for the bus. The caller gives either a ready body, shared by
// all recipients, or a function that makes one for each, never neither. Each recipient gets a
// message of its own, addressed to its bus name. A recipient that fails makes the result false but
// does not stop the rest; an empty list gives true.
template <typename Recipients>
bool QlmCommunicatorDbusInterface::emit_l(const char* _emitter, const char* _signal, const Recipients& _recipients,
                                          GVariant* _body, const std::function<GVariant*()>& _bodyFor,
                                          RecipientTest _test)
{
    // Read once, so all recipients of this round are served over the same connection even if
    // prepareDbus() or leaveBus() changes it meanwhile.
    GDBusConnection* connection = mConn.load();
    if (connection == nullptr) {
        TARQ_LOG_AS(COMM_INTERFACE, DLT_LOG_ERROR, _emitter, kErr, "mConn is nullptr! Return!");
        if (_body != nullptr) {
            // The body arrives floating, with no owner yet. Taking the reference and dropping it
            // at once frees it, which would otherwise not happen on this early return.
            g_variant_unref(g_variant_ref_sink(_body));
        }
        return false;
    }
    if (_body != nullptr) {
        // Makes the reference this function's own. Sending a floating body would hand it over to
        // the first message, and it could be gone before the second recipient; an owned one only
        // gets a further reference for each message.
        g_variant_ref_sink(_body);
    }
    bool allSent = true;
    for (const std::shared_ptr<ClientId>& client : _recipients) {
        // The two tests differ in the id "0": kValid refuses it, the other lets it through and
        // skips only an empty one.
        if (_test == RecipientTest::kValid) {
            if (!isValidClientId_l(client->mSenderId)) {
                allSent = false;
                continue;
            }
        } else if (client->mSenderId.empty()) {
            TARQ_LOG_AS(COMM_INTERFACE, DLT_LOG_ERROR, _emitter, kErr, "cId->mSenderId.empty() is true! continue!");
            allSent = false;
            continue;
        }
        // Made only after the recipient has passed its test. A fresh body is floating and is taken
        // over by the send, so one made for a skipped recipient would never be freed.
        GVariant* body = _body != nullptr ? _body : _bodyFor();
        GError* error = nullptr;
        // TRUE means that the connection accepted the message, not that the client received it: a
        // signal has no reply. It fails, for instance, when the connection is closed.
        if (!g_dbus_connection_emit_signal(connection, client->mSenderId.c_str(), mObjectPath, mInterfaceName, _signal,
                                           body, &error)) {
            TARQ_LOG_AS(COMM_INTERFACE, DLT_LOG_ERROR, _emitter, kErr,
                        "Failed to send signal! (Receiver:", client->mSenderId, ")");
            g_clear_error(&error);
            allSent = false;
        }
    }
    if (_body != nullptr) {
        g_variant_unref(_body);
    }
    return allSent;
}

// For bodies made anew for each recipient. The function is called before this returns, so the
// callers' lambdas may capture their arguments by reference. The recipient set is dereferenced
// without a test and must not be null.
bool QlmCommunicatorDbusInterface::emitPerRecipient_l(const char* _emitter, const char* _signal,
                                                      const ClientIdSetPtr& _recipients,
                                                      const std::function<GVariant*()>& _bodyFor)
{
    TARQ_LOG_AS(COMM_INTERFACE, DLT_LOG_DEBUG, _emitter, "");
    return emit_l(_emitter, _signal, *_recipients, nullptr, _bodyFor, RecipientTest::kValid);
}

// For a body built once and shared. It takes over the floating body in every case, also when
// nothing can be sent, so the caller must not release or reuse it.
bool QlmCommunicatorDbusInterface::emitOnce_l(const char* _emitter, const char* _signal,
                                              const ClientIdSetPtr& _recipients, GVariant* _body, RecipientTest _test)
{
    return emit_l(_emitter, _signal, *_recipients, _body, nullptr, _test);
}

// The body is the request, the result, the device id and the technology, in this order. __func__
// is taken here, outside the lambda, where it would give the lambda's own name; emit_l() uses it
// for its log lines.
bool QlmCommunicatorDbusInterface::appRequestDone(APP_REQUEST_e _request, VOSK_RESULT_e _result,
                                                  const std::string& _deviceId, TECHNOLOGY_e _technology,
                                                  const ClientIdSetPtr& _recipients)
{
    return emitPerRecipient_l(__func__, "appRequestDone", _recipients, [&] {
        return g_variant_new("(uusu)", _request, _result, utf8(_deviceId).c_str(), _technology);
    });
}

bool QlmCommunicatorDbusInterface::noticeToApp(VOSK_NOTICE_e _notice, const std::string& _info1, unsigned _info2,
                                               const ClientIdSetPtr& _recipients)
{
    TARQ_LOG(COMM_INTERFACE, DLT_LOG_DEBUG, "");
    return emitOnce_l(__func__, "noticeToApp", _recipients, noticeBody(_notice, _info1, _info2));
}

bool QlmCommunicatorDbusInterface::noticeToApp(VOSK_NOTICE_e _notice, const std::string& _info1, unsigned _info2,
                                               const ClientIdList& _recipients)
{
    TARQ_LOG(COMM_INTERFACE, DLT_LOG_DEBUG, "");
    // Every client of a round gets the same body: made once, not once a client.
    return emit_l(__func__, "noticeToApp", _recipients, noticeBody(_notice, _info1, _info2), nullptr,
                  RecipientTest::kValid);
}

// Unlike noticeToApp(), both pieces of information are strings, so noticeBody() does not fit here.
bool QlmCommunicatorDbusInterface::noticeToCore(VOSK_NOTICE_e _notice, const std::string& _info1,
                                                const std::string& _info2, const ClientIdSetPtr& _recipients)
{
    return emitPerRecipient_l(__func__, "noticeToCore", _recipients, [&] {
        return g_variant_new("(uss)", _notice, utf8(_info1).c_str(), utf8(_info2).c_str());
    });
}

bool QlmCommunicatorDbusInterface::actionToCore(VOSK_REQUEST_e _action, TECHNOLOGY_e _technology,
                                                const std::string& _deviceId, unsigned _vendorId, unsigned _productId,
                                                unsigned _portNum, const std::string& _serial,
                                                const std::string& _devpath, const std::string& _macAddress,
                                                CONNECT_CONDITION_e _cond, VOSK_DISCONN_REASON_e _reason,
                                                const ClientIdSetPtr& _recipients)
{
    // The eleven arguments have to follow the format letter by letter: action, technology, device
    // id, three numbers, three strings, then condition and reason. Neither the compiler nor GLib
    // would notice two numbers that changed places; the core would read them wrongly.
    return emitPerRecipient_l(__func__, "actionToCore", _recipients, [&] {
        return g_variant_new("(uusuuusssuu)", _action, _technology, utf8(_deviceId).c_str(), _vendorId, _productId,
                             _portNum, utf8(_serial).c_str(), utf8(_devpath).c_str(), utf8(_macAddress).c_str(), _cond,
                             _reason);
    });
}

bool QlmCommunicatorDbusInterface::actionToCoreWireless(VOSK_REQUEST_e _action, TECHNOLOGY_e _technology,
                                                        const std::string& _deviceId, const std::string& _sppNodePath,
                                                        const std::string& _information, CONNECT_CONDITION_e _cond,
                                                        VOSK_DISCONN_REASON_e _reason,
                                                        const ClientIdSetPtr& _recipients)
{
    return emitPerRecipient_l(__func__, "actionToCoreWireless", _recipients, [&] {
        return g_variant_new("(uusssuu)", _action, _technology, utf8(_deviceId).c_str(), utf8(_sppNodePath).c_str(),
                             utf8(_information).c_str(), _cond, _reason);
    });
}

// The signal on the bus is called checkCapability, not by this method's name; the log lines carry
// the method's name. The list is put into the body once, so all recipients get the same
// credentials.
bool QlmCommunicatorDbusInterface::checkWirelessCapability(const std::string& _deviceId, TECHNOLOGY_e _technology,
                                                           const std::string& _sppNodePath, const std::string& _macBT,
                                                           const std::list<WIFI_CREDENTIALS_s>& _wifiCredentialsList,
                                                           const ClientIdSetPtr& _recipients)
{
    TARQ_LOG(COMM_INTERFACE, DLT_LOG_INFO, "wifiCredentialsList.size():",
             static_cast<unsigned long>(_wifiCredentialsList.size()));
    // "@" takes the finished array as it is, and its floating reference passes to the tuple. The
    // type after it must be the one credentialsArray() builds, or GLib reports a mismatch at run
    // time.
    GVariant* body = g_variant_new("(suss@a(ssyuuss))", utf8(_deviceId).c_str(), _technology, utf8(_sppNodePath).c_str(),
                                   utf8(_macBT).c_str(), credentialsArray(_wifiCredentialsList));
    return emitOnce_l(__func__, "checkCapability", _recipients, body);
}

bool QlmCommunicatorDbusInterface::coreRequestDone(CORE_REQUEST_e _request, VOSK_RESULT_e _result,
                                                   const std::string& _coreInfo, const ClientIdSetPtr& _recipients)
{
    return emitPerRecipient_l(__func__, "coreRequestDone", _recipients, [&] {
        return g_variant_new("(uus)", _request, _result, utf8(_coreInfo).c_str());
    });
}

bool QlmCommunicatorDbusInterface::noticeToCoreLinkLoss(const std::string& _ip, const ClientIdSetPtr& _recipients)
{
    return emitPerRecipient_l(__func__, "noticeToCoreLinkLoss", _recipients,
                              [&] { return g_variant_new("(s)", utf8(_ip).c_str()); });
}

// Common part of the two signals below that carry just a pair of numbers. What the numbers mean
// depends on the signal name: medium and item for one, item and result for the other. The log
// lines show this function's name for both.
bool QlmCommunicatorDbusInterface::checkFuncOpMode(const char* _signalName, unsigned _first, unsigned _second,
                                                   const ClientIdSetPtr& _recipients)
{
    return emitPerRecipient_l(__func__, _signalName, _recipients,
                              [&] { return g_variant_new("(uu)", _first, _second); });
}

bool QlmCommunicatorDbusInterface::checkFuncOpModeToMedium(VOSK_MEDIUM_e _medium, VOSK_MEDIUM_FUNC_ITEM_e _item,
                                                           const ClientIdSetPtr& _recipients)
{
    return checkFuncOpMode("checkFuncOpModeToMedium", _medium, _item, _recipients);
}

bool QlmCommunicatorDbusInterface::checkFuncOpModeDone(VOSK_FUNC_ITEM_e _item, VOSK_RESULT_e _result,
                                                       const ClientIdSetPtr& _recipients)
{
    return checkFuncOpMode("checkFuncOpModeDone", _item, _result, _recipients);
}

bool QlmCommunicatorDbusInterface::noticeMediaToClient(const std::vector<MEDIA_DEVICE_s>& _devices,
                                                       const ClientIdSetPtr& _recipients)
{
    TARQ_LOG(COMM_INTERFACE, DLT_LOG_INFO, "");
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(uuussusssss)"));
    for (const MEDIA_DEVICE_s& device : _devices) {
        const MEDIUM_DATA_s& data = device.mediumData;
        // Technology and state stand in one flat tuple with the nine fields of the medium, eleven
        // in all, whereas noticeMediaOneToClient() nests the medium's fields in a tuple of their
        // own. A receiver cannot read the two signals with the same format.
        g_variant_builder_add(&builder, "(uuussusssss)", static_cast<guint32>(device.technology), device.mediumState,
                              data.portNum, utf8(data.uuid).c_str(), utf8(data.devpath).c_str(), data.portLocation,
                              utf8(data.vendorId).c_str(), utf8(data.productId).c_str(), utf8(data.usbClass).c_str(),
                              utf8(data.reserved1).c_str(), utf8(data.reserved2).c_str());
    }
    GVariant* body = g_variant_new("(@a(uuussusssss))", g_variant_builder_end(&builder));
    // The only signal here that asks for the kNonEmpty test, so a recipient with the id "0" is not
    // skipped.
    return emitOnce_l(__func__, "noticeMediaToClient", _recipients, body, RecipientTest::kNonEmpty);
}

bool QlmCommunicatorDbusInterface::noticeMediaOneToClient(TECHNOLOGY_e _technology, MEDIUM_STATE_e _status,
                                                          const MEDIUM_DATA_s& _data, const ClientIdSetPtr& _recipients)
{
    TARQ_LOG(COMM_INTERFACE, DLT_LOG_INFO, "");
    // The medium's nine fields form a nested tuple, so the body has three members: technology,
    // state and the medium. The tuple from mediumDataTuple() passes to the body here.
    GVariant* body = g_variant_new("(uu@(ussusssss))", static_cast<guint32>(_technology),
                                   static_cast<guint32>(_status), mediumDataTuple(_data));
    return emitOnce_l(__func__, "noticeMediaOneToClient", _recipients, body);
}

bool QlmCommunicatorDbusInterface::noticeMediaSessionState(TECHNOLOGY_e _technology, unsigned _portNum,
                                                           CONNECTION_e _state, const ClientIdSetPtr& _recipients)
{
    return emitPerRecipient_l(__func__, "noticeMediaSessionState", _recipients,
                              [&] { return g_variant_new("(uuu)", _technology, _portNum, _state); });
}

// The signal is named noticeTechActiveInfo on the bus, without the last word of this method's
// name. An empty list is still sent, as an empty array.
bool QlmCommunicatorDbusInterface::noticeTechActiveInfoSelective(const std::vector<TECH_ACTIVE_INFO_s>& _list,
                                                                 const ClientIdSetPtr& _recipients)
{
    TARQ_LOG(COMM_INTERFACE, DLT_LOG_INFO, "");
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(ub)"));
    for (const TECH_ACTIVE_INFO_s& info : _list) {
        // "b" reads a gboolean, which is an int; the flag is written out as TRUE or FALSE to give
        // exactly that.
        g_variant_builder_add(&builder, "(ub)", static_cast<guint32>(info.mTechnology), info.mActive ? TRUE : FALSE);
    }
    GVariant* body = g_variant_new("(@a(ub))", g_variant_builder_end(&builder));
    return emitOnce_l(__func__, "noticeTechActiveInfo", _recipients, body);
}

bool QlmCommunicatorDbusInterface::actionToBT(unsigned _action, const std::string& _macAddress, unsigned _infoType,
                                              unsigned _serviceType, const std::string& _uuid,
                                              const std::string& _actionInfo, const ClientIdSetPtr& _recipients)
{
    TARQ_LOG(COMM_INTERFACE, DLT_LOG_INFO, "");
    // Action, information type and service type travel as plain numbers and are not checked here.
    // The address stands between the first two, so the order differs from a simple grouping of
    // numbers and strings.
    GVariant* body = g_variant_new("(usuuss)", _action, utf8(_macAddress).c_str(), _infoType, _serviceType,
                                   utf8(_uuid).c_str(), utf8(_actionInfo).c_str());
    return emitOnce_l(__func__, "actionToBT", _recipients, body);
}

bool QlmCommunicatorDbusInterface::noticeToBT(unsigned _noticeType, const std::string& _macAddress,
                                              TECHNOLOGY_e _technology, unsigned _connectionStatus,
                                              const std::string& _additionalInfo, const ClientIdSetPtr& _recipients)
{
    TARQ_LOG(COMM_INTERFACE, DLT_LOG_INFO, "");
    GVariant* body = g_variant_new("(usuus)", _noticeType, utf8(_macAddress).c_str(), static_cast<guint32>(_technology),
                                   _connectionStatus, utf8(_additionalInfo).c_str());
    return emitOnce_l(__func__, "noticeToBT", _recipients, body);
}
