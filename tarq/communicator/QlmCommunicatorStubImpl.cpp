// The stub's life: its context, its making and going, its event posting and its preparation.
#include "tarq/communicator/CommunicatorLog.h"
#include "tarq/communicator/QlmCommunicatorStubImpl.h"

#include <utility>
#include <vector>

#include "tarq/frame/QlmAdapterFromTarq.h"
#include "tarq/frame/ControlModes.h"
#include "tarq/frame/QlmAdapterToTarq.h"
#include "tarq/frame/QlmFrameBegin.h"

#include "tarq/handlers/diag/QlmDiagChecker.h"
#include "tarq/handlers/permission/QlmPermission.h"
#include "tarq/reconnect/medium/QlmCMC_BT.h"
#include "tarq/reconnect/medium/QlmCMC_WLAN.h"
#include "tarq/runtime/event/Events.h"
#include "tarq/util/QlmReconnectInfo.h"

// Sets up and tears down the object between the daemon's clients and its event threads. The
// constructor only opens the log context; prepareStub then fills a table of lambdas and makes the
// frame objects, so that a frame call passes through the inbound adapter and the table into a
// method of this stub. The setters fill slots that the stub's synchronous answers read later, and
// an empty slot is a state those readers test for. Destruction stops the entry of calls first,
// then drops the objects that make them, and closes the log context last.
DltContext QlmCommunicatorStubImpl::STUB;

// For _method "prepareStub" the result is "[STUB][prepareStub] ", with the trailing space, so a
// text can follow directly.
std::string QlmCommunicatorStubImpl::tag(const char* _method)
{
    return std::string("[STUB][") + _method + "] ";
}

QlmCommunicatorStubImpl::QlmCommunicatorStubImpl()
{
    // The context has to be registered before the first line is logged through it. STUB is static,
    // so a second instance would share this context, and the first destructor to run would
    // unregister it for both.
    vosk::VoskLogWrapper::instance(true)->registerContext(STUB, "STUB", "vosk_communicator_stub");
    TARQ_LOG(STUB, DLT_LOG_DEBUG, "constructor");
}

QlmCommunicatorStubImpl::~QlmCommunicatorStubImpl()
{
    TARQ_LOG(STUB, DLT_LOG_INFO, "destructor");
    // No new call reaches this stub; a device-id query still running on a worker thread
    // calls into it.
    leaveBus();
    // Waiting comes after leaving the bus: in the other order a new call could start another query
    // once the wait was over.
    waitForWorkers();
    // The frames call into the inbound adapter and this stub: they stop before anything goes.
    mpFrameBegin.reset();
    // mpFrameBegin was built with a raw pointer to this adapter, so the adapter may go only after
    // it.
    mpAdapterToTarq.reset();
    mpAdapterFromTarq.reset();
    // Last, because a call that still arrives during the steps above logs through STUB.
    vosk::VoskLogWrapper::instance(true)->unregisterContext(STUB);
}

// Takes ownership of _event at once through the unique_ptr. Callers pass a fresh object and must
// not use or delete it afterwards, whatever the result. The result is the queue's own answer,
// which sendControlMode and actionFromApp hand on to their callers.
bool QlmCommunicatorStubImpl::post_l(TARQ_THREAD_t _thread, QlmEvent* _event)
{
    return mUtilEvent.pushAndNotify(_thread, std::unique_ptr<QlmEvent>(_event), false);
}

// A null client counts as a frame client, and the null test has to come first because the second
// operand dereferences the pointer. An id made by registerMeSimple gives true; one whose sender is
// a bus name such as ":1.42" gives false.
bool QlmCommunicatorStubImpl::isFrameClient(const std::shared_ptr<ClientId>& _clientId)
{
    return _clientId == nullptr || _clientId->mSenderId == kFrameSenderId;
}

// ---------------------------------------------------------------------------------------------
// Preparation and callbacks

void QlmCommunicatorStubImpl::prepareStub()
{
    TARQ_LOG(STUB, DLT_LOG_DEBUG, "");
    prepareToUseAdapterAndFrame_l();
}

void QlmCommunicatorStubImpl::prepareToUseAdapterAndFrame_l()
{
    TARQ_LOG(STUB, DLT_LOG_DEBUG, "");
    // The table is filled before the frames exist, since a call arriving as soon as they run would
    // otherwise meet an empty slot.
    prepareCallbackForAdapter_l();
    prepareFrame_l();
}

void QlmCommunicatorStubImpl::prepareCallbackForAdapter_l()
{
    TARQ_LOG(STUB, DLT_LOG_DEBUG, "");
    // Filled in place, not built and copied in: prepareFrame_l gives the inbound adapter the
    // address of this member. The lambdas below capture a plain this, so the table is valid only
    // as long as the stub lives.
    AdapterCallbackType& cb = mAdapterCallback;
    cb.cbRegisterMe = [this](CLIENT_TYPE_e _type, std::string _name) { registerMeSimple(_type, std::move(_name)); };
    cb.cbActionFromApp = [this](std::shared_ptr<ClientId> _client, APP_REQUEST_e _action, std::string _deviceId,
                                TECHNOLOGY_e _technology, std::string _replace) {
        // True means that the request was queued, not that it was carried out.
        return actionFromApp(std::move(_client), _action, std::move(_deviceId), _technology, std::move(_replace));
    };
    cb.cbNotiFromUSB = [this](DEV_DETECT_e _type, USB_INFO_s _usbInfo, TECHNOLOGY_e _technology) {
        informFromVorsk(_type, _usbInfo, _technology);
    };
    cb.cbInformResultFromUSB = [this](USB_SERVICE_REQUEST_e _request, std::string _deviceId, VOSK_RESULT_e _result,
                                      USB_INFO_s _usbInfo) {
        informResultFromVorsk(_request, _deviceId, _result, _usbInfo);
    };
    cb.cbInformResultFromMedia = [this](MEDIA_REQUEST_e _request, std::string _deviceId, VOSK_RESULT_e _result) {
        informResultFromMedia(_request, _deviceId, _result);
    };
    cb.cbActionFromCore = [this](CLIENT_TYPE_e _type, CORE_REQUEST_e _request, std::string _coreInfo, bool _flag) {
        simpleActionFromCore(_type, _request, std::move(_coreInfo), _flag);
    };
    cb.cbInformFromCore = [this](CORE_INFO_e _info, VOSK_REQUEST_e _request, VOSK_RESULT_e _result,
                                 std::string _deviceId, TECHNOLOGY_e _technology, std::string _info1,
                                 std::string _info2, bool _flag) {
        simpleInformFromCore(_info, _request, _result, std::move(_deviceId), _technology, std::move(_info1),
                             std::move(_info2), _flag);
    };
    cb.cbInformFromApp = [this](std::shared_ptr<ClientId> _client, APP_INFO_e _info, std::string _param1,
                                std::string _param2) {
        informFromApp(std::move(_client), _info, std::move(_param1), std::move(_param2));
    };
    cb.cbInformFromBT = [this](BT_INFO_e _info, std::list<DEVICE_BT>& _devices, VOSK_REQUEST_e _request,
                               VOSK_RESULT_e _result, std::string _mac, TECHNOLOGY_e _technology) {
        informFromBT(_info, _devices, _request, _result, std::move(_mac), _technology);
    };
    cb.cbActionFromBT = [this](BT_REQUEST_e _action, std::string _mac, TECHNOLOGY_e _technology) {
        actionFromBT(_action, std::move(_mac), _technology);
    };
    cb.cbSppInformFromBT = [this](std::string _mac, std::string _path, UUID_TYPE_e _uuid, CONNECTION_e _status) {
        sppInformFromBT(std::move(_mac), std::move(_path), _uuid, _status);
    };
    cb.cbNoticeFromWifi = [this](DEVICE_WIFI& _wifi, DEV_DETECT_e _type) { noticeFromWifi(_wifi, _type); };
    cb.cbNoticeCredentialFromWifi = [this](std::list<WIFI_CREDENTIALS_s> _credentials) {
        noticeCredentialFromWIFI(_credentials);
    };
    cb.cbCountryCodeChangeFromWifi = [this](bool _mode) { noticeCountryCodeChangeFromWifi(_mode); };
    // The bool from sendControlMode is dropped here, so a mode refused on this path shows only in
    // the log.
    cb.cbSendControlMode = [this](std::shared_ptr<ClientId> _client, unsigned _mode, unsigned _technology,
                                  VOSK_FUNC_ITEM_e _item) {
        sendControlMode(std::move(_client), _mode, _technology, _item);
    };
    cb.cbInformMediumOpMode = [this](std::shared_ptr<ClientId> _client, VOSK_MEDIUM_e _medium,
                                     VOSK_MEDIUM_FUNC_ITEM_e _item, VOSK_FUNC_MODE_e _mode,
                                     WIFI_MODE_TYPE_e _wifiType) {
        informMediumOpMode(std::move(_client), _medium, _item, _mode, _wifiType);
    };
    cb.cbReconnectSuspend = [this](const ReconnectSuspension& _suspension) { doReconnectSuspend(_suspension); };
    cb.cbCheckBTMax = [this](TECHNOLOGY_e _technology) { return checkBTMax(_technology); };
    cb.cbSetDataConfirmation = [this](std::string _deviceId, TECHNOLOGY_e _technology, bool _state) {
        return setDataConfirmation(std::move(_deviceId), _technology, _state);
    };
    cb.cbSendBusSleepState = [this](bool _sleep) { sendBusSleepState(_sleep); };
    cb.cbPermissionInfo = [this](const QlmPermInfoMasterSub& _info) { permissionInfo(_info); };
    cb.cbSendSystemBootOn = [this] { sendSystemBootOn(); };
}

void QlmCommunicatorStubImpl::prepareFrame_l()
{
    TARQ_LOG(STUB, DLT_LOG_DEBUG, "");
    // The outbound adapter makes the process's hub; the frames then run on it.
    if (mpAdapterFromTarq == nullptr) {
        mpAdapterFromTarq = std::make_unique<QlmAdapterFromTarq>();
    }
    if (mpAdapterToTarq == nullptr) {
        mpAdapterToTarq = std::make_unique<QlmAdapterToTarq>(&mAdapterCallback);
    }
    if (mpFrameBegin == nullptr) {
        mpFrameBegin = std::make_unique<qlm::QlmFrameBegin>(mpAdapterToTarq.get());
    }
}

void QlmCommunicatorStubImpl::setGetDevIDCallback(std::function<bool(TECHNOLOGY_e, std::string, std::string&)> _callback)
{
    TARQ_LOG(STUB, DLT_LOG_DEBUG, "[SET_CB]");
    // Held for the exchange only. A device-id query that has already copied the former callback
    // runs that copy to its end.
    std::lock_guard<std::mutex> slot(mCallbackSlotMutex);
    mGetDevIDCallback = std::move(_callback);
}

// Until a callback is set, checkBTMax logs an error and answers false.
void QlmCommunicatorStubImpl::setCheckBTMaxCallback(std::function<bool(TECHNOLOGY_e)> _callback)
{
    TARQ_LOG(STUB, DLT_LOG_DEBUG, "[SET_CB]");
    mCheckBTMaxCallback = std::move(_callback);
}

void QlmCommunicatorStubImpl::setDataConfirmationCallback(std::function<bool(std::string, TECHNOLOGY_e, bool)> _callback)
{
    TARQ_LOG(STUB, DLT_LOG_DEBUG, "[SET_CB]");
    mSetDataConfirmationCallback = std::move(_callback);
}

// Without this callback a bus wake-up still sends its control mode, but the reset before it is
// left out and an error is logged.
void QlmCommunicatorStubImpl::setInitTempNotAvailableOfAACallback(std::function<void()> _callback)
{
    TARQ_LOG(STUB, DLT_LOG_DEBUG, "[SET_CB]");
    mInitTempNotAvailableOfAACallback = std::move(_callback);
}

void QlmCommunicatorStubImpl::setPermissionInfoCallback(std::function<void(bool)> _callback)
{
    TARQ_LOG(STUB, DLT_LOG_DEBUG, "[SET_CB]");
    // permissionInfo and sendSystemBootOn hold this mutex while the callback runs, so this waits
    // for such a call to end. The callback itself must therefore never call this setter: the mutex
    // is not recursive and the thread would block on itself.
    std::lock_guard<std::mutex> lock(mPermissionInfoCallbackMutex);
    mPermissionInfoCallback = std::move(_callback);
}
