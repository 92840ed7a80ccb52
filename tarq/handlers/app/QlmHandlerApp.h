#pragma once
// The handler of application requests.

#include <memory>
#include <string>
#include <vector>

#include "tarq/handlers/base/HandlerOptions.h"
#include "tarq/handlers/base/QlmHandler.h"

class QlmCommunicatorStubImpl;

// The handler of application requests: connect (Bluetooth and projection paths,
// the wired-to-wireless fallback, slot limits), the replacement of a session
// when the slots are full, disconnect, delete, abort and reject, and the small
// notices and settings of the applications (registration, error hints, last
// used navigation, data confirmation, the Android Auto reset on bus wake-up).
//
// It keeps no state of its own: everything lives in the shared handler lists,
// the device lists and the order and switch singletons. Everything runs on
// "PolicyMgr" with QlmUtil::mMutexForKnownDeviceList held for the whole event,
// except the data confirmation and the bus wake-up reset, which run on the
// stub's calling thread under the same mutex, taken by the stub; they never
// take it themselves.
class QlmHandlerApp : public QlmHandler {
public:
    QlmHandlerApp();
    ~QlmHandlerApp() override;

    // ---- Connect ----
    bool onConnectTechnology(std::string _deviceId, TECHNOLOGY_e _technology, const ConnectOrigin& _origin,
                             std::string _deviceIdToReplace);
    bool isBTTechnology(TECHNOLOGY_e _technology);
    bool isTechnologySupported_l(std::string _deviceId, TECHNOLOGY_e& _technology);
    bool isTechSupportedDeviceInDiscovered_l(std::string _deviceId, TECHNOLOGY_e _technology);
    bool checkWiredCapability_l(std::string _deviceId, TECHNOLOGY_e _technology);
    bool checkAvailableOnReconnectRequest_l(std::string _deviceId, TECHNOLOGY_e _technology);
    void checkSelectedDeviceWireless_l(
        std::string _deviceId, TECHNOLOGY_e _technology, TECHNOLOGY_e& _selectedTechnology, bool _isDisconnect);
    bool connectBTTechnology_l(std::string _deviceId, TECHNOLOGY_e _technology, std::string _deviceIdToReplace,
                               const ConnectOrigin& _origin);
    bool connectPhoneProjectionTechnology_l(std::string _deviceId, TECHNOLOGY_e _technology,
                                            std::string _deviceIdToReplace, const ConnectOrigin& _origin);
    bool connectTechInKnown_l(std::string _deviceId, TECHNOLOGY_e _technology, std::string _deviceIdToReplace,
        bool _cpwlConnectedOncpwd, bool& _needToUseReconnector, bool& _isReplace);
    bool connectTechInDiscovered_l(std::string _deviceId, TECHNOLOGY_e _technology, std::string _deviceIdToReplace,
        bool& _needToUseReconnector, bool& _isReplace);
    bool connectAAOnUserSwitch_l(std::string _deviceId, TECHNOLOGY_e _technology);
    bool connectNoneAAOnUserSwitch_l(std::string _deviceId, TECHNOLOGY_e _technology);

    // ---- Replacement when the slots are full ----
    bool setReplaceIdWhenMissingOnConnectBT_l(std::string _deviceId, TECHNOLOGY_e _technology,
        std::string& _deviceIdToReplace, TECHNOLOGY_e& _technologyToReplace);
    bool checkHfpAvailableOnKnownWithoutReplace_l(std::string _deviceId);
    bool replaceTechnology_l(std::string _deviceId, TECHNOLOGY_e _technology, std::string _deviceIdToReplace,
        TECHNOLOGY_e _technologyToReplace);
    bool replaceOnBTMax_l(std::string _deviceId, std::string _deviceIdToReplace, TECHNOLOGY_e _technology);
    bool replaceOnCoreMax_l(std::string _deviceId, std::string _deviceIdToReplace, TECHNOLOGY_e _technology,
        TECHNOLOGY_e _technologyToReplace, bool _isHFPCapabilityFull);

    // ---- Disconnect, delete, abort and reject ----
    bool onDisconnectTechnology(APPREQ_TYPE _appReqType, std::string _deviceId, TECHNOLOGY_e _technology);
    bool onRemoveDevice(std::string _deviceId);
    // The argument is the phone's Bluetooth address.
    bool onAbortBTService(std::string _deviceId);
    bool onRejectTechnologySelection(std::string _deviceId, bool& _connecting);
    bool disconnectOnBT_l(
        std::string _deviceId, TECHNOLOGY_e _technology, APPREQ_TYPE _appReqType, VOSK_REQUEST_e _btRequest);
    bool updateDisconnectingTech_l(std::string _deviceId, TECHNOLOGY_e _technology, bool _isDisconnectIap2wdOnly);
    // Set (true) or clear one mark of the phone's technology in the known list, on HFP and
    // A2DP for TECH_BT; neither stored nor noticed. False when the phone is not known.
    bool updateDeactivated_l(std::string _deviceId, TECHNOLOGY_e _technology, bool _onoff);
    bool updateLastConnected_l(std::string _deviceId, TECHNOLOGY_e _technology, bool _onoff);

    // ---- Registration, notices and settings ----
    void setCallbackOnDataConfirmation(std::shared_ptr<QlmCommunicatorStubImpl> _stub);
    void setCallbackInitTempNotAvailableOfAA(std::shared_ptr<QlmCommunicatorStubImpl> _stub);
    void onAppRegister();
    void onReceiveErrorMessage(std::string const& _message, std::string const& _key);
    void onUpdateLastUsedNavi(std::string const& _info);
    bool parseAppInfo_l(const std::string& _info, std::vector<std::string>& _items);
    // Stub's calling thread, under the known-device-list mutex that the stub holds.
    bool onSetDataConfirmation(std::string _deviceId, TECHNOLOGY_e _technology, bool _state);
    // Stub's calling thread, under the known-device-list mutex that the stub holds.
    void onInitTempNotAvailableOfAA();

    static DltContext TARQ_HDLR_APP;

private:
    bool updateKnownMark_l(const char* _operation, const std::string& _deviceId, TECHNOLOGY_e _technology,
                           SESSION_STATE_e _mark, bool _onoff);
};
