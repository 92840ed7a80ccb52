// The handlers that the procedure owns and the callbacks through which the stub and the other
// threads reach them.
#include "tarq/communicator/QlmCommunicatorStubImpl.h"
#include "tarq/handlers/base/QlmHandler.h"
#include "tarq/procedure/ProcedurePartners.h"
#include "tarq/procedure/QlmProcedure.h"
#include "tarq/reconnect/medium/QlmCMC_WLAN.h"

namespace {

template <typename Handler>
[[maybe_unused]] void deleteHandler(Handler*& _handler)
{
    delete _handler;
    _handler = nullptr;
}

} // namespace

void QlmProcedure::createHandlers_l(QlmEventHandler* _handler)
{
    (void)_handler;
#ifdef TARQ_PROCEDURE_HAS_APP
    mAppHdlr = new QlmHandlerApp();
#endif
#ifdef TARQ_PROCEDURE_HAS_CORE
    mCoreEngineHdlr = new QlmHandlerCoreEngine();
#endif
#ifdef TARQ_PROCEDURE_HAS_VORSK
    mVorskHdlr = new QlmHandlerVorsk();
#endif
#ifdef TARQ_PROCEDURE_HAS_MEDIA
    mMediaHdlr = new QlmHandlerMedia();
#endif
#ifdef TARQ_PROCEDURE_HAS_RECONNECT
    mReconnectHdlr = new QlmHandlerReconnect(_handler);
#endif
#ifdef TARQ_PROCEDURE_HAS_BLUETOOTH
    mBTHdlr = new QlmHandlerBluetooth(_handler);
    // A serial-port channel of a wireless projection waits for the WLAN medium to boot.
    QlmHandlerBluetooth::setFuncIsWLanBootedUp([] { return QlmCMC_WLAN::isBootedUp(); });
#endif
#ifdef TARQ_PROCEDURE_HAS_WLAN
    mWLanHdlr = new QlmHandlerWLan();
#endif
}

void QlmProcedure::destroyHandlers_l()
{
#ifdef TARQ_PROCEDURE_HAS_APP
    deleteHandler(mAppHdlr);
#endif
#ifdef TARQ_PROCEDURE_HAS_CORE
    deleteHandler(mCoreEngineHdlr);
#endif
#ifdef TARQ_PROCEDURE_HAS_VORSK
    deleteHandler(mVorskHdlr);
#endif
#ifdef TARQ_PROCEDURE_HAS_MEDIA
    deleteHandler(mMediaHdlr);
#endif
#ifdef TARQ_PROCEDURE_HAS_RECONNECT
    deleteHandler(mReconnectHdlr);
#endif
#ifdef TARQ_PROCEDURE_HAS_BLUETOOTH
    deleteHandler(mBTHdlr);
#endif
#ifdef TARQ_PROCEDURE_HAS_WLAN
    deleteHandler(mWLanHdlr);
#endif
}

void QlmProcedure::registerHandlerCallbacks_l(const std::shared_ptr<QlmCommunicatorStubImpl>& _stub)
{
    (void)_stub;
#ifdef TARQ_PROCEDURE_HAS_APP
    mAppHdlr->setCallbackOnUpdateDone();
    mAppHdlr->setCallbackOnDataConfirmation(_stub);
    mAppHdlr->setCallbackInitTempNotAvailableOfAA(_stub);
#else
    // The list-update callback is the handler base's own; any handler can install it.
    mHdlr->setCallbackOnUpdateDone();
#endif
#ifdef TARQ_PROCEDURE_HAS_CORE
    mCoreEngineHdlr->setCallbackOnGetDevID(_stub);
#endif
#ifdef TARQ_PROCEDURE_HAS_BLUETOOTH
    mBTHdlr->setCallbackOnCheckBTMax(_stub);
#endif
}

// The setters keep their slot on an empty function, so the slots get functions that find
// nothing instead.
void QlmProcedure::withdrawCallbacks_l()
{
    for (REQ_DONE_CB_TO_TYPE type : {REQ_DONE_CB_TO_APP, REQ_DONE_CB_TO_RECONNECTOR, REQ_DONE_CB_TO_CONTROLLER}) {
        mHdlr->setCallbackOnRequestDone(type, [](VOSK_RESULT_e, QlmReqInfo&) { return CB_DONE_NOT_FOUND; });
    }
    mHdlr->setFuncCheckRequestNeedToMeetMaxSlot([]() { return false; });
    mHdlr->setFuncCheckRequestType([](const std::string&, TECHNOLOGY_e, TARQ_REQUEST_TYPE_e&) { return false; });
    mHdlr->setFuncCheckDeviceInRequest([](std::string, TARQ_REQUEST_TYPE_e, unsigned int&) { return false; });
    mHdlr->setFuncSetResultOnRequest(
        [](const std::string&, const VOSK_REQUEST_e&, TECHNOLOGY_e, VOSK_RESULT_e) { return false; });
    mHdlr->setFuncCheckNeedToCheckSkipPontiloOn1stRoundInRequest(
        [](std::string, TECHNOLOGY_e, TARQ_REQUEST_TYPE_e, unsigned int) { return false; });
    mUtil.setRequestCleanOnReconnectTimeoutCallback(
        [](RECONNECTOR_REQUEST_e&, std::string&, TECHNOLOGY_e&) { return false; });
    // The stub outlives the procedure (the policy manager's loop may end while the daemon runs
    // on): permission information must not reach the handler that goes with it.
    if (const auto stub = mPermissionInfoStub.lock()) {
        stub->setPermissionInfoCallback(nullptr);
    }
}
