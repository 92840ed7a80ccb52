// The entries of Wi-Fi, the media operation modes, the USB device service, the media client
// and the handlers' timers.
#include "tarq/handlers/base/QlmHandler.h"
#include "tarq/procedure/ProcedureLog.h"
#include "tarq/procedure/ProcedurePartners.h"
#include "tarq/procedure/QlmProcedure.h"
#include "tarq/util/VoskMedium.h"
#include "tarq/runtime/event/EventWifi.h"

namespace {

using procedure_log::tag;
using vosk::kErr;

} // namespace

void QlmProcedure::handleWIFIInfo(QlmEvent* _pEvent)
{
    const int message = _pEvent->getMessage();
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "_msg:", message);
    switch (message) {
    case QLM_COMM_MSG_WIFI_CREDENTIALS: {
        std::list<WIFI_CREDENTIALS_s> credentials;
        _pEvent->getWifiCredentials(credentials);
        BY_WLAN_HANDLER(onWIFIInfo, credentials);
        break;
    }
    case QLM_COMM_MSG_NOTICE_FROM_WIFI: {
        DEVICE_WIFI wifi{};
        int detect = DETECT_MAX;
        _pEvent->getNoticeFromWifi(wifi, detect);
        BY_WLAN_HANDLER(onWifiNotice, wifi, static_cast<DEV_DETECT_e>(detect));
        break;
    }
    case QLM_COMM_MSG_COUNTRY_CODE_CHANGE: {
        bool on = false;
        _pEvent->getOnOff(on);
        BY_WLAN_HANDLER(onWifiNoticeCountryCodeChange, on);
        break;
    }
    default:
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "Unexpected message. message:", message);
        break;
    }
}

void QlmProcedure::handleMediumOpMode(VOSK_MEDIUM_e _medium, VOSK_MEDIUM_FUNC_ITEM_e _item, VOSK_FUNC_MODE_e _mode,
                                      WIFI_MODE_TYPE_e _wifiMode)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "_medium:", _medium, ", _item:", _item, ", _mode:", _mode,
             ", _wifiMode:", _wifiMode);
    switch (_medium) {
    case M_BT: BY_BT_HANDLER(onOpMode, _item, _mode); break;
    case M_WLAN: BY_WLAN_HANDLER(onOpMode, _item, _mode, _wifiMode); break;
    default:
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "Unexpected _medium : ", _medium);
        break;
    }
}

// The USB timer that waited for this answer is stopped only when the answer belongs to it.
void QlmProcedure::handleVorskInformResult(USB_SERVICE_REQUEST_e _request, std::string _deviceId,
                                           VOSK_RESULT_e& _result, USB_INFO_s& _usbInfo)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "_request:", _request, ", _deviceId:", _deviceId, ", _result:", _result);
    mHdlr->stopUSBTimer(_deviceId, _request);
    BY_VORSK_HANDLER(onInformResult, _request, _deviceId, _result, _usbInfo);
}

EVT_DONE_TYPE_e QlmProcedure::handleDetectorNotice(const DEV_DETECT_e& _detect, TECHNOLOGY_e& _technology,
                                                   USB_INFO_s& _usbInfo)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "_technology:", getTechnologyName(_technology));
    BY_VORSK_HANDLER(onDetectorNotice, _detect, _technology, _usbInfo);
    return EVT_DONE_OK;
}

void QlmProcedure::handleMediaInformResult(MEDIA_REQUEST_e _request, const std::string& _deviceId,
                                           const VOSK_RESULT_e& _result)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_INFO, "_request:", _request, ", _deviceId:", _deviceId, ", _result:", _result);
    mHdlr->stopMediaTimer(_deviceId, _request);
    BY_MEDIA_HANDLER(handleInformResponseFromMedia, _request, _deviceId, _result);
}

void QlmProcedure::clearUsbAddedButNotProcessed()
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "");
    mHdlr->clearUsbAddedButNotProcessed();
}

bool QlmProcedure::handleTimeout(int _msg, HandlerTimerKey _key)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "_msg:", _msg);
    return mHdlr->postHandleForTimeout(_msg, _key);
}
