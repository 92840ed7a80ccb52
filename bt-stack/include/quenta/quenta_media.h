#pragma once

// The media functions of a media service instance (service type QUENTA_SERVICE_MEDIA_AUDIO):
// stream and play controls are handed to the media module, whose results come as events.
// Another service type is refused with QJSTATUS_INVALID_PARAMETER.

#include <quenta/qjmediamgr.h>
#include <quenta/qjtypes.h>
#include <quenta/quenta_service.h>

QJ_EXTERN_C_BEGIN

// The content protection a stream asks for; the library offers no content protection.
typedef struct {
    uint32_t cpType;
    struct {
        uint8_t CpBit;
        uint8_t LBit;
    } scmsT;
} QUENTA_MediaCpState;

// Starts (QJMEDIA_STREAM_START), idles or suspends the A2DP stream.
QJ_API QJSTATUS_t QUENTA_MediaStreamControl(QUENTA_ServiceId id, int signal);
QJ_API QJSTATUS_t QUENTA_MediaControl(QUENTA_ServiceId id, QJMEDIA_MediaControl_t control);
// Tells the phone the head unit's volume (0..127) once it registered for volume changes.
QJ_API QJSTATUS_t QUENTA_MediaNotifyLocalVolume(QUENTA_ServiceId id, uint8_t volume);
// The head unit is a sink: the phone's volume is not set from here.
// Browsing the phone's media (QJMEDIA_ADV_ groups) and searching it; results come as events.
QJ_API QJSTATUS_t QUENTA_MediaControlAdv(QUENTA_ServiceId id, QUENTA_MediaControlAdv_t control);
QJ_API QJSTATUS_t QUENTA_MediaControlAdvSearch(QUENTA_ServiceId id, const char* searchString);
QJ_API QJSTATUS_t QUENTA_MediaSetRemoteVolume(QUENTA_ServiceId id, uint8_t volume);
QJ_API QJSTATUS_t QUENTA_MediaUpdateContentProtection(QUENTA_ServiceId id, const QUENTA_MediaCpState* pCpState);

QJ_EXTERN_C_END
