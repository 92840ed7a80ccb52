// Cover art of the media service: the imaging channel beside the phone's browsing channel, and
// the thumbnail and image requests the application makes over it. A request queues one get
// operation; the worker runs it once the channel's other signals are done, one at a time: the
// image's properties first (for an image), the variant choice, then the pull, whose bytes
// gather in the channel's object buffer until the result goes to the application.
//
// The kit's events arrive in its callback context and are only copied and posted; everything
// else runs on the worker under the cover-art lock, which comes before the stack lock.
//
// A result's record and its bytes are one block that becomes the application's: the object
// buffer is handed over whole and the next operation gathers into a new one, so the bytes stay
// valid until the application releases the record.

#include "portal/osal/common/qjosal_lock.h"
#include "quenta/media/qjmedia_internal.h"
#include "quenta/runtime/qjfree.h"

#include <stackkit/obex.h>

#include <quenta/qjosal_heap.h>
#include <quenta/qjutils.h>

#include "quenta/base/qjcheck.h"

#include <cstring>

namespace quenta::media {
namespace {

// Growth step of the object buffer. It starts with room for 512000 bytes and gains one step at a
// time, clipped to the object cap: with a cap of 1200000 the sizes run 512000, 1024000, 1200000.
constexpr uint32_t kBufferStep = 512000;
// Room kept free at the front of each object buffer for the result record. The len and maxLen of
// the buffer count object bytes only, so each allocation adds this and each access to the bytes
// skips it.
constexpr uint32_t kRecordRoom = sizeof(QUENTA_MediaArtData);
// States of a get, kept in its getState. A get for the playing track starts at kGetNoHandle and
// may pass through kGetItemAttributes; one that names its image starts at kGetHandleKnown.
// kGetInTransfer is set once the kit has accepted the pull.
constexpr uint32_t kGetNoHandle = 1;
constexpr uint32_t kGetItemAttributes = 2;
constexpr uint32_t kGetHandleKnown = 3;
constexpr uint32_t kGetInTransfer = 4;
constexpr uint16_t kFirstBrowsingVersion = 0x0106;
// Connects a reconnection tries after its disconnect (its get state counts them).
constexpr uint32_t kReconnectAttempts = 3;

// One lock for the cover-art state of every channel; recursive.
QJOSAL_SemaHandle_t artMutex = nullptr;

using ArtLock = QJOSAL_ScopedLock<artLock, artUnlock>;

ArtVars& art()
{
    return channel().artVars;
}

// A setting of 0 selects the default cap, so the cap cannot be switched off by clearing the
// setting.
uint32_t objectCap()
{
    const uint32_t cap = channel().settings.artMaxObjectSize;
    return cap != 0 ? cap : QJMEDIA_ART_DEFAULT_MAX_OBJECT;
}

// Frees the signal together with the descriptor it owns and clears the caller's pointer. Passing
// art().current therefore also empties the current slot, which is what lets runArtPdQueue take the
// next operation.
void freeArtSignal(ArtSignal*& s)
{
    if (s == nullptr) {
        return;
    }
    if (s->op.descBuf != nullptr) {
        QJ_CHECK(kModule, QJOSAL_Free(s->op.descBuf), "BGOSAL_Free( descBuf )");
    }
    delete s;
    s = nullptr;
}

void freeCurrent()
{
    ArtLock lock;
    freeArtSignal(art().current);
}

// The answer holds only while the cover-art lock is held, since another holder of the lock may
// free or replace the current signal. Callers take the lock first and keep it while they use
// art().current.
bool currentIs(uint32_t code)
{
    return art().current != nullptr && art().current->code == code;
}

// A failed post is logged and the event is lost, so this suits only data that owns no memory. A
// chunk of image data goes through postSignal directly, where the failure can still free its
// bytes.
void post(uint32_t code, const void* data)
{
    if (postSignal(code, QJMEDIA_FID_NONE, data) != QJSTATUS_OK) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "qjmedia_PostIESignalOnQ failed");
    }
}

void sendArtUpdate(uint32_t value, uint32_t fid)
{
    StackGuard guard;
    sendUpdate(QJMEDIA_UPDATE_COVER_ART, value, 0, fid);
}

// Credits a disconnection to the application's own disconnect request when one is open, and to no
// function otherwise.
uint32_t disconnectFid()
{
    StackGuard guard;
    return channel().disconnectRequested != 0 ? QJMEDIA_FID_DISCONNECT : QJMEDIA_FID_NONE;
}

// Only starts the connection. The channel counts as connected when the kit's connect event has
// come through the worker to handleConnected.
QJSTATUS_t artConnect()
{
    if (art().initialized == 0) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Art channel not initialized");
        return QJSTATUS_NOT_ALLOWED;
    }
    const QJSTATUS_t status = QJUTILS_ConvertBlueSdkStatus(AVRCP_CtCoverArtConnect(&channel().avrcpChannel, 0));
    MEDIA_LOG(QJLOG_LEVEL_INFO, "Connecting cover art channel status %d", static_cast<int>(status));
    return status;
}

QJSTATUS_t artDisconnect()
{
    if (art().initialized == 0) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Art channel not initialized");
        return QJSTATUS_NOT_ALLOWED;
    }
    const QJSTATUS_t status = QJUTILS_ConvertBlueSdkStatus(AVRCP_CtCoverArtDisconnect(&channel().avrcpChannel));
    MEDIA_LOG(QJLOG_LEVEL_INFO, "Disconnecting cover art channel status %d", static_cast<int>(status));
    return status;
}

// Hands the result of the current get to the application: the record and the received bytes
// in one block, then the completion. Called with the cover-art lock held.
void sendDataEvent(QJSTATUS_t status)
{
    ArtVars& a = art();
    ArtSignal* s = a.current;
    if (!QJ_CHECK(kModule, s != nullptr && s->code == kArtGet, "pCurrentArtSignal is a get")) {
        return;
    }
    // A get without a function id has nobody to answer, so nothing is sent and the signal stays
    // current.
    if (s->fid == QJMEDIA_FID_NONE) {
        MEDIA_LOG(QJLOG_LEVEL_DEBUG, "qjmedia_art_priv_sendDataEvent, when no op is being processed.");
        return;
    }
    QUENTA_MediaArtData* record = nullptr;
    uint8_t* bytes = nullptr;
    // With bytes in hand the buffer itself becomes the result: the record fills the room at its
    // front and pData points just behind it, so the image is not copied and one free releases
    // both.
    if (a.len > 0 && a.buf != nullptr) {
        record = reinterpret_cast<QUENTA_MediaArtData*>(a.buf);
        bytes = a.buf + kRecordRoom;
        // The next operation needs a buffer of its own, as this one now leaves. If the allocation
        // fails, maxLen 0 and the null pointer make saveChunk allocate one at the next chunk.
        a.buf = static_cast<uint8_t*>(QJOSAL_Malloc(kRecordRoom + kBufferStep));
        a.maxLen = a.buf != nullptr ? kBufferStep : 0;
    } else {
        // Without bytes the record travels alone, with pData null and dataLength 0, and the object
        // buffer stays for the next operation.
        record = static_cast<QUENTA_MediaArtData*>(QJOSAL_Malloc(kRecordRoom));
    }
    if (!QJ_CHECK(kModule, record != nullptr, "pData")) {
        a.len = 0;
        freeArtSignal(a.current);
        return;
    }
    *record = QUENTA_MediaArtData{};
    record->status = static_cast<uint32_t>(status);
    record->aborted = s->op.aborted;
    std::memcpy(record->imgHandle, s->op.imgHandle, sizeof record->imgHandle);
    record->encoding = s->op.encoding;
    record->pData = bytes;
    record->dataLength = bytes != nullptr ? a.len : 0;
    a.len = 0;
    // Both values are needed after the signal is freed two lines down; s must not be used from
    // there on.
    const uint32_t fid = s->fid;
    const bool aborted = s->op.aborted != 0;
    freeArtSignal(a.current);
    QUENTA_ServiceId id{};
    {
        StackGuard guard;
        id = channel().update.id;
    }
    a.dataEvent = QJMEDIA_MediaData{};
    a.dataEvent.id = id;
    a.dataEvent.length = sizeof(QUENTA_MediaArtData);
    a.dataEvent.pData = record;
    a.dataEvent.kind = QJMEDIA_DATA_COVER_ART;
    if (QJWORKER_GenerateServiceEvent(QUENTA_EVENT_SERVICE_DATA, fid, &a.dataEvent, sizeof a.dataEvent,
                                      QUENTA_SERVICE_MEDIA_AUDIO) != QJSTATUS_OK) {
        // The event did not go out, so the application will never release the block. Freeing the
        // record frees the bytes too.
        QJOSAL_Free(record);
    }
    if (aborted) {
        MEDIA_LOG(QJLOG_LEVEL_DEBUG, "Send function complete for abort");
    }
    // An aborted get completes under the abort's function id instead of its own, which is how the
    // application's abort request gets its completion. The data event before it still carries the
    // id of the get.
    QJMEDIA_RequestResult result{id, static_cast<uint32_t>(status)};
    sendEvent(QUENTA_EVENT_FUNCTION_COMPLETE, aborted ? QUENTA_MEDIA_FID_ART_ABORT : fid, &result, sizeof result);
    // The current slot is empty again, so the signal queue is run for an operation that may be
    // waiting.
    runSignalQ();
}

// Returns the handle in the form the kit takes, or null when the handle is empty or the conversion
// fails. The string belongs to the caller, who frees it with QJOSAL_Free.
uint8_t* goepHandle(const ArtGetOperation& op)
{
    uint8_t* handle = op.imgHandle[0] != 0 ? QJUTILS_CreateGoepStrFromUtf8(op.imgHandle) : nullptr;
    QJ_CHECK(kModule, handle != nullptr, "goepHandle");
    return handle;
}

QJSTATUS_t pullThumbnail(ArtGetOperation& op)
{
    uint8_t* handle = goepHandle(op);
    if (handle == nullptr) {
        return QJSTATUS_ERROR;
    }
    const BtStatus kit = AVRCP_CtCoverArtPullThumbnail(&channel().avrcpChannel, handle);
    QJOSAL_Free(handle);
    const QJSTATUS_t status = QJUTILS_ConvertBlueSdkStatus(kit);
    if (status == QJSTATUS_OK) {
        // Set only when the kit took the request: artAbort asks the kit to stop a transfer in this
        // state and merely marks the get in the others.
        op.getState = kGetInTransfer;
    } else {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "AVRCP_CtCoverArtPullThumbnail failed with %u", static_cast<unsigned>(kit));
    }
    return status;
}

// Leaves getState at kGetHandleKnown. An abort by the application during this step therefore only
// marks the get, and handleOperationDone ends it when the properties are done.
QJSTATUS_t getProperties(ArtGetOperation& op)
{
    uint8_t* handle = goepHandle(op);
    if (handle == nullptr) {
        return QJSTATUS_ERROR;
    }
    const BtStatus kit = AVRCP_CtCoverArtGetProperties(&channel().avrcpChannel, handle);
    QJOSAL_Free(handle);
    const QJSTATUS_t status = QJUTILS_ConvertBlueSdkStatus(kit);
    if (status != QJSTATUS_OK) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "AVRCP_CtCoverArtGetProperties failed with %u", static_cast<unsigned>(kit));
    }
    return status;
}

QJSTATUS_t pullImage(ArtGetOperation& op, const ArtChoice& choice)
{
    // A native pull is asked for with an empty descriptor, so descBuf stays null and descLen 0.
    // Otherwise the descriptor names the encoding and the size that were chosen.
    const std::vector<uint8_t> descriptor = choice.pull == ArtPull::kNative
                                                ? std::vector<uint8_t>{}
                                                : artDescriptor(choice.encoding, choice.width, choice.height);
    if (!descriptor.empty()) {
        // The descriptor is copied into memory owned by the operation, because the vector ends
        // with this function while the transfer goes on. freeArtSignal releases it with the
        // signal.
        op.descBuf = static_cast<uint8_t*>(QJOSAL_Malloc(static_cast<uint32_t>(descriptor.size())));
        if (!QJ_CHECK(kModule, op.descBuf != nullptr, "descBuf")) {
            return QJSTATUS_ERROR;
        }
        std::memcpy(op.descBuf, descriptor.data(), descriptor.size());
        op.descLen = static_cast<uint16_t>(descriptor.size());
    }
    uint8_t* handle = goepHandle(op);
    if (handle == nullptr) {
        return QJSTATUS_ERROR;
    }
    const AvrcpCoverArtDescriptor desc{op.descBuf, op.descLen};
    const BtStatus kit = AVRCP_CtCoverArtPullImage(&channel().avrcpChannel, handle, &desc);
    QJOSAL_Free(handle);
    const QJSTATUS_t status = QJUTILS_ConvertBlueSdkStatus(kit);
    if (status == QJSTATUS_OK) {
        op.getState = kGetInTransfer;
    } else {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "AVRCP_CtCoverArtPullImage failed with %u", static_cast<unsigned>(kit));
    }
    return status;
}

// The properties are in: choose what to pull, and pull it.
void propertiesDone(ArtGetOperation& op)
{
    ArtVars& a = art();
    // At this point the object buffer holds the image properties, not image data. The choice is
    // made from them and from the preferences that came with the request.
    const ArtChoice choice =
        chooseArtVariant(a.buf != nullptr ? a.buf + kRecordRoom : nullptr, a.len, op.preferences);
    op.encoding = choice.encoding;
    // Must follow the choice, which reads these bytes. The image then gathers from the start of
    // the buffer, and if nothing can be pulled, no property bytes reach the application as if they
    // were an image.
    a.len = 0;
    if (choice.pull == ArtPull::kNone) {
        sendDataEvent(QJSTATUS_NOT_FOUND);
        return;
    }
    const QJSTATUS_t status = pullImage(op, choice);
    if (status != QJSTATUS_OK) {
        sendDataEvent(status);
    }
}

// Ends a get that lost its way: with `status`, or as aborted when it was marked so.
void cancelGetCurImage(QJSTATUS_t status)
{
    // handleDisconnected calls this with the lock already held, which works because the lock is
    // recursive.
    ArtLock lock;
    if (!currentIs(kArtGet)) {
        return;
    }
    if (art().current->op.aborted == 0) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Operation is internally cancelled");
        sendDataEvent(status);
    } else {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Operation is aborted");
        sendDataEvent(QJSTATUS_OK);
    }
}

// A chunk of the object in hand, kept in the object buffer within the object cap.
void saveChunk(const uint8_t* data, uint32_t length)
{
    ArtVars& a = art();
    MEDIA_LOG(QJLOG_LEVEL_DEBUG, "%s, Save img-data: dataLen: %d, bufData.len: %d, bufData.maxLen: %d",
              "qjmedia_art_priv_bufDataSave", static_cast<int>(length), static_cast<int>(a.len),
              static_cast<int>(a.maxLen));
    const uint32_t cap = objectCap();
    // Written as a subtraction so that the sum cannot wrap in 32 bits; the first test keeps cap -
    // length from going below zero. With a cap of 1000 and 800 bytes gathered, a chunk of 300 is
    // refused because 800 > 700.
    if (length > cap || a.len > cap - length) {
        MEDIA_LOG(QJLOG_LEVEL_ERROR, "Cover-art object above %u bytes", static_cast<unsigned>(cap));
        // These are the two states in which the kit has a request running: the properties are
        // being fetched or the image is being pulled.
        if (art().current->op.getState == kGetInTransfer || art().current->op.getState == kGetHandleKnown) {
            // The phone would go on sending: its transfer ends here, and so does the answer to it.
            if (AVRCP_CtCoverArtAbort(&channel().avrcpChannel) == BT_STATUS_PENDING) {
                // A pending abort is answered later by an abort event. The get it belongs to ends
                // right here, so handleOperationDone has to drop that event, or it would end
                // whichever get is current by then.
                a.dropAbortDone = 1;
            }
        }
        // No part of an object that was refused goes to the application.
        a.len = 0;
        sendDataEvent(QJSTATUS_ERROR);
        return;
    }
    // The buffer can be missing because its allocation failed in artCreate or sendDataEvent;
    // maxLen is 0 then and the growth below starts from nothing.
    if (a.buf == nullptr || a.len + length > a.maxLen) {
        // Added in 64 bits so that a large maxLen cannot wrap. With maxLen 512000 and a cap of
        // 800000, wanted is 1024000 and the new size is 800000.
        const uint64_t wanted = static_cast<uint64_t>(a.maxLen) + kBufferStep;
        const uint32_t grown = static_cast<uint32_t>(wanted < cap ? wanted : cap);
        auto* bigger = static_cast<uint8_t*>(QJOSAL_Malloc(kRecordRoom + grown));
        if (bigger == nullptr) {
            MEDIA_LOG(QJLOG_LEVEL_ERROR, "Can't malloc, %d", static_cast<int>(kRecordRoom + grown));
            sendDataEvent(QJSTATUS_ERROR);
            return;
        }
        if (a.buf != nullptr) {
            // Only the gathered bytes move over. The room in front of them holds nothing yet, as
            // sendDataEvent writes the record when the object is complete.
            std::memcpy(bigger + kRecordRoom, a.buf + kRecordRoom, a.len);
            QJ_CHECK(kModule, QJOSAL_Free(a.buf), "BGOSAL_Free( bufData.data )");
        }
        a.buf = bigger;
        a.maxLen = grown;
    }
    std::memcpy(a.buf + kRecordRoom + a.len, data, length);
    a.len += length;
}

void handleData(const Signal& s)
{
    // The chunk's bytes were allocated in artCallback and came here with the signal. They are
    // freed at the end whether they were stored, dropped or of an unknown kind.
    ArtChunkData chunk{};
    std::memcpy(&chunk, s.eventData, sizeof chunk);
    {
        ArtLock lock;
        if (!currentIs(kArtGet)) {
            MEDIA_LOG(QJLOG_LEVEL_DEBUG, "Data without an operation dropped");
        } else if (chunk.kind == AVRCP_COVER_ART_DATA_PROPERTIES || chunk.kind == AVRCP_COVER_ART_DATA_IMAGE ||
                   chunk.kind == AVRCP_COVER_ART_DATA_THUMBNAIL) {
            saveChunk(chunk.pData, chunk.length);
        } else if (chunk.kind == AVRCP_COVER_ART_DATA_NONE) {
            // The phone has no data for this request, so the get ends as not found without waiting
            // for its done event.
            sendDataEvent(QJSTATUS_NOT_FOUND);
        } else {
            MEDIA_LOG(QJLOG_LEVEL_WARNING, "Not implemented, should not happen, type: %d",
                      static_cast<int>(chunk.kind));
        }
    }
    QJ_CHECK(kModule, QJOSAL_Free(chunk.pData), "BGOSAL_Free( find_ptr->eventData.artDataChunk.pData )");
}

// Moves the current operation on when the kit reports a step as done. For a pull or an abort this
// is the end of the get; for the properties it is the step before the pull.
void handleOperationDone(const Signal& s)
{
    ArtDoneData done{};
    std::memcpy(&done, s.eventData, sizeof done);
    const QJSTATUS_t status = QJUTILS_ConvertBlueSdkStatus(static_cast<uint32_t>(done.status));
    ArtLock lock;
    ArtVars& a = art();
    // The answer to an abort that saveChunk sent. Its get has already been reported, so the event
    // is used up here, before it can be matched with the current one.
    if (done.event == AVRCP_EVENT_COVER_ART_ABORT_DONE && a.dropAbortDone != 0) {
        a.dropAbortDone = 0;
        return;
    }
    if (currentIs(kArtGet)) {
        ArtGetOperation& op = a.current->op;
        switch (done.event) {
        case AVRCP_EVENT_COVER_ART_PULL_IMAGE_DONE:
        case AVRCP_EVENT_COVER_ART_PULL_THUMBNAIL_DONE:
            sendDataEvent(status);
            break;
        case AVRCP_EVENT_COVER_ART_ABORT_DONE:
            // An abort the application asked for counts as a success; any other end by abort
            // reports the kit's own status.
            sendDataEvent(op.aborted != 0 ? QJSTATUS_OK : status);
            break;
        case AVRCP_EVENT_COVER_ART_GET_PROPERTIES_DONE:
            MEDIA_LOG(QJLOG_LEVEL_DEBUG, "Operation Done: AVRCP_EVENT_COVER_GET_PROPERTIES, aborted: %d, BtStatus: %d",
                      op.aborted, static_cast<int>(done.status));
            if (op.aborted != 0) {
                sendDataEvent(QJSTATUS_OK);
            } else {
                // May finish the get and free its signal, and op with it. Nothing after this call
                // may touch op.
                propertiesDone(op);
            }
            break;
        default:
            MEDIA_LOG(QJLOG_LEVEL_DEBUG, "Event not handled: %d", done.event);
            break;
        }
    } else if (currentIs(kArtReconnect)) {
        if (done.event == AVRCP_EVENT_COVER_ART_ABORT_DONE) {
            MEDIA_LOG(QJLOG_LEVEL_DEBUG, "Received abort on reconnection");
        }
    } else {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Signal ignored");
    }
}

void handleConnected()
{
    MEDIA_LOG(QJLOG_LEVEL_INFO, "Connected to cover art channel");
    art().connected = 1;
    sendArtUpdate(QJMEDIA_COVER_ART_CONNECTED, QJMEDIA_FID_NONE);
    ArtLock lock;
    // This is the end of a reconnection: the signal is freed and its count of attempts goes with
    // it. A connect that nobody queued, such as the one made with browsing, leaves the current
    // operation alone.
    if (currentIs(kArtReconnect)) {
        MEDIA_LOG(QJLOG_LEVEL_DEBUG, "Cover art connecting as intended reconnection, reset op");
        art().len = 0;
        freeArtSignal(art().current);
    }
}

// Ends a reconnection that cannot go on.
void cancelReconnection()
{
    MEDIA_LOG(QJLOG_LEVEL_DEBUG, "Cancel reconnection");
    ArtLock lock;
    art().len = 0;
    freeArtSignal(art().current);
}

// Whether the current reconnection may connect once more. A phone that refuses the imaging
// channel would otherwise be asked again at every refusal, without end.
bool reconnectable()
{
    {
        // The stack lock has a scope of its own so that it is released before the cover-art lock
        // is taken below. Holding both in that order would break the lock order and could
        // deadlock.
        StackGuard guard;
        if (channel().ctrlState != 3 || isBrowsingConnectionDown()) {
            return false;
        }
    }
    ArtLock lock;
    // A new reconnection starts with getState 0. The calls that find 0, 1 and 2 pass and raise it
    // to 3; the next one is refused.
    if (!currentIs(kArtReconnect) || art().current->op.getState >= kReconnectAttempts) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Cover art reconnection given up");
        return false;
    }
    ++art().current->op.getState;
    return true;
}

void handleDisconnected(const Signal& s)
{
    ArtStatusData data{};
    std::memcpy(&data, s.eventData, sizeof data);
    // The loss of the transport also posts this signal when the channel was connected, so two may
    // arrive for one disconnection. The second ends here and the application gets a single update.
    if (art().connected == 0) {
        MEDIA_LOG(QJLOG_LEVEL_DEBUG, "Cover art already disconnected");
        return;
    }
    art().connected = 0;
    bool reconnecting = false;
    {
        ArtLock lock;
        reconnecting = currentIs(kArtReconnect);
        // Only a get that still waits for its image handle is cancelled here, be it from the
        // track's attributes or from the now-playing entry. One that already has a handle is left
        // as it is.
        if (!reconnecting && currentIs(kArtGet) && art().current->op.imgHandle[0] == 0 &&
            (art().current->op.getState == kGetNoHandle || art().current->op.getState == kGetItemAttributes)) {
            MEDIA_LOG(QJLOG_LEVEL_INFO, "Cancel pending operation");
            cancelGetCurImage(QJSTATUS_NO_CONNECTION);
        }
    }
    sendArtUpdate(QJMEDIA_COVER_ART_DISCONNECTED, disconnectFid());
    MEDIA_LOG(QJLOG_LEVEL_INFO, "Disconnected from cover art channel with btStatus %d", static_cast<int>(data.status));
    if (!reconnecting) {
        return;
    }
    // Second half of a reconnection: startReconnect closed the channel, and this disconnect is the
    // cue to open it again.
    if (reconnectable()) {
        const QJSTATUS_t status = artConnect();
        MEDIA_LOG(QJLOG_LEVEL_DEBUG, "Cover art reconnecting upon disconnect status %d", static_cast<int>(status));
    } else {
        cancelReconnection();
    }
}

void handleTpDisconnected(const Signal& s)
{
    ArtTpDisconnectData data{};
    std::memcpy(&data, s.eventData, sizeof data);
    MEDIA_LOG(QJLOG_LEVEL_INFO, "Disconnected TP from cover art channel with btStatus %d",
              static_cast<int>(data.status));
    bool reconnecting = false;
    {
        ArtLock lock;
        reconnecting = currentIs(kArtReconnect);
    }
    {
        StackGuard guard;
        Channel& ch = channel();
        // Cleared under the stack lock and before the check below. Until now artConnectionDown has
        // answered false because of this flag, even with the channel itself gone.
        art().tpDisconnectPending = 0;
        // The service as a whole is reported as disconnected only when the audio, control and
        // browsing connections are down as well, so that the last one to go sends the event.
        if (ch.a2dpState == QJMEDIA_A2DP_NONE && ch.ctrlState != 2 && ch.ctrlState != 3 && isBrowsingConnectionDown()) {
            MEDIA_LOG(QJLOG_LEVEL_DEBUG, "Cover-Art: Generate SERVICE_DISCONNECTED");
            generateServiceDisconnected({data.reason, data.hciError});
        }
    }
    if (!reconnecting) {
        return;
    }
    // When one loss brings both disconnect signals, handleDisconnected has already used an attempt
    // for it, and this call uses another.
    if (reconnectable()) {
        const QJSTATUS_t status = artConnect();
        MEDIA_LOG(QJLOG_LEVEL_DEBUG, "Cover art reconnecting upon TP disconnect status %d", static_cast<int>(status));
        // Busy keeps the reconnection alive, since the connect started by handleDisconnected may
        // still be running. Any other failure means no connect event will come to end the
        // operation, so it is dropped here.
        if (status != QJSTATUS_OK && status != QJSTATUS_BUSY) {
            ArtLock lock;
            art().len = 0;
            freeArtSignal(art().current);
        }
    } else {
        cancelReconnection();
    }
}

// Queues an operation for runArtPdQueue. The queue owns the signal from the push on; op is copied
// into it and is null for a reconnection, which needs no image data.
QJSTATUS_t postArt(uint32_t code, uint32_t fid, const ArtGetOperation* op)
{
    ArtVars& a = art();
    if (a.initialized == 0) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Art uninitialized");
        return QJSTATUS_ERROR;
    }
    auto* s = new ArtSignal{};
    s->code = code;
    s->fid = fid;
    if (op != nullptr) {
        s->op = *op;
    }
    {
        ArtLock lock;
        bool queued = false;
        // At most one operation of each code may wait or run. With a get running, a second get is
        // answered with busy, while a reconnection can still queue behind the first.
        for (const ArtSignal* waiting : a.artPdQ) {
            queued = queued || waiting->code == code;
        }
        if (queued || currentIs(code)) {
            MEDIA_LOG(QJLOG_LEVEL_INFO, queued ? "Already in queue" : "Already as pending");
            delete s;
            runSignalQ();
            return QJSTATUS_BUSY;
        }
        a.artPdQ.push_back(s);
    }
    runSignalQ();
    return QJSTATUS_OK;
}

QJSTATUS_t queueGet(const char* imgHandle, uint32_t fid, const QUENTA_MediaArtImageFormat& preferences)
{
    {
        ArtLock lock;
        if (art().initialized == 0) {
            return QJSTATUS_NOT_ALLOWED;
        }
        // During a reconnection the channel is down for a while, but a get is accepted all the
        // same: it waits in the queue until the reconnection has left the current slot.
        if (art().connected == 0 && !currentIs(kArtReconnect)) {
            return QJSTATUS_NO_CONNECTION;
        }
    }
    ArtGetOperation op{};
    if (imgHandle != nullptr) {
        // Copies at most one byte less than the field holds. The operation starts zeroed, so the
        // handle stays terminated and a longer one is cut.
        std::memcpy(op.imgHandle, imgHandle, strnlen(imgHandle, sizeof op.imgHandle - 1));
    }
    op.preferences = preferences;
    // Only a null handle starts at kGetNoHandle, the state from which artContinueGetCurImage may
    // still try the now-playing entry.
    op.getState = imgHandle != nullptr ? kGetHandleKnown : kGetNoHandle;
    const QJSTATUS_t status = postArt(kArtGet, fid, &op);
    if (status != QJSTATUS_OK) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "qjmedia_PostArtPDSignalOnQ failed %u", static_cast<unsigned>(status));
    }
    return status;
}

// Queued like a get, so a running transfer is finished first and the channel is not closed under
// it.
QJSTATUS_t artReconnect()
{
    if (art().initialized == 0) {
        return QJSTATUS_NOT_ALLOWED;
    }
    const QJSTATUS_t status = postArt(kArtReconnect, QJMEDIA_FID_NONE, nullptr);
    if (status != QJSTATUS_OK) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "qjmedia_PostArtPDSignalOnQ failed %u", static_cast<unsigned>(status));
    }
    return status;
}

// The current get starts: true when it is finished with already.
bool startGet(ArtSignal& s)
{
    if (s.fid != QUENTA_MEDIA_FID_ART_GET_THUMBNAIL && s.fid != QUENTA_MEDIA_FID_ART_GET_IMAGE) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Art get operation not handled: %d", static_cast<int>(s.fid));
        return true;
    }
    ArtLock lock;
    // The mark was set by artAbort while the get waited in the queue. It is answered now without
    // any request to the phone.
    if (s.op.aborted != 0) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Operation is aborted");
        // Frees the signal behind s, so s must not be read after this line.
        sendDataEvent(QJSTATUS_OK);
        return true;
    }
    if (s.op.imgHandle[0] == 0) {
        // The playing track's element attributes carry its image handle.
        const uint16_t internal = 1;
        // The get stays current while the attributes are fetched; artTakeTrackAttributes picks it
        // up again when they arrive.
        const QJSTATUS_t status = postSignal(kGetMediaInfo, QJMEDIA_FID_GET_MEDIA_INFO, &internal);
        if (status != QJSTATUS_OK) {
            MEDIA_LOG(QJLOG_LEVEL_WARNING, "qjmedia_HandleQuentaMediaControlFunctionGetMediaInfo failed");
            return true;
        }
        return false;
    }
    // A thumbnail is pulled directly, as it has no variants to choose from. For an image the
    // properties come first, and propertiesDone starts the pull.
    const QJSTATUS_t status = s.fid == QUENTA_MEDIA_FID_ART_GET_THUMBNAIL ? pullThumbnail(s.op) : getProperties(s.op);
    return status != QJSTATUS_OK;
}

// Returns true when the reconnection is over before it began. An open channel is closed first and
// handleDisconnected connects it again; a channel that is already down is connected at once.
bool startReconnect()
{
    QJSTATUS_t status = QJSTATUS_OK;
    if (art().connected == 0) {
        status = artConnect();
        MEDIA_LOG(QJLOG_LEVEL_DEBUG, "Cover art reconnecting upon disconnect status %d", static_cast<int>(status));
    } else {
        status = artDisconnect();
        MEDIA_LOG(QJLOG_LEVEL_DEBUG, "Cover art disconnect status %d", static_cast<int>(status));
    }
    return status != QJSTATUS_OK;
}

QJSTATUS_t artAbort()
{
    ArtLock lock;
    ArtVars& a = art();
    if (a.initialized == 0) {
        return QJSTATUS_NOT_ALLOWED;
    }
    if (a.connected == 0 && !currentIs(kArtReconnect)) {
        return QJSTATUS_NO_CONNECTION;
    }
    if (a.connected != 0 && currentIs(kArtGet)) {
        MEDIA_LOG(QJLOG_LEVEL_INFO, "External CovertArt Abort sent");
        // Only a running pull needs the kit to stop it. If the kit refuses, the get is not marked
        // and goes on as before.
        if (a.current->op.getState == kGetInTransfer) {
            const QJSTATUS_t status = QJUTILS_ConvertBlueSdkStatus(AVRCP_CtCoverArtAbort(&channel().avrcpChannel));
            if (status != QJSTATUS_OK) {
                return status;
            }
        }
        // The mark is acted on later: at the kit's abort event, when the properties are done, or
        // when the image handle arrives. Each of these ends in sendDataEvent, which also sends the
        // completion of the abort.
        a.current->op.aborted = 1;
        return QJSTATUS_OK;
    }
    // A waiting get is marked and left in the queue, so that startGet gives the application its
    // result when its turn comes. The first one found is the only one, because postArt admits no
    // second.
    for (ArtSignal* waiting : a.artPdQ) {
        if (waiting->code == kArtGet) {
            waiting->op.aborted = 1;
            MEDIA_LOG(QJLOG_LEVEL_INFO, "Setting next operation as aborted");
            return QJSTATUS_OK;
        }
    }
    return QJSTATUS_NO_ACTION;
}

// The media service's own checks before a cover-art request.
QJSTATUS_t artUsable(QUENTA_ServiceId id)
{
    if (vars().initialised == 0) {
        return QJSTATUS_ERROR;
    }
    StackGuard guard;
    // The request must name the connection the channel serves now; an id from an earlier
    // connection is answered as not connected.
    return id.id != channel().update.id.id || channel().ctrlState != 3 ? QJSTATUS_NO_CONNECTION : QJSTATUS_OK;
}

} // namespace

// Has to succeed before anything here takes the cover-art lock, and artDeinit may run only when
// nobody will take it again.
QJSTATUS_t artInit()
{
    return QJ_CHECK(kModule, QJOSAL_SemaCreate(&artMutex), "art mutex create") ? QJSTATUS_OK : QJSTATUS_ERROR;
}

void artDeinit()
{
    QJ_CHECK(kModule, QJOSAL_SemaDelete(artMutex), "art mutex delete");
    artMutex = nullptr;
}

QJSTATUS_t artCreate()
{
    // The media worker takes pending signals off the queue under the lock, and a round of it may
    // still run for the service before this one.
    ArtLock lock;
    ArtVars& a = art();
    if (a.initialized != 0) {
        return QJSTATUS_NO_ACTION;
    }
    // A failed allocation does not fail the creation: maxLen becomes 0 and saveChunk tries again
    // when the first chunk arrives.
    a.buf = static_cast<uint8_t*>(QJOSAL_Malloc(kRecordRoom + kBufferStep));
    a.len = 0;
    a.maxLen = a.buf != nullptr ? kBufferStep : 0;
    a.artPdQ.clear();
    freeCurrent();
    a.tpDisconnectPending = 0;
    a.connected = 0;
    a.dropAbortDone = 0;
    a.initialized = 1;
    return QJSTATUS_OK;
}

QJSTATUS_t artDelete()
{
    ArtVars& a = art();
    if (a.initialized == 0) {
        return QJSTATUS_NO_ACTION;
    }
    ArtLock lock;
    if (a.buf != nullptr) {
        QJ_CHECK(kModule, QJOSAL_Free(a.buf), "BGOSAL_Free( bufData.data )");
    }
    a.initialized = 0;
    a.buf = nullptr;
    a.len = 0;
    a.maxLen = 0;
    // Waiting operations are freed without a result to the application. The call clears only the
    // loop's copy of the pointer, so the queue still holds stale ones until it is emptied below.
    for (ArtSignal* s : a.artPdQ) {
        freeArtSignal(s);
    }
    a.artPdQ.clear();
    freeArtSignal(a.current);
    return QJSTATUS_OK;
}

void artCallback(AvrcpChannel*, const AvrcpCallbackParms& parms)
{
    switch (parms.event) {
    case AVRCP_EVENT_COVER_ART_CONNECT:
        post(kArtConnected, nullptr);
        break;
    case AVRCP_EVENT_COVER_ART_DISCONNECT: {
        const ArtStatusData data{parms.status};
        post(kArtDisconnected, &data);
        break;
    }
    case AVRCP_EVENT_COVER_ART_TP_DISCONNECT: {
        // Set here in the callback, ahead of the worker, so that artConnectionDown does not report
        // the channel as down before the worker has handled the loss.
        art().tpDisconnectPending = 1;
        // Posted before the transport signal so that the worker clears the connected state first
        // and the application hears of the channel's end.
        if (art().connected != 0) {
            const ArtStatusData data{parms.status};
            post(kArtDisconnected, &data);
        }
        // The HCI error is read now because it is the latest one at this moment; by the time the
        // worker runs, another may have replaced it.
        const ArtTpDisconnectData data{parms.status, parms.discReason, ME_GetLatestHciErrCode()};
        post(kArtTpDisconnected, &data);
        break;
    }
    case AVRCP_EVENT_COVER_ART_PROPERTIES_DATA:
    case AVRCP_EVENT_COVER_ART_IMAGE_DATA: {
        const AvrcpCoverArtParms& c = parms.p.coverArt;
        // At least one byte is allocated, so a chunk without data still has a valid pointer and is
        // not mistaken for a failed allocation. Its kind matters even then:
        // AVRCP_COVER_ART_DATA_NONE ends the get.
        ArtChunkData chunk{c.dataType, static_cast<uint8_t*>(QJOSAL_Malloc(c.dataLen != 0 ? c.dataLen : 1u)),
                           c.dataLen};
        if (!QJ_CHECK(kModule, chunk.pData != nullptr, "eventData.artDataChunk.pData")) {
            break;
        }
        if (c.dataLen != 0 && c.data != nullptr) {
            std::memcpy(chunk.pData, c.data, c.dataLen);
        }
        if (postSignal(kArtData, QJMEDIA_FID_NONE, &chunk) != QJSTATUS_OK) {
            MEDIA_LOG(QJLOG_LEVEL_WARNING, "qjmedia_PostIESignalOnQ failed");
            // The signal never reached the worker, so handleData will not free these bytes.
            QJOSAL_Free(chunk.pData);
        }
        break;
    }
    case AVRCP_EVENT_COVER_ART_PULL_IMAGE_DONE:
    case AVRCP_EVENT_COVER_ART_PULL_THUMBNAIL_DONE:
    case AVRCP_EVENT_COVER_ART_GET_PROPERTIES_DONE:
    case AVRCP_EVENT_COVER_ART_ABORT_DONE: {
        const ArtDoneData data{parms.event, parms.status};
        post(kArtOperationDone, &data);
        break;
    }
    case AVRCP_EVENT_COVER_ART_AUTH_REQ: {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Cover-Art: Operation is requesting authentication");
        // The request for authentication is answered at once with empty information, from the
        // callback itself and not through the worker.
        const AvrcpCoverArtAuthInfo none{};
        AVRCP_CtCoverArtSetAuthInfo(&channel().avrcpChannel, &none);
        break;
    }
    default:
        break;
    }
}

void handleArtSignal(const Signal& s)
{
    switch (s.code) {
    case kArtConnected:
        handleConnected();
        break;
    case kArtDisconnected:
        handleDisconnected(s);
        break;
    case kArtTpDisconnected:
        handleTpDisconnected(s);
        break;
    case kArtData:
        handleData(s);
        break;
    case kArtOperationDone:
        handleOperationDone(s);
        break;
    case kArtRequestReconnect: {
        const QJSTATUS_t status = artReconnect();
        if (status != QJSTATUS_OK) {
            MEDIA_LOG(QJLOG_LEVEL_WARNING, "qjmedia_art_reconnect failed %u", static_cast<unsigned>(status));
        }
        break;
    }
    default:
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Unknown Event");
        break;
    }
}

// Starts the next waiting operation if none is current. The current slot stays taken until the
// operation ends, often several signals later, and this is what keeps the requests one at a time.
void runArtPdQueue()
{
    ArtSignal* s = nullptr;
    {
        ArtLock lock;
        ArtVars& a = art();
        if (a.current != nullptr) {
            MEDIA_LOG(QJLOG_LEVEL_DEBUG, "Worker: PD: There's already a pending signal waiting.");
            return;
        }
        if (a.artPdQ.empty()) {
            MEDIA_LOG(QJLOG_LEVEL_DEBUG, "Worker: PD: Pending signal queue is empty");
            return;
        }
        s = a.artPdQ.front();
        a.artPdQ.pop_front();
        // Made current before it is started, so that the kit's events find it even if they are
        // handled right after the request.
        a.current = s;
    }
    // Stays true for an unknown code, so that such a signal is freed below instead of blocking the
    // queue.
    bool finished = true;
    if (s->code == kArtGet) {
        finished = startGet(*s);
    } else if (s->code == kArtReconnect) {
        finished = startReconnect();
    } else {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Unknown Event");
    }
    if (finished) {
        ArtLock lock;
        // startGet may already have freed the signal through sendDataEvent. The pointer is
        // therefore only compared, never followed, and is freed only if it is still the current
        // one.
        if (art().current == s) {
            freeArtSignal(art().current);
        }
    }
    runSignalQ();
    MEDIA_LOG(QJLOG_LEVEL_DEBUG, "Worker End: Executed CAPD Command");
}

bool artConnectionDown()
{
    const Channel& ch = channel();
    if (ch.settings.avrcpEnabled == 0) {
        return true;
    }
    // A loss the worker has not handled yet counts as a live connection, so the service is not
    // reported as gone too early.
    if (ch.artVars.tpDisconnectPending != 0 || ch.artVars.connected != 0) {
        return false;
    }
    // The flags do not show a connection that is still being set up, so the kit is asked last; any
    // state but idle counts as not down.
    return AVRCP_CtCoverArtState(&channel().avrcpChannel) == AVRCP_COVER_ART_IDLE;
}

// Compares the version as a number: 0x0105 leaves the channel closed, 0x0106 and above open it. A
// failed start is only logged, as browsing works without cover art.
void artOpenWithBrowsing(uint16_t remoteVersion)
{
    if (remoteVersion >= kFirstBrowsingVersion) {
        MEDIA_LOG(QJLOG_LEVEL_INFO, "Automatically connecting to COVER-ART");
        artConnect();
    }
}

void artCloseWithBrowsing(uint16_t remoteVersion)
{
    if (remoteVersion >= kFirstBrowsingVersion) {
        MEDIA_LOG(QJLOG_LEVEL_INFO, "Automatically disconnecting to COVER-ART");
        if (!artConnectionDown()) {
            artDisconnect();
        }
    }
}

// Waits without limit. Take it before the stack lock when both are needed; a first take inside a
// StackGuard reverses the order used elsewhere.
void artLock()
{
    QJ_CHECK(kModule, QJOSAL_SemaPend(artMutex, QJOSAL_INFINITE), "art mutex pend");
}

void artUnlock()
{
    QJ_CHECK(kModule, QJOSAL_SemaPost(artMutex), "art mutex post");
}

// An empty handle in the current get is the sign that it waits for one. Once
// artContinueGetCurImage has stored a handle this turns false, and later track attributes no
// longer concern the get.
bool artIsCurrentImageHandleRequested()
{
    ArtLock lock;
    return currentIs(kArtGet) && art().current->op.imgHandle[0] == 0;
}

QJSTATUS_t artContinueGetCurImage(const char imgHandle[8])
{
    ArtLock lock;
    if (art().connected == 0 || !currentIs(kArtGet)) {
        return QJSTATUS_ERROR;
    }
    ArtSignal& s = *art().current;
    if (s.op.aborted != 0) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Operation is aborted");
        // The application gets its result here, yet the caller is told of an error because there
        // is no get left to continue.
        sendDataEvent(QJSTATUS_OK);
        return QJSTATUS_ERROR;
    }
    if (!QJ_CHECK(kModule, imgHandle != nullptr, "imgHandle")) {
        return QJSTATUS_ERROR;
    }
    if (imgHandle[0] == 0) {
        MEDIA_LOG(QJLOG_LEVEL_INFO, "Image handle was not found");
        // The first miss leads to the now-playing entry. A miss in any other state, such as the
        // answer to that second try, ends the get as not found.
        if (s.op.getState != kGetNoHandle) {
            sendDataEvent(QJSTATUS_NOT_FOUND);
            return QJSTATUS_ERROR;
        }
        // Some players give the handle only with the track's entry in the now-playing list.
        MEDIA_LOG(QJLOG_LEVEL_DEBUG, "Try with GetItemAttributes");
        // Changed before the request goes out, so that its answer is taken as the second try and
        // cannot start a third.
        s.op.getState = kGetItemAttributes;
        const uint32_t* track = channel().meta.lastTrackId;
        // The track id is kept as two words with the low one first: {5, 1} gives the UID
        // 0x100000005.
        const uint64_t uid = (static_cast<uint64_t>(track[1]) << 32) | track[0];
        if (QJUTILS_ConvertBlueSdkStatus(browseItemAttributes(uid, AVRCP_SCOPE_NOW_PLAYING, kItemAttrForArt)) !=
            QJSTATUS_OK) {
            MEDIA_LOG(QJLOG_LEVEL_WARNING, "qjmedia_HandleQuentaMediaControlBrowseItemAttr failed");
            sendDataEvent(QJSTATUS_ERROR);
            return QJSTATUS_ERROR;
        }
        return QJSTATUS_OK;
    }
    // Copies the whole field whatever the length of the string, so the caller must pass a full
    // array, as artTakeTrackAttributes does. The last byte is then forced to zero.
    std::memcpy(s.op.imgHandle, imgHandle, sizeof s.op.imgHandle);
    s.op.imgHandle[sizeof s.op.imgHandle - 1] = 0;
    s.op.getState = kGetHandleKnown;
    QJSTATUS_t status = QJSTATUS_ERROR;
    if (s.fid == QUENTA_MEDIA_FID_ART_GET_THUMBNAIL) {
        status = pullThumbnail(s.op);
    } else if (s.fid == QUENTA_MEDIA_FID_ART_GET_IMAGE) {
        status = getProperties(s.op);
    } else {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Unexpected FID. Ignore");
    }
    if (status != QJSTATUS_OK) {
        // The request never started, so no done event will end the get; it is answered here. An
        // unexpected function id ends the same way. The signal is freed by this call, so s is not
        // used after it.
        sendDataEvent(QJSTATUS_ERROR);
    }
    return status;
}

// Returns true when the block was taken, in which case it has been freed here. On false the block
// is untouched and stays with the caller.
bool artTakeTrackAttributes(QJSTATUS_t status, void* block)
{
    // Whatever features the phone announced, a get that waits for the handle takes the answer:
    // it would wait for ever otherwise.
    ArtLock lock;
    if (!artIsCurrentImageHandleRequested()) {
        return false;
    }
    // A failed request or a missing block leaves the handle empty, which counts as a track without
    // a handle, so the try with the now-playing entry still takes place.
    char handle[8] = {};
    if (status == QJSTATUS_OK && block != nullptr) {
        std::memcpy(handle, static_cast<const QJMEDIA_MediaInfo*>(block)->imageHandle, sizeof handle);
        handle[sizeof handle - 1] = 0;
    }
    // The handle was copied out above, so the block can go before the get continues.
    quenta::freeOptional(block);
    MEDIA_LOG(QJLOG_LEVEL_INFO, "Continue getting current image");
    if (artContinueGetCurImage(handle) != QJSTATUS_OK) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "qjmedia_art_continueGetCurImage failed");
    }
    return true;
}

// Posts a signal instead of queuing the operation directly, so the reconnection is set up on the
// worker whatever context the call comes from.
QJSTATUS_t artRequestReconnect()
{
    if (art().initialized == 0) {
        return QJSTATUS_NOT_ALLOWED;
    }
    const QJSTATUS_t status = postSignal(kArtRequestReconnect, QJMEDIA_FID_NONE, nullptr);
    if (status != QJSTATUS_OK) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "qjmedia_PostIESignalOnQ failed %u", static_cast<unsigned>(status));
    }
    return status;
}

// Asks for a reconnection only if the settings allow it, the UID counter is 0 and the phone
// announced cover art; a new connection makes it give out handles afresh.
void artCheckDisconnect()
{
    const Channel& ch = channel();
    // A player whose UID counter stays 0 keeps no database: its image handles are only good for
    // the folder they were given in.
    if (ch.settings.artNoReconnect != 0 || ch.meta.uidCounter != 0 ||
        (ch.avrcpChannel.remoteFeatures & kFeatureCoverArt) == 0) {
        return;
    }
    MEDIA_LOG(QJLOG_LEVEL_DEBUG, "Database unaware player, request BIP reconnection");
    artRequestReconnect();
}

} // namespace quenta::media

using namespace quenta::media;

extern "C" {

// A null handle asks for the thumbnail of the playing track. OK means only that the request is
// queued: the image comes as a data event, followed by the function's completion.
QJSTATUS_t QJMEDIA_ArtGetThumbnail(QUENTA_ServiceId id, const char* imgHandle)
{
    const QJSTATUS_t usable = artUsable(id);
    return usable != QJSTATUS_OK ? usable
                                 : queueGet(imgHandle, QUENTA_MEDIA_FID_ART_GET_THUMBNAIL, QUENTA_MediaArtImageFormat{});
}

QJSTATUS_t QJMEDIA_ArtGetImage(QUENTA_ServiceId id, const char* imgHandle, const QUENTA_MediaArtImageFormat* format)
{
    const QJSTATUS_t usable = artUsable(id);
    if (usable != QJSTATUS_OK) {
        return usable;
    }
    // Without a format the request asks for the largest size, with limits of 65535 by 65535, the
    // highest values 16 bits can hold.
    const QUENTA_MediaArtImageFormat largest{QUENTA_MEDIA_ART_FORMAT_MAX_SIZE, 65535, 65535};
    return queueGet(imgHandle, QUENTA_MEDIA_FID_ART_GET_IMAGE, format != nullptr ? *format : largest);
}

// OK means that a running or waiting get has been marked; its completion under the abort's id
// follows when that get ends. Without a get to abort the answer is QJSTATUS_NO_ACTION and no
// completion comes.
QJSTATUS_t QJMEDIA_ArtAbort(QUENTA_ServiceId id)
{
    const QJSTATUS_t usable = artUsable(id);
    return usable != QJSTATUS_OK ? usable : artAbort();
}

} // extern "C"
