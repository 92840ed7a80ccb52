#pragma once
// The handler of the media client's answers.

#include <string>

#include "tarq/handlers/base/QlmHandler.h"

// The handler of the media client's answers: a phone attached as a USB media
// device is released before its USB mode changes for a projection technology;
// the answer continues that connect with the mode change or ends it with a
// failure.
//
// Runs on "PolicyMgr" with QlmUtil::mMutexForKnownDeviceList held for the whole
// event.
class QlmHandlerMedia : public QlmHandler {
public:
    QlmHandlerMedia();
    ~QlmHandlerMedia() override;

    // Called by the procedure after it stopped the media timer.
    void handleInformResponseFromMedia(MEDIA_REQUEST_e _request, std::string _deviceId, VOSK_RESULT_e _result);
    void handleSuccessInMediaReq_l(MEDIA_REQUEST_e _request, std::string _deviceId, VOSK_RESULT_e _result);

    static DltContext TARQ_HDLR_MEDIA;
};
