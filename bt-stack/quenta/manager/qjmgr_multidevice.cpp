// The multi-device handling: while a call service of one device is busy (a call, its audio link,
// voice recognition), the media stream of another device is stopped, and it starts again once
// that call service is idle or gone. It follows the service events the registry looks at and
// the media service's audio events.

#include <quenta/qjmgrmps.h>

#include "quenta/manager/qjmgr_modules.h"
#include "quenta/manager/qjmgr_multidevice.h"
#include "quenta/base/qjcheck.h"

namespace quenta::manager {
namespace {

// Update kinds of a call service that the multi-device handling follows.
constexpr uint32_t kUpdateVrActive = 6;
constexpr uint32_t kUpdateVrEnded = 7;
// The stream-state update of a media service.
constexpr uint32_t kMediaUpdateStreamState = 2;

void stopStream(ServiceRecord* media)
{
    QJMGRMPS_MdHandlingStopStream(media);
}

void startStream(ServiceRecord* media)
{
    QJMGRMPS_MdHandlingStartStream(media);
}

// Null counts as not streaming, so callers can pass the last media service unchecked. A stalled
// stream counts as stopped even while mediaState says streaming.
bool mediaStreaming(const ServiceRecord* media)
{
    return media != nullptr && media->mediaState == kMediaStreaming && media->audioState != kMediaAudioStalled;
}

// A call, its audio link or voice recognition under way.
bool callBusy(const ServiceRecord& call)
{
    // Busy until all three marks are clear. If the audio link drops (scoActive 0) while callState
    // is still 1, the service stays busy and the stream is not started yet.
    return call.callState != 0 || call.scoActive != 0 || call.vrActive != 0;
}

} // namespace

// Only an open audio link of the other device's call service counts here. A call state or voice
// recognition without audio does not stop the newly connected media service at this point.
void multiDeviceMediaConnected(ServiceRecord& media, const ServiceRecord* lastCall)
{
    if (lastCall != nullptr && lastCall->scoActive != 0 && !sameAddr(lastCall->remoteDevice, media.remoteDevice)) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "MDH, stop/mute streaming audio");
        stopStream(&media);
    }
}

// The call service is going away, so its busy marks are not looked at: the media stream of another
// device is started whatever state the call was in.
void multiDeviceCallDisconnected(const ServiceRecord& call, ServiceRecord* lastMedia)
{
    if (lastMedia != nullptr && !sameAddr(lastMedia->remoteDevice, call.remoteDevice)) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "MDH, check start stream, call service disconnected!");
        startStream(lastMedia);
    }
}

// Events 11 and 12: the audio link of a call service.
void multiDeviceAudio(uint32_t event, const bdAddr& device, ServiceRecord* lastMedia)
{
    ServiceRecord* call = nullptr;
    // The event carries only a device address, so the call service is looked up in the registry.
    // One that is disconnecting still matches, which lets the end of its audio link be recorded as
    // well.
    for (ServiceRecord* r = serviceIterate(nullptr); r != nullptr; r = serviceIterate(r)) {
        if (r->serviceId.service == QUENTA_SERVICE_CALL && sameAddr(r->remoteDevice, device) &&
            (r->state == kServiceConnected || r->state == kServiceDisconnecting)) {
            call = r;
            break;
        }
    }
    if (call == nullptr) {
        return;
    }
    Acl* acl = findAcl(device);
    // Every event other than AUDIO_CONNECTED is handled below as the end of the audio link, so the
    // caller must pass only the two audio link events.
    if (event == QUENTA_EVENT_AUDIO_CONNECTED) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "MDH, SCO active");
        // The mark is kept twice: on the service record, where callBusy reads it, and on the link
        // as scoUp when there is a link object.
        call->scoActive = 1;
        if (acl != nullptr) {
            acl->scoUp = true;
        }
        if (mediaStreaming(lastMedia) && !sameAddr(lastMedia->remoteDevice, device)) {
            MGR_LOG(QJLOG_LEVEL_DEBUG, "MDH, check stop stream, sco!");
            stopStream(lastMedia);
        }
        return;
    }
    MGR_LOG(QJLOG_LEVEL_DEBUG, "MDH, SCO stopped");
    // Cleared before callBusy is asked below; otherwise the link that just ended would still count
    // as activity.
    call->scoActive = 0;
    if (acl != nullptr) {
        acl->scoUp = false;
    }
    if (lastMedia != nullptr && !callBusy(*call)) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "MDH, check start stream, no sco!");
        startStream(lastMedia);
    }
}

void multiDeviceCallUpdated(ServiceRecord& call, const QUENTA_IdUpdate_t& update, ServiceRecord* media)
{
    // False when there is no media service, so the branches that test it can use the pointer
    // without a null check of their own.
    const bool otherDevice = media != nullptr && !sameAddr(media->remoteDevice, call.remoteDevice);
    switch (update.updateType) {
    case QUENTA_UPDATE_HF_STATE:
        call.callState = update.callState;
        MGR_LOG(QJLOG_LEVEL_DEBUG, "MDH, current call state: %u", call.callState);
        // The stored state decides. A callState of 2 stops a running stream; a callState of 0
        // starts it only if scoActive and vrActive are 0 too. With the call over but the audio
        // link still up, neither branch is taken.
        if (mediaStreaming(media) && call.callState != 0 && otherDevice) {
            MGR_LOG(QJLOG_LEVEL_DEBUG, "MDH, check stop stream, call activity!");
            stopStream(media);
        } else if (media != nullptr && !callBusy(call) && otherDevice) {
            MGR_LOG(QJLOG_LEVEL_DEBUG, "MDH, check start stream, no call activity!");
            startStream(media);
        }
        break;
    case kUpdateVrActive:
        call.vrActive = 1;
        MGR_LOG(QJLOG_LEVEL_DEBUG, "MDH, current VR state: VR active");
        if (mediaStreaming(media) && otherDevice) {
            MGR_LOG(QJLOG_LEVEL_DEBUG, "MDH, check stop stream, VR activity!");
            stopStream(media);
        }
        break;
    case kUpdateVrEnded:
        call.vrActive = 0;
        MGR_LOG(QJLOG_LEVEL_DEBUG, "MDH, current VR state: VR not active");
        // The end of voice recognition alone is not enough: a call or audio link still under way
        // keeps the stream stopped, and its own later event starts it.
        if (!callBusy(call) && otherDevice) {
            MGR_LOG(QJLOG_LEVEL_DEBUG, "MDH, check start stream, no VR activity!");
            startStream(media);
        }
        break;
    default:
        break;
    }
}

// Covers the reverse order of events: the call activity came first and the stream starts during
// it. The new state is stored first, then a stream that runs is stopped if another device's call
// service is busy.
void multiDeviceMediaUpdated(ServiceRecord& media, const QJMEDIA_ServiceUpdate& update, const ServiceRecord* call)
{
    bool check = false;
    if (update.kind == kMediaUpdateStreamState) {
        media.mediaState = update.value;
        MGR_LOG(QJLOG_LEVEL_DEBUG, "MDH, updated media state: %u", media.mediaState);
        // A stream that starts anew drops the marks of the previous one, including a stall, so
        // that mediaStreaming sees it as running from here on.
        if (media.mediaState == kMediaStreaming) {
            media.streamPaused = 0;
            media.haltPending = 0;
            media.audioState = 0;
            check = true;
        }
    } else {
        // Any other update kind leaves the stored state alone but repeats the check for a stream
        // already running.
        check = mediaStreaming(&media);
    }
    if (check && call != nullptr && callBusy(*call) && !sameAddr(call->remoteDevice, media.remoteDevice)) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "MDH, check stop stream, stream started when call/vr/sco activity!");
        stopStream(&media);
    }
}

// Records the audio state that mediaStreaming reads later; no stream is started or stopped here.
// Events for unknown or not connected services are dropped.
void multiDeviceMediaEvent(const QJMEDIA_AudioEvent_t* event)
{
    Locked locked;
    ServiceRecord* r = serviceFindById(event->serviceId);
    if (r == nullptr || r->state != kServiceConnected) {
        return;
    }
    switch (event->audioEvent) {
    case QJMEDIA_AUDIO_STARTED:
        MGR_LOG(QJLOG_LEVEL_DEBUG, "MediaEventCb: QJAVAAL_AUDIO_STARTED on serviceId.id %d", r->serviceId.id);
        r->audioState = 0;
        break;
    case QJMEDIA_AUDIO_SIGNAL_DETECTED:
        MGR_LOG(QJLOG_LEVEL_DEBUG, "MediaEventCb: QJAVAAL_AUDIO_SIGNAL_DETECTED on serviceId.id  %d", r->serviceId.id);
        r->audioState = 0;
        break;
    case QJMEDIA_AUDIO_SILENCE_DETECTED:
        MGR_LOG(QJLOG_LEVEL_DEBUG, "MediaEventCb: QJAVAAL_AUDIO_SILENCE_DETECTED on serviceId.id  %d", r->serviceId.id);
        r->audioState = 1;
        break;
    case QJMEDIA_AUDIO_STALLED:
        MGR_LOG(QJLOG_LEVEL_DEBUG, "MediaEventCb: QJAVAAL_AUDIO_STALLED on serviceId.id  %d", r->serviceId.id);
        // From now on call activity finds no running stream to stop, until a started or signal
        // event, or a new streaming state, resets audioState.
        r->audioState = kMediaAudioStalled;
        break;
    case QJMEDIA_AUDIO_ENCODED_DATA_WRITTEN:
        MGR_LOG(QJLOG_LEVEL_WARNING, "Application attempted to write encoded data to MEDIA service");
        break;
    default:
        QJ_CHECK(kModule, false, "Unknown media audio event");
        break;
    }
}

} // namespace quenta::manager
