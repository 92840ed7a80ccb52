// The handler of the media client's answers.
#include "tarq/handlers/media/QlmHandlerMedia.h"

#include "tarq/handlers/list/HandlerListLog.h"
#include "tarq/runtime/log/VoskLogWrapper.h"

DltContext QlmHandlerMedia::TARQ_HDLR_MEDIA = {};

namespace {

// "[HD_M][operation] ", the start of every QlmHandlerMedia line.
std::string tag(const char* operation)
{
    return std::string("[HD_M][") + operation + "] ";
}

using handler_list_log::number;
using vosk::kErr;

} // namespace

QlmHandlerMedia::QlmHandlerMedia()
{
    vosk::VoskLogWrapper::instance(true)->registerContext(TARQ_HDLR_MEDIA, "HD_M", "QlmHandlerMedia");
    TARQ_LOG(TARQ_HDLR_MEDIA, DLT_LOG_DEBUG, "constructor");
}

QlmHandlerMedia::~QlmHandlerMedia()
{
    TARQ_LOG(TARQ_HDLR_MEDIA, DLT_LOG_DEBUG, "destructor");
    vosk::VoskLogWrapper::instance(true)->unregisterContext(TARQ_HDLR_MEDIA);
}

void QlmHandlerMedia::handleInformResponseFromMedia(
    MEDIA_REQUEST_e _request, std::string _deviceId, VOSK_RESULT_e _result)
{
    TARQ_LOG(TARQ_HDLR_MEDIA, DLT_LOG_INFO, " _request:", number(_request), ", _deviceId:", _deviceId,
             " _result:", number(_result));
    if (_result == VOSKRES_SUCCESS) {
        handleSuccessInMediaReq_l(_request, _deviceId, VOSKRES_SUCCESS);
        return;
    }
    // A failed release ends the connect that waited for it; its release entry
    // goes with it, so a later answer for the same phone cannot continue this
    // stale connect.
    TECHNOLOGY_e technology = TECH_MAX;
    USB_INFO_s usbInfo{};
    std::string deviceId = _deviceId;
    mHdlrList.checkAppReqListMedia(deviceId, technology, usbInfo, false);
    sendEventRequestDone(VOSKRES_FAIL, _deviceId, technology);
}

void QlmHandlerMedia::handleSuccessInMediaReq_l(MEDIA_REQUEST_e _request, std::string _deviceId, VOSK_RESULT_e _result)
{
    TARQ_LOG(TARQ_HDLR_MEDIA, DLT_LOG_INFO, " _request:", number(_request), ", _deviceId:", _deviceId,
             ", _result:", number(_result));
    std::string deviceId = _deviceId;
    TECHNOLOGY_e technology = TECH_MAX;
    USB_INFO_s usbInfo{};
    if (mHdlrList.checkAppReqListMedia(deviceId, technology, usbInfo, false) != APPREQTYPE_MEDIA_RELEASE_FOR_PONTILO) {
        return;
    }
    if (!sendEventModeChangeToVorsk(technology, deviceId, usbInfo)) {
        TARQ_LOG(TARQ_HDLR_MEDIA, DLT_LOG_ERROR, kErr, "sendEventModeChangeToVorsk() failed!");
        sendEventRequestDone(VOSKRES_FAIL, deviceId, technology);
    }
}
