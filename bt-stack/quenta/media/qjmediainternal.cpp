// The media service's signal queue: kit callbacks, API calls, jobs and the audio path post
// signals; the worker runs one per invocation, in posting order. A worker that refuses an
// invocation loses nothing: the retry timer runs the queue again a second later.

#include "portal/osal/common/qjosal_lock.h"
#include "quenta/media/qjmedia_internal.h"

#include <quenta/qjosal_heap.h>
#include <quenta/qjtime.h>

#include "quenta/base/qjcheck.h"

#include <cstring>
#include <mutex>

namespace quenta::media {
namespace {

// The kit's own operations (0x40, 0x41) come in PDUs that are not the host's to free.
constexpr U8 kPduInternalOp = 0x40;

// Bytes of event data a signal copies from its poster; -1: none.
int dataLength(uint32_t code)
{
    switch (code) {
    case kStreamEvtInterval:
        return 4;
    case kPlay:
    case kPause:
        return 2;
    case kGetSettingsInfo1:
    case kGetSettingsInfo3:
    case kGetMediaInfo:
    case kGetPlayStatus:
    case kSetPSV:
        return 2;
    case kGetSettingsInfo2:
    case kRegisterNotification:
        return 1;
    case kGetMediaInfoRsp:
        return 16;
    case kGetPlayStatusRsp:
        return 12;
    case kArtDisconnected:
        return sizeof(ArtStatusData);
    case kArtTpDisconnected:
        return sizeof(ArtTpDisconnectData);
    case kArtData:
        return sizeof(ArtChunkData);
    case kArtOperationDone:
        return sizeof(ArtDoneData);
    default:
        return browseSignalLength(code);
    }
}

// Whether signals are taken, apart from the queue's own lock: that lock is deleted by the
// module's stop, while the module's delayed jobs may still fire and post.
std::mutex queueLife;
bool queueOpen = false;

void takeQueueLock()
{
    QJ_CHECK(kModule, QJOSAL_SemaPend(vars().semaQId, QJOSAL_INFINITE), "semaQId pend");
}

void giveQueueLock()
{
    QJ_CHECK(kModule, QJOSAL_SemaPost(vars().semaQId), "semaQId post");
}

using QueueLock = QJOSAL_ScopedLock<takeQueueLock, giveQueueLock>;

Signal* popSignal()
{
    QueueLock lock;
    std::deque<Signal*>& q = channel().signalQ;
    if (q.empty()) {
        return nullptr;
    }
    Signal* s = q.front();
    q.pop_front();
    return s;
}

void throwVolumeFromRemote()
{
    StackGuard guard;
    vars().throwVolumeFromRemote = 1;
    queueTimerJob(kTimerThrowVolume, 1000);
}

void streamEvtInterval(const Signal& s)
{
    QJMEDIA_AudioEvent_t event{};
    {
        StackGuard guard;
        event.serviceId = channel().update.id;
    }
    std::memcpy(&event.audioEvent, s.eventData, sizeof event.audioEvent);
    if (vars().mediaEventCb != nullptr) {
        vars().mediaEventCb(&event);
    }
}

} // namespace

QJSTATUS_t postSignal(uint32_t code, uint32_t fid, const void* data)
{
    const int length = dataLength(code);
    if (length > 0 && data == nullptr) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Invalid parameter");
        return QJSTATUS_INVALID_PARAMETER;
    }
    auto* s = new Signal{};
    s->code = code;
    s->fid = fid;
    if (length > 0) {
        std::memcpy(s->eventData, data, static_cast<size_t>(length));
    }
    {
        std::lock_guard<std::mutex> life(queueLife);
        if (!queueOpen) {
            delete s;
            return QJSTATUS_ERROR;
        }
        QueueLock lock;
        channel().signalQ.push_back(s);
    }
    runSignalQ();
    return QJSTATUS_OK;
}

void runSignalQ()
{
    QJWORKER_InvokeId_t invokeId = nullptr;
    static uint8_t channelIndex = 0;
    if (QJWORKER_InvokeFromModule(vars().workerId, &invokeId, &channelIndex) != QJSTATUS_OK) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Invoke Error");
        QJTIME_TimerStart(vars().timerId, channelIndex, kRetryMs, FALSE);
    }
}

void runWorkerTimerCallback(uint32_t registeredValue, uint32_t channelIndex)
{
    QJ_CHECK(kModule, registeredValue == 0, "registeredValue == 0");
    MEDIA_LOG(QJLOG_LEVEL_INFO, "Timer %d expired", static_cast<int>(channelIndex));
    runSignalQ();
}

void workerCallback(const QJWORKER_InvokeView_t* invoke)
{
    if (!QJ_CHECK(kModule, invoke != nullptr && invoke->param != nullptr, "invoke data != NULL") ||
        !QJ_CHECK(kModule, *static_cast<const uint8_t*>(invoke->param) == 0, "channel index == 0")) {
        return;
    }
    Signal* s = popSignal();
    if (s == nullptr) {
        runArtPdQueue();
        return;
    }
    switch (s->code) {
    case kDisconnect: {
        bool alsoControl = false;
        {
            StackGuard guard;
            alsoControl = handleDisconnectSignal();
        }
        if (alsoControl) {
            handleCtrlDisconnect();
        }
        break;
    }
    case kCtrlConnect:
        handleCtrlConnect();
        break;
    case kCtrlDisconnect:
        handleCtrlDisconnect();
        break;
    case kPlay:
    case kPause:
        handlePlayPause(*s);
        break;
    case kThrowVolumeFromRemote:
        throwVolumeFromRemote();
        break;
    case kGetAbsVolume: {
        StackGuard guard;
        handleGetAbsVolume();
        break;
    }
    case kStreamEvtInterval:
        streamEvtInterval(*s);
        break;
    case kBrowseConnect:
    case kBrowseDisconnect:
    case kBrowseCdUp:
    case kBrowseCdDown:
    case kBrowseCdToRoot:
    case kBrowseCdToRootCdUp:
    case kBrowseFolder:
    case kBrowseItemAttr:
    case kBrowseItemAttrRsp:
    case kBrowsePlayItem:
    case kBrowseAddToPlaying:
    case kBrowseSetAddressedPlayer:
    case kBrowseSetBrowsedPlayer:
    case kBrowseSearch:
    case kBrowseGetTotalNumOfItems:
        handleBrowseSignal(*s);
        break;
    case kGetCapabilities:
    case kSetCharSet:
    case kGetSettings:
    case kGetSettingsInfo1:
    case kGetSettingsInfo2:
    case kGetSettingsInfo3:
    case kRegisterNotification:
    case kGetMediaInfo:
    case kGetMediaInfoRsp:
    case kGetPlayStatus:
    case kGetPlayStatusRsp:
    case kSetPSV:
        handleMetaSignal(*s);
        break;
    case kArtConnected:
    case kArtDisconnected:
    case kArtTpDisconnected:
    case kArtData:
    case kArtOperationDone:
    case kArtRequestReconnect:
        handleArtSignal(*s);
        break;
    default:
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Unknown Event");
        break;
    }
    delete s;
    runSignalQ();
    MEDIA_LOG(QJLOG_LEVEL_DEBUG, "Worker End: Executed IE Command");
}

void addPending(uint32_t fid, uint16_t internal)
{
    QueueLock lock;
    channel().intExtQ.emplace_back(fid, internal);
}

bool getPending(uint32_t& fid, uint16_t& internal)
{
    return getPendingIn(QJMEDIA_FID_PLAY, QJMEDIA_FID_PAUSE, fid, internal);
}

bool getPendingIn(uint32_t low, uint32_t high, uint32_t& fid, uint16_t& value)
{
    QueueLock lock;
    std::deque<std::pair<uint32_t, uint16_t>>& q = channel().intExtQ;
    for (auto it = q.begin(); it != q.end(); ++it) {
        if (it->first >= low && it->first <= high) {
            fid = it->first;
            value = it->second;
            q.erase(it);
            return true;
        }
    }
    return false;
}

AvrcpAdvancedPdu* allocCmdPdu()
{
    auto* pdu = static_cast<AvrcpAdvancedPdu*>(QJOSAL_Malloc(sizeof(AvrcpAdvancedPdu)));
    if (pdu == nullptr) {
        return nullptr;
    }
    *pdu = AvrcpAdvancedPdu{};
    pdu->parms = static_cast<U8*>(QJOSAL_Malloc(AVRCP_MAX_PDU_PARMS));
    if (pdu->parms == nullptr) {
        QJOSAL_Free(pdu);
        return nullptr;
    }
    MEDIA_LOG(QJLOG_LEVEL_DEBUG, "A_PDU ALLOC ptr: %p", static_cast<void*>(pdu));
    return pdu;
}

void freePdu(AvrcpAdvancedPdu* pdu)
{
    if (pdu == nullptr) {
        return;
    }
    if (pdu->op == kPduInternalOp || pdu->op == kPduInternalOp + 1) {
        MEDIA_LOG(QJLOG_LEVEL_DEBUG, "A_PDU FREE - Received an internal operation, PDU not deallocated");
        return;
    }
    MEDIA_LOG(QJLOG_LEVEL_DEBUG, "A_PDU FREE - pdu op: 0x%02X, pdu parms ptr: %p", pdu->op,
              static_cast<void*>(pdu->parms));
    if (pdu->parms != nullptr) {
        QJ_CHECK(kModule, QJOSAL_Free(pdu->parms), "QJOSAL_Free(pdu->parms)");
    }
    QJ_CHECK(kModule, QJOSAL_Free(pdu), "QJOSAL_Free(pdu)");
}

void freePending()
{
    QueueLock lock;
    channel().intExtQ.clear();
}

// The mute while the phone fast-forwards or rewinds; an application's mute stays as it is.
void internalMute(uint16_t on)
{
    Channel& ch = channel();
    const bool streaming = ch.a2dpState == QJMEDIA_A2DP_STREAMING && ch.connectedEndPoint != nullptr;
    if (on != 0 && streaming && ch.muted == 0 && ch.internalMuted == 0) {
        QJAVAAL_Stop(ch.connectedEndPoint->aal);
        MEDIA_LOG(QJLOG_LEVEL_INFO, "A2DP Audio Stopped, muted");
    } else if (on == 0 && ch.internalMuted != 0 && streaming && ch.muted == 0) {
        startAudio();
        MEDIA_LOG(QJLOG_LEVEL_INFO, "A2DP Stream Playing, unmuted");
    }
    ch.internalMuted = on;
}

void openSignalQ()
{
    std::lock_guard<std::mutex> life(queueLife);
    channel().signalQ.clear();
    queueOpen = true;
}

void closeSignalQ()
{
    std::lock_guard<std::mutex> life(queueLife);
    queueOpen = false;
    while (Signal* s = popSignal()) {
        delete s;
    }
}

} // namespace quenta::media
