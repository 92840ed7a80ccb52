#pragma once
// The USB handler: the USB device service's attach and detach notices.

#include <cstdint>
#include <string>

#include "common/DeviceEnums.h"
#include "common/DeviceUsbInfo.h"
#include "common/PeerServiceTypes.h"
#include "common/Technology.h"
#include "common/VoskResult.h"
#include "tarq/handlers/base/QlmHandler.h"

// Whether the temporarily-not-available mark of a phone's wired technologies is set or cleared.
enum DEVICE_STATE_SWITCH : uint8_t {
    DEVICE_STATE_OFF = 0,
    DEVICE_STATE_ON = 1,
};

// The USB handler: the USB device service's attach and detach notices, its answers to mode
// changes and port resets, and the end of a port reset when the phone is seen again.
//
// It keeps no state of its own: the pending USB requests, the requests held back on a
// resetting port and the port-reset entries live in the shared handler lists. Everything runs
// on "PolicyMgr", called by the procedure with QlmUtil::mMutexForKnownDeviceList held for the
// whole event; the _l operations take no lock of their own.
class QlmHandlerVorsk : public QlmHandler {
public:
    QlmHandlerVorsk();
    ~QlmHandlerVorsk() override;

    // ---- Detector notice and attach ----
    // Entry of an attach or detach; normalises serial and usbId in the caller's record.
    bool onDetectorNotice(DEV_DETECT_e const& _detectType, TECHNOLOGY_e& _technology, USB_INFO_s& _usbInfo);
    bool handlePhone_l(DEV_DETECT_e const& _detectType, TECHNOLOGY_e& _technology, USB_INFO_s& _usbInfo);
    bool addPhone_l(TECHNOLOGY_e _technology, USB_INFO_s const& _usbInfo, bool _isConnectFail);
    bool handleAddInNormalSession_l(TECHNOLOGY_e& _technology, USB_INFO_s const& _usbInfo, bool& _isPhonePP,
                                    bool _isConnectFail);
    bool addInNormalSessionInKnownAlready_l(std::string const& _deviceId, TECHNOLOGY_e& _technology,
                                            USB_INFO_s const& _usbInfo, bool& _isPhonePP, bool _isConnectFail);
    bool addToDiscovered_l(TECHNOLOGY_e const& _technology, USB_INFO_s const& _usbInfo);
    bool updateOnDetectedDevice_l(std::string _deviceId, TECHNOLOGY_e _technology, OP_MODE_e _mode,
                                  DEVICE_LIST_TYPE listType, bool skipFind);
    void updateTempNotAvailable_l(std::string _deviceId, TECHNOLOGY_e _technology, DEVICE_STATE_SWITCH _onoff);
    void reconnect_l(std::string _deviceId, TECHNOLOGY_e _technology);
    bool checkCPWLAndConnectIAP2_l(TECHNOLOGY_e technology, std::string _serial);
    bool handleAddInReconnectSession_l(TECHNOLOGY_e const& _technology, USB_INFO_s const& _usbInfo,
                                       bool& _isPhonePP, bool _isConnectFail);
    bool updateInNonNormalSession_l(TECHNOLOGY_e _technology, USB_INFO_s const& _usbInfo);
    bool handleAddInCallSession_l(TECHNOLOGY_e _technology, USB_INFO_s const& _usbInfo);

    // ---- Detach ----
    bool removePhone_l(TECHNOLOGY_e const& _technology, USB_INFO_s const& _usbInfo);
    bool removeInDiscovered_l(std::string _deviceId, TECHNOLOGY_e _technology);
    bool removeInKnown_l(std::string _deviceId, TECHNOLOGY_e _technology, USB_INFO_s const& _usbInfo,
                         bool& projectionConnected);
    bool handleRemoveInConnected_l(std::string _deviceId, TECHNOLOGY_e _technology, USB_INFO_s const& _usbInfo);
    bool updateOnRemovedConnectedDevice_l(std::string _deviceId, TECHNOLOGY_e _technology);
    bool handleRemoveInConnecting_l(std::string _deviceId, TECHNOLOGY_e _technology, USB_INFO_s const& _usbInfo);
    bool updateOnRemovedConnectingDevice_l(std::string _deviceId, TECHNOLOGY_e _technology);
    bool handleRemoveInDisconnected_l(std::string _deviceId, TECHNOLOGY_e _technology, USB_INFO_s const& _usbInfo);

    // ---- Mode-change and port-reset results ----
    void onInformResult(USB_SERVICE_REQUEST_e _request, std::string _deviceId, VOSK_RESULT_e& _result,
                        USB_INFO_s& _usbInfo);
    void handleSuccessInVorskReq_l(USB_SERVICE_REQUEST_e _request, std::string _deviceId,
                                   USB_INFO_s const& _usbInfo);
    bool handleFailedInVorskReq_l(USB_SERVICE_REQUEST_e _request, std::string _deviceId, USB_INFO_s const& _usbInfo);
    // True when a refused mode change is the one that brings a replace's phone back, after the
    // port reset that ended its replaced wired session.
    bool isModeChangeOfPhoneBackFromReplace_l(const std::string& _deviceId, TECHNOLOGY_e _technology);
    bool handleAAUserSwitchModeChange_l(std::string _deviceId, USB_INFO_s const& _usbInfo, VOSK_RESULT_e _result);
    // Ends the reset state of the info's port and sends (or, with _drop, discards) the first
    // request held back for that port.
    void handleUnfinishedUsbRequest_l(USB_INFO_s const& _usbInfo, std::string _deviceId, bool _drop);

    // ---- End of a port reset (the phone came back or went away) ----
    bool onPortResetDone(PORT_RESET_TYPE _resetReq, std::string _deviceId, TECHNOLOGY_e _technologyFromUsb,
                         TECHNOLOGY_e _technologyFromReq, USB_INFO_s const& _usbInfo, std::string _info,
                         DEV_DETECT_e _detectType);
    void checkRemoveOnPortReset_l(TECHNOLOGY_e _technology, USB_INFO_s const& _usbInfo);
    bool handleReplaceOnPortResetDone_l(std::string _deviceId);

    // Fills usbId: decimal vid, decimal pid and the serial run together.
    static void retrieveUsbId_l(USB_INFO_s& _usbInfo);
    // The wired technology a mode-change request (0 to 5) asks for; false for any other request.
    static bool technologyOfModeChange(USB_SERVICE_REQUEST_e _request, TECHNOLOGY_e& _technology);

    static DltContext TARQ_HDLR_VORSK;

private:
    // The common end of both detach updates of a session: the iAP2 companion of CarPlay goes
    // to disconnecting, the phone moves behind the connected ones, its wired technologies
    // become not available and the known list is stored.
    bool finishUpdateOnRemovedSession_l(const std::string& _deviceId, TECHNOLOGY_e _technology);
};
