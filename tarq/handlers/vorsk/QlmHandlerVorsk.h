#pragma once

#include <string>

#include "common/DeviceUsbInfo.h"
#include "common/PeerServiceTypes.h"
#include "common/Technology.h"
#include "common/VoskResult.h"
#include "tarq/handlers/base/QlmHandler.h"

// The USB handler: the USB device service's answers to mode changes and port resets.
//
// It keeps no state of its own: the pending USB requests, the requests held back on a
// resetting port and the port-reset entries live in the shared handler lists. Everything runs
// on "PolicyMgr", called by the procedure with QlmUtil::mMutexForKnownDeviceList held for the
// whole event; the _l operations take no lock of their own.
class QlmHandlerVorsk : public QlmHandler {
public:
    QlmHandlerVorsk();
    ~QlmHandlerVorsk() override;

    // ---- Mode-change and port-reset results ----
    void onInformResult(USB_SERVICE_REQUEST_e _request, std::string _deviceId, VOSK_RESULT_e& _result,
                        USB_INFO_s& _usbInfo);
    void handleSuccessInVorskReq_l(USB_SERVICE_REQUEST_e _request, std::string _deviceId,
                                   USB_INFO_s const& _usbInfo);
    bool handleFailedInVorskReq_l(USB_SERVICE_REQUEST_e _request, std::string _deviceId, USB_INFO_s const& _usbInfo);
    bool handleAAUserSwitchModeChange_l(std::string _deviceId, USB_INFO_s const& _usbInfo, VOSK_RESULT_e _result);
    // Ends the reset state of the info's port and sends (or, with _drop, discards) the first
    // request held back for that port.
    void handleUnfinishedUsbRequest_l(USB_INFO_s const& _usbInfo, std::string _deviceId, bool _drop);

    // Fills usbId: decimal vid, decimal pid and the serial run together.
    static void retrieveUsbId_l(USB_INFO_s& _usbInfo);
    // The wired technology a mode-change request (0 to 5) asks for; false for any other request.
    static bool technologyOfModeChange(USB_SERVICE_REQUEST_e _request, TECHNOLOGY_e& _technology);

    static DltContext TARQ_HDLR_VORSK;
};
