#pragma once
// Turns the events of the policy thread into work.

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "common/ClientType.h"
#include "common/ControlMode.h"
#include "common/DeviceEnums.h"
#include "common/DeviceWifi.h"
#include "common/Technology.h"
#include "common/VoskRequest.h"
#include "common/VoskResult.h"
#include "tarq/handlers/list/HandlerListTypes.h"
#include "tarq/procedure/QlmRequest.h"
#include "tarq/procedure/QlmRequestTypes.h"
#include "tarq/runtime/event/EvtDoneType.h"
#include "tarq/runtime/event/QlmUtilEvent.h"
#include "tarq/runtime/log/DltTypes.h"
#include "tarq/util/QlmUtil.h"
#include "tarq/util/VoskMedium.h"
#include "tarq/util/device/QlmUtilDevice.h"

class QlmCommunicatorStubImpl;
class QlmEvent;
class QlmEventHandler;
class QlmHandler;
class QlmHandlerApp;
class QlmHandlerBluetooth;
class QlmHandlerCoreEngine;
class QlmHandlerList;
class QlmHandlerMedia;
class QlmHandlerReconnect;
class QlmHandlerVorsk;
class QlmHandlerWLan;
struct DEVICE_BT;
struct DEVICE_WIFI;
struct USB_INFO_s;
struct WIFI_CREDENTIALS_s;

// The order of an admitted request in the request list.
enum REQ_ORDER_e : uint32_t {
    REQ_ORDER_LOW = 0,        // no place now: retry
    REQ_ORDER_MID = 1,        // append at the back
    REQ_ORDER_HIGH = 2,       // insert at the front
    REQ_ORDER_DUPLICATED = 3, // the same request is pending: answer it at once
    REQ_ORDER_INVALID = 4     // no request
};

// Turns the events of the policy thread into work: owns the handlers and the ordered list of
// pending requests of application clients, the reconnect manager and the controller, admits
// and orders new requests, hands each report to the handler that owns the matter and delivers
// every request's result to whoever asked.
//
// One instance, created and used on the policy thread only; every operation runs inside the
// known-device-list lock that the policy manager holds for each event. The one exception is the
// reconnect-timeout clean-up, which the reconnect thread calls holding the same lock.
class QlmProcedure {
public:
    static QlmProcedure* getInstance(QlmEventHandler* _handler);
    static void destroy();
    virtual ~QlmProcedure();

    QlmProcedure(const QlmProcedure&) = delete;
    QlmProcedure& operator=(const QlmProcedure&) = delete;

    void registerCallback(std::shared_ptr<QlmCommunicatorStubImpl> _stub);
    void setOpMode(const OP_MODE_e& _mode);
    OP_MODE_e getOpMode();

    // Application clients.
    EVT_DONE_TYPE_e handleAppReq(const APP_REQUEST_e& _request, const std::string& _deviceId,
                                 const TECHNOLOGY_e& _technology, const std::string& _deviceIdToReplace);
    void handleAppInfo(APP_INFO_e _appInfo, const std::string& _info1, const std::string& _info2);
    void handleRegisterAppNotice();
    void handleRegisterMediaAppNotice();
    void handleCheckClientReadyState(CLIENT_TYPE_e _type);
    void handleCoreClientLeft(CLIENT_TYPE_e _type);
    void enableMediaDeviceNotify();
    // Answers an application request that the policy thread gives up retrying.
    void answerAppRequestGivenUp(APP_REQUEST_e _request, const std::string& _deviceId, TECHNOLOGY_e _technology);

    // Projection cores.
    void handleCoreInfo(CORE_INFO_e _coreInfo, VOSK_REQUEST_e _request, VOSK_RESULT_e _result,
                        std::string _deviceId, TECHNOLOGY_e _technology, std::string _info1, std::string _info2,
                        bool _booInfo);
    void handleCoreAction(CLIENT_TYPE_e _clientType, CORE_REQUEST_e _request, std::string _deviceId, bool _flag);

    // Bluetooth.
    void handleBTInfo(const BT_INFO_e& _info, const std::list<DEVICE_BT>& _btDevList, const VOSK_REQUEST_e& _request,
                      const VOSK_RESULT_e& _result, std::string _macAddress, TECHNOLOGY_e _technology);
    void handleBTRequest(BT_REQUEST_e _action, std::string _macAddress, TECHNOLOGY_e _technology);
    void handleBTSppInfo(std::string _macAddress, std::string _sppNodePath, UUID_TYPE_e _uuid, CONNECTION_e _status);

    // Wi-Fi, media, USB, medium and timers.
    void handleWIFIInfo(QlmEvent* _pEvent);
    void handleMediumOpMode(VOSK_MEDIUM_e _medium, VOSK_MEDIUM_FUNC_ITEM_e _item, VOSK_FUNC_MODE_e _mode,
                            WIFI_MODE_TYPE_e _wifiMode);
    void handleVorskInformResult(USB_SERVICE_REQUEST_e _request, std::string _deviceId, VOSK_RESULT_e& _result,
                                 USB_INFO_s& _usbInfo);
    EVT_DONE_TYPE_e handleDetectorNotice(const DEV_DETECT_e& _detect, TECHNOLOGY_e& _technology,
                                         USB_INFO_s& _usbInfo);
    void handleMediaInformResult(MEDIA_REQUEST_e _request, const std::string& _deviceId, const VOSK_RESULT_e& _result);
    void clearUsbAddedButNotProcessed();
    bool handleTimeout(int _msg, HandlerTimerKey _key);

    // Reconnect manager and controller.
    EVT_DONE_TYPE_e handleActionToReconnector(QlmEvent* _pEvent);
    void handleReconnectDone(QlmEvent* _pEvent);
    EVT_DONE_TYPE_e handleReconnectSuspend(QlmEvent* _pEvent);
    EVT_DONE_TYPE_e handleReconnectorReq(const RECONNECTOR_REQUEST_e& _request, const std::string& _deviceId,
                                         const TECHNOLOGY_e& _technology,
                                         const bool& _needToCheckSkipPontiloOn1stRound, uint32_t _sequence = 0);
    void handleRequestDoneToReconnector(QlmEvent* _pEvent);
    bool handleReorderMode(QlmEvent* _pEvent);
    void processPostControl(VOSK_FUNC_ITEM_e _item);
    EVT_DONE_TYPE_e processActionFromController(VOSK_ACTION_e _action, std::string _deviceId,
                                                TECHNOLOGY_e _technology);

    // Read-only view of the pending requests, front first.
    const std::list<QlmRequest*>& getRequestList() const { return mReqList; }

    static DltContext TARQ_PROCEDURE;

private:
    // Tests place pending requests directly.
    friend class QlmProcedureTestPeer;

    explicit QlmProcedure(QlmEventHandler* _handler);
    void setReqDoneCb_l();
    // The handlers, their stub callbacks, and the withdrawal of every installed callback; one
    // place knows which handler classes the procedure owns.
    void createHandlers_l(QlmEventHandler* _handler);
    void destroyHandlers_l();
    void registerHandlerCallbacks_l(const std::shared_ptr<QlmCommunicatorStubImpl>& _stub);
    void withdrawCallbacks_l();

    // Request list.
    void logReqList_l();
    void eraseRequest_l(std::list<QlmRequest*>::iterator _it);

    // Admission and ordering.
    bool checkNeedToPostponeRequestOnReconnectMode_l(QlmRequest* _requestObj);
    // A connect of a wired technology for a phone that the daemon has not looked for on the USB
    // port yet since it started: it waits for that first scan and the reconnection that follows.
    bool checkNeedToWaitForFirstUsbScan_l(QlmRequest* _requestObj);
    bool checkRequestExclusiveHandlingCondition_l(QlmRequest* _requestObj);
    REQ_ORDER_e checkNeedToAdjustRequestOrder_l(QlmRequest* _requestObj);
    bool checkRequestNeedToMeetMaxSlot_l();
    bool checkNeedToCheckSkipPontiloOn1stRoundInRequest_l(std::string _deviceId, TECHNOLOGY_e _technology,
                                                          TARQ_REQUEST_TYPE_e _reqType, unsigned int _request);
    void checkNeedToResumeReconnect_l(APP_REQUEST_e _request);

    // Lookups.
    bool checkReqType_l(const std::string& _deviceId, TECHNOLOGY_e _technology, TARQ_REQUEST_TYPE_e& _type);
    bool checkDeviceInRequest_l(std::string _deviceId, TARQ_REQUEST_TYPE_e _reqType, unsigned int& _request);
    std::list<QlmRequest*>::iterator findRequestOfWork_l(TARQ_REQUEST_TYPE_e _type, const QlmReqInfo& _work);
    std::vector<TECHNOLOGY_e> workTechnologies_l(TECHNOLOGY_e _requested) const;
    bool isRequestedTechnology_l(TECHNOLOGY_e _requested, TECHNOLOGY_e _reported) const;
    static bool resolvesUnknownCarLife(TECHNOLOGY_e _requested, TECHNOLOGY_e _reported);
    bool checkAndRemoveReqList_l(TARQ_REQUEST_TYPE_e _type, unsigned int& _request, std::string& _deviceId,
                                 TECHNOLOGY_e& _technology, const QlmReqInfo& _work);
    bool checkRequestOnReconnector_l(RECONNECTOR_REQUEST_e& _request, std::string& _deviceId,
                                     TECHNOLOGY_e& _technology);
    bool checkRequestOnController_l(CONTROLLER_REQUEST_e& _request, std::string& _deviceId, TECHNOLOGY_e& _technology,
                                    const QlmReqInfo& _work);
    bool convertRequest_l(VOSK_REQUEST_e _srcReq, APP_REQUEST_e& _destReq);

    // Completion and result delivery.
    bool setResultToRequest_l(const std::string& _macOrId, const VOSK_REQUEST_e& _request, TECHNOLOGY_e _technology,
                              VOSK_RESULT_e _result, const std::string& _errorHint);
    bool setResultToRequest_l(const std::string& _macOrId, const VOSK_REQUEST_e& _request, TECHNOLOGY_e _technology,
                              VOSK_RESULT_e _result);
    bool setResultToRequestFromApp_l(QlmRequest* _request, const std::string& _deviceId,
                                     const VOSK_REQUEST_e& _vRequest, TECHNOLOGY_e _technology, VOSK_RESULT_e _result,
                                     const std::string& _errorHint);
    bool setResultToRequestFromReconnector_l(QlmRequest* _request, const std::string& _deviceId,
                                             const VOSK_REQUEST_e& _vRequest, TECHNOLOGY_e _technology,
                                             VOSK_RESULT_e _result);
    CB_DONE_TYPE sendEventAppRequestDoneToAppCb_l(VOSK_RESULT_e _result, QlmReqInfo& _info);
    CB_DONE_TYPE sendEventAppRequestDoneToReconnectorCb_l(VOSK_RESULT_e _result, QlmReqInfo& _info);
    CB_DONE_TYPE sendEventAppRequestDoneToControllerCb_l(VOSK_RESULT_e _result, QlmReqInfo& _info);
    void setFoundRequestApp_l(QlmReqInfo& _info, APP_REQUEST_e _request, const std::string& _deviceId,
                              TECHNOLOGY_e _technology);
    void setFoundRequestReconnector_l(QlmReqInfo& _info, RECONNECTOR_REQUEST_e _request, const std::string& _deviceId,
                                      TECHNOLOGY_e _technology);
    void clearDataConfirmationOnFailedStart_l(APP_REQUEST_e _request, const std::string& _deviceId,
                                              TECHNOLOGY_e _technology, VOSK_RESULT_e _result);

    // Replace completion and ongoing states.
    bool checkAndClearLastConnectedOnReplaceDone_l(const APP_REQUEST_e& _request, const VOSK_RESULT_e& _result);
    void checkAndClearOngoingState_l(const std::string& _deviceId, TECHNOLOGY_e _technology);
    void clearSwitchInfo_l();

    // Steps of the entries.
    EVT_DONE_TYPE_e dispatchAppReq_l(APP_REQUEST_e _request, const std::string& _deviceId, TECHNOLOGY_e _technology,
                                     const std::string& _deviceIdToReplace);
    void endRequest_l(const std::string& _deviceId, TECHNOLOGY_e _technology, VOSK_RESULT_e _result,
                      const char* _failureLog);
    void handleCoreActionComplete_l(CORE_INFO_e _coreInfo, VOSK_REQUEST_e _request, VOSK_RESULT_e _result,
                                    const std::string& _deviceId, TECHNOLOGY_e _technology, const std::string& _info1,
                                    const std::string& _info2, bool _booInfo);
    void handleTimerOnCoreActionComplete_l(const VOSK_REQUEST_e& _request, const VOSK_RESULT_e& _result,
                                           std::string _deviceId, TECHNOLOGY_e _technology);
    void checkAndHandleFrxConnectFail_l(VOSK_REQUEST_e& _request, VOSK_RESULT_e& _result, std::string _deviceId,
                                        TECHNOLOGY_e _technology);
    void checkAndHandleFrxSetting_l(CORE_INFO_e _coreInfo, VOSK_REQUEST_e _request, VOSK_RESULT_e _result,
                                    std::string _deviceId, TECHNOLOGY_e _technology);
    EVT_DONE_TYPE_e doControllerAction_l(VOSK_ACTION_e _action, std::string _deviceId, TECHNOLOGY_e _technology,
                                         uint32_t _appReqType, bool& _recorded);
    void skipControllerAction_l();

    QlmHandlerApp* mAppHdlr = nullptr;
    QlmHandlerCoreEngine* mCoreEngineHdlr = nullptr;
    QlmHandlerBluetooth* mBTHdlr = nullptr;
    QlmHandlerWLan* mWLanHdlr = nullptr;
    QlmHandlerVorsk* mVorskHdlr = nullptr;
    QlmHandlerMedia* mMediaHdlr = nullptr;
    QlmHandlerReconnect* mReconnectHdlr = nullptr;
    std::unique_ptr<QlmHandlerList> mHdlrList;
    QlmHandler* mHdlr = nullptr;
    // The stub that calls mHdlr on permission information, until the procedure goes.
    std::weak_ptr<QlmCommunicatorStubImpl> mPermissionInfoStub;
    QlmUtil mUtil;
    QlmUtilEvent mUtilEvent;
    QlmUtilDevice mUtilDevice;
    std::list<QlmRequest*> mReqList;

    static QlmProcedure* instance;
};
