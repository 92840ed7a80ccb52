// The API's media functions: each traces its call, is refused before the start-up event and for
// an id that is no media service, and hands the call to the media module.

#include <quenta/quenta.h>
#include <quenta/quenta_media.h>

#include "quenta/api/quenta_api_trace.h"

namespace quenta::api {
namespace {

#define API_TRACE(level, ...) QJLOG_Log((level), kModApi, __FILE__, __func__, __LINE__, __VA_ARGS__)
#define ID_FMT "id = { id = %d, service = %s }"
#define ID_ARGS(id) (id).id, QUENTAUTILS_QuentaService2String((id).service)

// The checks every cover-art function shares: the library runs and `id` is a media service.
QJSTATUS_t artRefusal(QUENTA_ServiceId id)
{
    if (!active()) {
        return QJSTATUS_ERROR;
    }
    return id.service != QUENTA_SERVICE_MEDIA_AUDIO ? QJSTATUS_INVALID_PARAMETER : QJSTATUS_OK;
}

const char* handleText(const char* imgHandle)
{
    return imgHandle != nullptr ? imgHandle : "NULL";
}

} // namespace
} // namespace quenta::api

using namespace quenta;

extern "C" {

QJSTATUS_t QUENTA_MediaStreamControl(QUENTA_ServiceId id, int signal)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_MediaStreamControl( " ID_FMT ", signal = 0x%X )", ID_ARGS(id),
              static_cast<unsigned>(signal));
    if (!api::active()) {
        return QJSTATUS_ERROR;
    }
    if (id.service == QUENTA_SERVICE_MEDIA_AUDIO_STREAMER) {
        return QJSTATUS_NOT_SUPPORTED;
    }
    if (id.service != QUENTA_SERVICE_MEDIA_AUDIO) {
        API_TRACE(QJLOG_LEVEL_INFO, "Service not allowed");
        return QJSTATUS_INVALID_PARAMETER;
    }
    return QJMEDIA_MediaA2DPSetState(id, static_cast<uint32_t>(signal));
}

QJSTATUS_t QUENTA_MediaControl(QUENTA_ServiceId id, QJMEDIA_MediaControl_t control)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_MediaControl( " ID_FMT ", control = { function = %u, value = %u } )",
              ID_ARGS(id), control.function, control.value);
    if (!api::active()) {
        return QJSTATUS_ERROR;
    }
    if (id.service != QUENTA_SERVICE_MEDIA_AUDIO) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    // Multi-device handling is off, so no other phone's audio holds a play back.
    return QJMEDIA_MediaControl(id, control, FALSE);
}

QJSTATUS_t QUENTA_MediaNotifyLocalVolume(QUENTA_ServiceId id, uint8_t volume)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_MediaNotifyLocalVolume( " ID_FMT ", volume = %d )", ID_ARGS(id), volume);
    if (!api::active()) {
        return QJSTATUS_ERROR;
    }
    if (id.service != QUENTA_SERVICE_MEDIA_AUDIO) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    return QJMEDIA_MediaNotifyLocalVolume(id, volume);
}

QJSTATUS_t QUENTA_MediaControlAdv(QUENTA_ServiceId id, QUENTA_MediaControlAdv_t control)
{
    API_TRACE(QJLOG_LEVEL_INFO,
              ">> QUENTA_MediaControlAdv( " ID_FMT
              ", control = { function = %u, value = %u }, uid = { uid1 = 0x%08X, uid2 = 0x%08X } )",
              ID_ARGS(id), control.mediacontrol.function, control.mediacontrol.value, control.uid.uid1,
              control.uid.uid2);
    if (!api::active()) {
        return QJSTATUS_ERROR;
    }
    if (id.service != QUENTA_SERVICE_MEDIA_AUDIO) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    return QJMEDIA_MediaControlAdv(id, control);
}

QJSTATUS_t QUENTA_MediaControlAdvSearch(QUENTA_ServiceId id, const char* searchString)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_MediaControlAdvSearch( " ID_FMT ", searchString = %s )", ID_ARGS(id),
              searchString != nullptr ? "set" : "NULL");
    if (!api::active()) {
        return QJSTATUS_ERROR;
    }
    if (id.service != QUENTA_SERVICE_MEDIA_AUDIO) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    return QJMEDIA_MediaControlAdvSearch(id, searchString);
}

QJSTATUS_t QUENTA_MediaSetRemoteVolume(QUENTA_ServiceId id, uint8_t volume)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_MediaSetRemoteVolume( " ID_FMT ", volume = %d )", ID_ARGS(id), volume);
    if (!api::active()) {
        return QJSTATUS_ERROR;
    }
    return id.service == QUENTA_SERVICE_MEDIA_AUDIO_STREAMER ? QJSTATUS_NOT_SUPPORTED : QJSTATUS_INVALID_PARAMETER;
}

QJSTATUS_t QUENTA_MediaUpdateContentProtection(QUENTA_ServiceId id, const QUENTA_MediaCpState* pCpState)
{
    if (pCpState == nullptr) {
        API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_MediaUpdateContentProtection( " ID_FMT ", pCpState = NULL )",
                  ID_ARGS(id));
    } else {
        API_TRACE(QJLOG_LEVEL_INFO,
                  ">> QUENTA_MediaUpdateContentProtection( " ID_FMT
                  ", pCpState = { cpType = %u, scmsT = { CpBit = %d, LBit = %d } } )",
                  ID_ARGS(id), pCpState->cpType, pCpState->scmsT.CpBit, pCpState->scmsT.LBit);
    }
    return api::active() ? QJSTATUS_NOT_SUPPORTED : QJSTATUS_ERROR;
}

QJSTATUS_t QUENTA_MediaArtGetThumbnail(QUENTA_ServiceId id, const char* imgHandle)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_MediaArtGetThumbnail( " ID_FMT ", imgHandle = %.7s )", ID_ARGS(id),
              api::handleText(imgHandle));
    const QJSTATUS_t refusal = api::artRefusal(id);
    return refusal != QJSTATUS_OK ? refusal : QJMEDIA_ArtGetThumbnail(id, imgHandle);
}

QJSTATUS_t QUENTA_MediaArtGetImage(QUENTA_ServiceId id, const char* imgHandle)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_MediaArtGetImage( " ID_FMT ", imgHandle = %.7s )", ID_ARGS(id),
              api::handleText(imgHandle));
    const QJSTATUS_t refusal = api::artRefusal(id);
    return refusal != QJSTATUS_OK ? refusal : QJMEDIA_ArtGetImage(id, imgHandle, nullptr);
}

QJSTATUS_t QUENTA_MediaArtGetImageEx(QUENTA_ServiceId id, const char* imgHandle, const QUENTA_MediaArtImageFormat* format)
{
    if (format == nullptr) {
        API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_MediaArtGetImageEx( " ID_FMT ", imgHandle = %.7s, format = NULL )",
                  ID_ARGS(id), api::handleText(imgHandle));
    } else {
        API_TRACE(QJLOG_LEVEL_INFO,
                  ">> QUENTA_MediaArtGetImageEx( " ID_FMT
                  ", imgHandle = %.7s, format = { format = %u, preferredWidth = %u, preferredHeight = %u } )",
                  ID_ARGS(id), api::handleText(imgHandle), format->format, format->preferredWidth,
                  format->preferredHeight);
    }
    const QJSTATUS_t refusal = api::artRefusal(id);
    return refusal != QJSTATUS_OK ? refusal : QJMEDIA_ArtGetImage(id, imgHandle, format);
}

QJSTATUS_t QUENTA_MediaArtAbort(QUENTA_ServiceId id)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_MediaArtAbort( " ID_FMT " )", ID_ARGS(id));
    const QJSTATUS_t refusal = api::artRefusal(id);
    return refusal != QJSTATUS_OK ? refusal : QJMEDIA_ArtAbort(id);
}

} // extern "C"
