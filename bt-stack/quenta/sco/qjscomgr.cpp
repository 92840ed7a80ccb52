// The SCO manager. Requests of every hands-free channel wait in one list ordered by due time; the
// worker (job queue 4) takes the first one when none is pending and tells its handler to carry it
// out, or carries out codec registrations and codec negotiations itself. Only one request is
// pending across all handlers, so audio links and codec switches never overlap. Handler callbacks
// and the hardware layer's codec switch are called without the manager's lock.

#include <stackkit/hf.h>

#include <quenta/qjhwal.h>
#include <quenta/qjjobqueue.h>
#include <quenta/qjlog.h>
#include <quenta/qjosal.h>
#include <quenta/qjosal_heap.h>
#include <quenta/qjscomgr.h>
#include <quenta/qjtime.h>
#include <quenta/qjutils.h>

#include "portal/osal/common/qjosal_lock.h"
#include "quenta/base/qjcheck.h"

#include <cstring>

namespace quenta::sco {
namespace {

constexpr uint8_t kModule = 74;
// The wait, in milliseconds, before the timer tries again to queue a worker run that the job queue
// had no room for.
constexpr uint32_t kRetryMs = 1000;
constexpr uint32_t kJobs = 128;
// Function id of an empty queued change. QJSCOMGR_Init puts it there; the flag beside it, not this
// value, says whether a change waits.
constexpr uint32_t kNone = 0xFFFF;
// Source given to requests the manager posts itself (codec registrations, the disconnect and
// reconnect of a fallback), so that the handler's callback can tell them from requests a service
// posted.
constexpr uint32_t kSrcManager = 2;

// Kit statuses the start step answers.
constexpr uint32_t kSuccess = 0;
constexpr uint32_t kFailed = 1;
constexpr uint32_t kPending = 2;
constexpr uint32_t kBusy = 11;
constexpr uint32_t kNotFound = 13;
constexpr uint32_t kInvalid = 18;

// A macro, not a function, so that __func__ and __LINE__ name the place that logs.
#define SCO_LOG(level, ...) QJLOG_Log((level), kModule, __FILE__, __func__, __LINE__, __VA_ARGS__)

// One request, allocated by postCommand. It belongs to the command list until the worker pops it,
// then to mgr.pending until the request ends or its handler is flushed.
struct Command {
    // Must stay the first member: the list hands out node pointers, which are cast straight to
    // Command.
    QJSLL_Node_t node;
    // QJOSAL_Time value from which the worker may take the request. The clock wraps, so compare it
    // by difference and not with a plain less-than.
    uint32_t due;
    // Decides who carries the request out: a Scheduled one goes to the handler's callback, an
    // Immediate one is done by the worker itself.
    uint32_t functionType;
    uint32_t functionId;
    uint32_t functionSrc;
    // Filled in for the requests that postCommand counts as needing parameters. For the others,
    // such as a disconnect, it holds whatever the allocation held and must not be read.
    QJSCOMGR_RequestParams params;
    QJSCOMGR_Handler* handler;
};

// What the hardware's callback needs to finish a codec switch. Once the hardware layer accepts the
// switch, handleHwalCodecChanged owns the record and frees it; when the switch is refused,
// startHwalCodecChange does.
struct CodecChangedParams {
    QJSCOMGR_Handler* handler;
    uint32_t functionId;
    uint32_t functionSrc;
    uint16_t codecId;
    // The codec the hardware ran before this change: what it still runs when the change fails.
    uint16_t previousCodecId;
};

// The single waiting place for a negotiation that met a busy hardware layer. codecNegotiate fills
// it, startQueuedChange empties it, and flushHandler clears it when the handler in it goes away.
struct QueuedChange {
    Boolean flag;
    QJSCOMGR_Handler* handler;
    uint32_t functionId;
    uint32_t functionSrc;
    uint16_t codecId;
    uint16_t handle;
};

struct Manager {
    Boolean initialised;
    QueuedChange queued;
    // The audio manager lock: the handlers, the command list, the pending command, the queued
    // codec change and the codecs in use. Taken by the call services' requests (the application's
    // threads and the worker), the job that runs the commands, the timer task's callback and the
    // hardware layer's codec-changed callback.
    QJOSAL_SemaHandle_t lock;
    QJSLL_t handlers;
    // Copied from the connection manager's link count at each audio connect and disconnect, not
    // counted up and down here.
    uint8_t scoCount;
    // Codec of the audio as the manager sees it: set when a link comes up or when a request needs
    // no hardware switch, and back to NONE when the last link drops outside a fallback.
    uint16_t currentCodecId;
    // Codec the hardware was last told to run. It is set as soon as a switch is accepted, before
    // it completes, and put back by handleHwalCodecChanged if the switch fails.
    uint16_t lastCodecIdUsedByHwal;
    // One timer serves both the retry after a full job queue and the wait for a request that is
    // not yet due.
    uint8_t timerId;
    QJJOBQ_Allocator_t allocator;
    QJJOBQ_Job_t jobs[kJobs];
    QJSLL_t commands;
    // The request being carried out, owned by the manager. While it is not null the worker takes
    // nothing from the list, so a path that ends a request must clear it and then queue a worker
    // run.
    Command* pending;
};

Manager mgr;

// Outcome of trying to switch the hardware's codec. None means there was nothing to switch,
// Started means handleHwalCodecChanged will finish the request, and Busy means the switch was not
// accepted, which includes failing to allocate its record.
enum class Change { None, Started, Busy };

// For log lines. Ids other than the two codecs, QJSCOMGR_CODEC_NONE among them, print as
// "Unknown".
const char* codecName(uint32_t codec)
{
    return codec == QJSCOMGR_CODEC_CVSD ? "CVSD" : codec == QJSCOMGR_CODEC_MSBC ? "mSBC" : "Unknown";
}

void lock()
{
    QJOSAL_SemaPend(mgr.lock, QJOSAL_INFINITE);
}

void unlock()
{
    QJOSAL_SemaPost(mgr.lock);
}

using Locked = QJOSAL_ScopedLock<lock, unlock>;

bool isCall(const QJSCOMGR_Handler* handler)
{
    return handler->serviceId.service == QUENTA_SERVICE_CALL;
}

// Call services and the other services use different function ids for the same operation; this
// picks the one that fits the handler. A request must complete under the id it was posted with, or
// endPending will not recognise it.
uint32_t fid(const QJSCOMGR_Handler* handler, uint32_t callFid, uint32_t gwFid)
{
    return isCall(handler) ? callFid : gwFid;
}

bool isRegistered(QJSCOMGR_Handler* handler)
{
    return QJSLL_NodeIsListed(&mgr.handlers, &handler->node);
}

template <typename Visit>
void forEachHandler(Visit visit)
{
    // The cast relies on the list node being the first member of QJSCOMGR_Handler. The next
    // pointer is read after the visit, so a visitor must not unlist the handler it is given. The
    // caller holds the lock.
    for (QJSLL_Node_t* n = QJSLL_Begin(&mgr.handlers); n != QJSLL_End(&mgr.handlers); n = n->pNext) {
        visit(reinterpret_cast<QJSCOMGR_Handler*>(n));
    }
}

template <typename Visit>
void forEachCommand(Visit visit)
{
    for (QJSLL_Node_t* n = QJSLL_Begin(&mgr.commands); n != QJSLL_End(&mgr.commands);) {
        // The next node is read before the visit, so that a visitor may unlist and free the
        // command it is given, as flushHandler does.
        QJSLL_Node_t* next = n->pNext;
        visit(reinterpret_cast<Command*>(n));
        n = next;
    }
}

Boolean workerJob(void* param);

// Asks for a worker run. The handler does not choose the request: the worker takes the first one
// in the list, whoever posted it, and uses the handler given here only to name the timer if it has
// to wait.
void runCmdList(QJSCOMGR_Handler* handler, uint32_t delay)
{
    SCO_LOG(QJLOG_LEVEL_VERBOSE, "qjscomgr_RunCmdList (id: %d)", handler->serviceId.id);
    // With no free job the run would be lost and the list could stand still, so the timer repeats
    // the attempt after kRetryMs. The timer carries the service id, from which timerCallback finds
    // the handler again.
    if (QJJOBQ_QueueJob(&mgr.allocator, delay, workerJob, handler) == QJJOBQ_ID_INVALID) {
        QJTIME_TimerStart(mgr.timerId, handler->serviceId.id, kRetryMs, FALSE);
    }
}

void timerCallback(uint32_t, uint32_t parameter)
{
    Locked locked;
    QJSCOMGR_Handler* found = nullptr;
    forEachHandler([&](QJSCOMGR_Handler* h) {
        // The handler is looked up by id among the registered ones, so a timer that outlives its
        // handler's registration finds no match and does nothing. The first match wins.
        if (found == nullptr && h->serviceId.id == (parameter & 0xFF)) {
            found = h;
        }
    });
    SCO_LOG(QJLOG_LEVEL_DEBUG, "Timer %d expired", static_cast<int>(mgr.timerId));
    if (found != nullptr) {
        runCmdList(found, 0);
    }
}

int32_t byDueTime(void*, QJSLL_Node_t* a, QJSLL_Node_t* b)
{
    // The unsigned difference read as signed keeps the order right when the clock wraps. With a
    // due at 0xFFFFFFF0 and b due at 0x10, the difference is 0xFFFFFFE0, that is -32, so a still
    // comes first.
    return static_cast<int32_t>(reinterpret_cast<Command*>(a)->due - reinterpret_cast<Command*>(b)->due);
}

// Puts the command in the list, which owns it from here on, and asks for a worker run. The caller
// must hold the lock.
void scheduleExecution(QJSCOMGR_Handler* handler, Command* command)
{
    // Every audio request of a call passes here: a step, which the request's lines around it name.
    SCO_LOG(QJLOG_LEVEL_DEBUG, "Schedule execution function (id: %d)", handler->serviceId.id);
    command->due = QJOSAL_Time();
    QJSLL_SortedInsert(&mgr.commands, &command->node, byDueTime, nullptr);
    runCmdList(handler, 0);
}

// The queueing step; under the lock.
QJSTATUS_t postCommand(QJSCOMGR_Handler* handler, uint32_t type, uint32_t functionId, uint32_t functionSrc,
                       const QJSCOMGR_RequestParams* params)
{
    // Callers such as audioConnectRequest and updateCodecsAll already hold the lock here, so the
    // code depends on a lock that its holder can take again.
    Locked locked;
    auto* command = static_cast<Command*>(QJOSAL_Malloc(sizeof(Command)));
    if (command == nullptr) {
        return QJSTATUS_ERROR;
    }
    command->functionType = type;
    command->functionId = functionId;
    command->functionSrc = functionSrc;
    command->handler = handler;
    if (type == QJSCOMGR_FT_Immediate_PendingDependent) {
        SCO_LOG(QJLOG_LEVEL_DEBUG, "[SCO] Adding pending Audio command to queue (internal), FID: %d", functionId);
    } else {
        SCO_LOG(QJLOG_LEVEL_DEBUG, "[SCO] Adding pending Audio command to queue, FID: %d (id: %d)", functionId,
                handler->serviceId.id);
    }
    QJSTATUS_t result = QJSTATUS_OK;
    // Which requests carry parameters depends on the type as well as the id. A registration made
    // by the manager (Immediate) needs its codec list, while QJSCOMGR_FID_GwRegisterCodecs posted
    // by a service (Scheduled) comes without one.
    const bool needsParams =
        type == QJSCOMGR_FT_Immediate_PendingDependent
            ? (functionId == QJSCOMGR_FID_CallCodecNegotiate || functionId == QJSCOMGR_FID_CallRegisterCodecs ||
               functionId == QJSCOMGR_FID_GwRegisterCodecs)
            : (functionId == QJSCOMGR_FID_CallAudioConnect || functionId == QJSCOMGR_FID_GwAudioConnect ||
               functionId == QJSCOMGR_FID_CallAudioAuthorize || functionId == QJSCOMGR_FID_GwAudioAuthorize);
    if (needsParams) {
        if (params == nullptr) {
            const bool registration = type == QJSCOMGR_FT_Immediate_PendingDependent &&
                                      functionId != QJSCOMGR_FID_CallCodecNegotiate;
            SCO_LOG(QJLOG_LEVEL_WARNING, registration ? "Invalid parameter" : "[SCO] Invalid parameter");
            result = QJSTATUS_INVALID_PARAMETER;
        } else {
            command->params = *params;
        }
    }
    // A handler may have one request of a given type and function id in the list. Parameters are
    // not compared: a second connect that asks for another codec is refused as busy, and the one
    // already queued keeps its own codec. Busy also replaces an earlier invalid-parameter result.
    forEachCommand([&](Command* c) {
        if (c->handler == handler && c->functionType == type && c->functionId == functionId &&
            result != QJSTATUS_BUSY) {
            SCO_LOG(QJLOG_LEVEL_WARNING, "[SCO] Trying to queue audio command that's already on the list, FID: %d",
                    functionId);
            result = QJSTATUS_BUSY;
        }
    });
    // The pending request has left the list and needs its own test. The type is not compared here,
    // so a pending request blocks a new one with the same id whether it is Scheduled or Immediate.
    if (result != QJSTATUS_BUSY && mgr.pending != nullptr && mgr.pending->handler == handler &&
        mgr.pending->functionId == functionId) {
        SCO_LOG(QJLOG_LEVEL_WARNING, "[SCO] Trying to queue audio command that's already pending, FID: %d", functionId);
        result = QJSTATUS_BUSY;
    }
    // Ownership splits here: a queued command belongs to the list, a refused one is freed at once.
    // The result tells the caller whether the request was queued, not how it ends.
    if (result == QJSTATUS_OK) {
        if (type == QJSCOMGR_FT_Scheduled_PendingDependent) {
            SCO_LOG(QJLOG_LEVEL_INFO, "[SCO] Schedule execution, FID: %d", functionId);
        }
        scheduleExecution(handler, command);
    } else {
        QJOSAL_Free(command);
    }
    return result;
}

QJSTATUS_t postConnect(QJSCOMGR_Handler* handler, uint32_t functionId, uint32_t src, uint16_t codec)
{
    QJSCOMGR_RequestParams p{};
    p.connect.codecId = codec;
    return postCommand(handler, QJSCOMGR_FT_Scheduled_PendingDependent, functionId, src, &p);
}

// Queues a codec registration for one handler. The worker later stores the codec in
// registeredCodecId, so the handler's codecs have not changed yet when this returns.
void updateCodecs(QJSCOMGR_Handler* handler, uint16_t preferred)
{
    QJSCOMGR_RequestParams p{};
    if (preferred == QJSCOMGR_CODEC_MSBC) {
        // CVSD stays in the list as the common codec and the preferred one comes last. The worker
        // registers the last entry: {2, {CVSD, mSBC}} gives mSBC, {1, {CVSD, 0}} gives CVSD.
        p.registerCodecs = {2, {QJSCOMGR_CODEC_CVSD, QJSCOMGR_CODEC_MSBC}};
    } else {
        p.registerCodecs = {1, {QJSCOMGR_CODEC_CVSD, 0}};
    }
    postCommand(handler, QJSCOMGR_FT_Immediate_PendingDependent,
                fid(handler, QJSCOMGR_FID_CallRegisterCodecs, QJSCOMGR_FID_GwRegisterCodecs), kSrcManager, &p);
    SCO_LOG(QJLOG_LEVEL_DEBUG, "%s codec preferred, update service (id=%d) registered codecs ",
            preferred == QJSCOMGR_CODEC_MSBC ? "mSBC" : "CVSD", handler->serviceId.id);
}

void updateCodecsAll(uint16_t preferred)
{
    SCO_LOG(QJLOG_LEVEL_DEBUG, "Preferred codec is %s", preferred == QJSCOMGR_CODEC_MSBC ? "mSBC" : "CVSD");
    Locked locked;
    forEachHandler([&](QJSCOMGR_Handler* h) {
        // A handler that already has the codec is left alone, and so is a connected one whose
        // other side cannot negotiate. For example, with mSBC preferred, a connected CVSD handler
        // without negotiation stays at CVSD, while an unconnected one is moved to mSBC.
        if (h->registeredCodecId != preferred && (!h->serviceConnected || h->codecNegotiationSupported)) {
            updateCodecs(h, preferred);
        }
    });
}

// The caller holds the lock. The pointer is cleared together with the free because a null pending
// command is what lets the worker take the next request.
void resetPendingFreeCmd()
{
    QJOSAL_Free(mgr.pending);
    mgr.pending = nullptr;
}

// Compares the function id alone, so it says that a request of this kind is pending, not whose it
// is.
bool pendingIs(uint32_t functionId)
{
    Locked locked;
    const bool is = mgr.pending != nullptr && mgr.pending->functionId == functionId;
    return is;
}

// Frees the pending command when it has this function id (the handler is not compared); true
// when it did.
bool endPending(uint32_t functionId)
{
    SCO_LOG(QJLOG_LEVEL_DEBUG, "[SCO] Worker: APD, Handle Pending Audio Cmd Complete: %d", functionId);
    Locked locked;
    bool ended = false;
    if (mgr.pending != nullptr && mgr.pending->functionId == functionId) {
        SCO_LOG(QJLOG_LEVEL_DEBUG, "[SCO] Worker: APD, Finish fid: %d", functionId);
        resetPendingFreeCmd();
        ended = true;
    } else if (mgr.pending != nullptr) {
        SCO_LOG(QJLOG_LEVEL_WARNING, "[SCO] Worker: APD, Unexpected function to finish fid: %d", functionId);
    }
    return ended;
}

// The ending step, item 1.
void pendingComplete(QJSCOMGR_Handler* handler, uint32_t functionId)
{
    // Ends a request without telling its handler. When the request is already gone, for instance
    // flushed on a disconnect, no run is queued here; flushHandler has asked for one itself.
    if (endPending(functionId)) {
        runCmdList(handler, 0);
    }
}

// The ending step, item 2. The request is no longer pending when its handler hears of its end, so
// that the handler may post its next request from the callback; the next request is scheduled
// only after the callback.
void sendComplete(QJSCOMGR_Handler* handler, const QJSCOMGR_CbStatus& status)
{
    SCO_LOG(QJLOG_LEVEL_DEBUG, "<<< Sco audio request complete (FunctionId: %d, FunctionSrc: %d)", status.functionId,
            status.functionSrc);
    const bool ended = endPending(status.functionId);
    // The callback takes a pointer it may write through, so it gets a copy and the caller's status
    // stays as it was.
    QJSCOMGR_CbStatus copy = status;
    handler->callback(handler, QJSCOMGR_EVENT_REQUEST_COMPLETE, &copy);
    // The callback comes even when nothing was pending under this id, so a handler still hears the
    // end of a switch whose request was flushed. Just the worker run depends on having ended
    // something.
    if (ended) {
        runCmdList(handler, 0);
    }
}

// Completes a request that has no result data beyond a status and a reject reason. Callers that
// reject nothing pass 0 for the reason.
void completeWith(QJSCOMGR_Handler* handler, uint32_t functionId, uint32_t src, uint32_t status, uint8_t reject)
{
    QJSCOMGR_CbStatus s{};
    s.functionId = functionId;
    s.functionSrc = src;
    s.status = status;
    s.reqCbData.authorize.rejectReason = reject;
    sendComplete(handler, s);
}

void handleHwalCodecChanged(uint32_t status, void* userParams);

// Hands a codec switch to the hardware layer. True means that handleHwalCodecChanged will report
// the end and free the record. False means no switch was accepted, for lack of memory or because
// the hardware layer refused, and callers treat both as busy. It must be called without the lock.
bool startHwalCodecChange(QJSCOMGR_Handler* handler, uint32_t functionId, uint32_t src, uint16_t codec)
{
    auto* record = static_cast<CodecChangedParams*>(QJOSAL_Malloc(sizeof(CodecChangedParams)));
    if (record == nullptr) {
        return false;
    }
    {
        // The previous codec has to be read now: callers overwrite lastCodecIdUsedByHwal as soon
        // as this function returns true.
        Locked locked;
        *record = CodecChangedParams{handler, functionId, src, codec, mgr.lastCodecIdUsedByHwal};
    }
    SCO_LOG(QJLOG_LEVEL_DEBUG, "Codec and audio settings doesn't match. Settings needs to change to %s for channel %d.",
            codecName(codec), handler->serviceId.id);
    if (QJHWAL_ScoCodecChanged(static_cast<uint8_t>(codec), handler->serviceId.id, handleHwalCodecChanged, record) != 0) {
        QJOSAL_Free(record);
        return false;
    }
    return true;
}

// The codec rule step.
Change changeCodecIfNeeded(QJSCOMGR_Handler* handler, uint32_t functionId, uint32_t src, uint16_t codec)
{
    SCO_LOG(QJLOG_LEVEL_DEBUG, "requestedCodecId: %s, last negotiated codec id: %s, lastCodecIdUsedByHwal: %s",
            codecName(codec), codecName(handler->registeredCodecId), codecName(mgr.lastCodecIdUsedByHwal));
    const uint16_t last = mgr.lastCodecIdUsedByHwal;
    // Leaving mSBC for CVSD and entering mSBC from anything else both need a switch. Going from
    // NONE or CVSD to CVSD needs none. From mSBC to mSBC a switch is made when the low byte of the
    // audio default parameters is 5.
    const bool needed = (last == QJSCOMGR_CODEC_MSBC && codec == QJSCOMGR_CODEC_CVSD) ||
                        (codec == QJSCOMGR_CODEC_MSBC && last != QJSCOMGR_CODEC_MSBC) ||
                        (last == QJSCOMGR_CODEC_MSBC && (CMGR_GetAudioDefaultParms() & 0xFF) == 5);
    if (!needed) {
        // With no switch there is no hardware callback to record the codec, so it is recorded
        // here. lastCodecIdUsedByHwal stays as it is, since the hardware was told nothing: after
        // NONE and a CVSD request it is still NONE.
        Locked locked;
        handler->selectedCodecId = codec;
        mgr.currentCodecId = codec;
        return Change::None;
    }
    if (startHwalCodecChange(handler, functionId, src, codec)) {
        Locked locked;
        // Noted before the switch has completed, so that the next request is compared with the
        // codec the hardware is moving to. selectedCodecId waits for the callback.
        mgr.lastCodecIdUsedByHwal = codec;
        return Change::Started;
    }
    return Change::Busy;
}

// A codec change queued behind the one that just ended starts now that the hardware layer is
// free. When the hardware layer is busy again, the negotiation that queued the change cannot run
// any more: it ends, failed, so that neither its channel nor the requests behind it wait for it.
Change startQueuedChange()
{
    Locked locked;
    // The change is copied and its flag dropped in one locked step, so it is taken once. The lock
    // is then released because both the hardware call and the completion below run without it.
    const QueuedChange queued = mgr.queued;
    mgr.queued.flag = FALSE;
    locked.unlock();
    if (!queued.flag) {
        return Change::None;
    }
    // The queued function id is that of a negotiation, so the end of this switch reaches the
    // negotiation case of handleHwalCodecChanged.
    if (startHwalCodecChange(queued.handler, queued.functionId, queued.functionSrc, queued.codecId)) {
        Locked locked;
        mgr.lastCodecIdUsedByHwal = queued.codecId;
        return Change::Started;
    }
    SCO_LOG(QJLOG_LEVEL_WARNING, "Pending codec change returned error, HWAL already busy.");
    completeWith(queued.handler, queued.functionId, queued.functionSrc, QJSTATUS_BUSY, 0);
    return Change::Busy;
}

// Runs when the hardware has finished or failed a switch. It corrects the noted codec, reports the
// end to the handler whose request caused the switch, starts a change that waited behind it, and
// frees the record last, since it is read up to then.
void handleHwalCodecChanged(uint32_t status, void* userParams)
{
    auto* record = static_cast<CodecChangedParams*>(userParams);
    if (record == nullptr) {
        SCO_LOG(QJLOG_LEVEL_WARNING, "codecChangedParams are invalid.");
        return;
    }
    QJSCOMGR_Handler* handler = record->handler;
    if (handler == nullptr) {
        SCO_LOG(QJLOG_LEVEL_WARNING, "codecChangedParams are invalid (null channel).");
        QJOSAL_Free(record);
        return;
    }
    SCO_LOG(QJLOG_LEVEL_DEBUG, "Codec changed completed with status %d. Channel %d, type %d, codecId %d (%s)", status,
            handler->serviceId.id, record->functionId, record->codecId, codecName(record->codecId));
    if (status != 0) {
        // The controller kept the codec it had: the next link must be set up for that one, and a
        // later request for this codec must switch the hardware again.
        Locked locked;
        // The old codec is restored unless another switch has changed the value since. Example:
        // the hardware ran CVSD and a switch to mSBC set the field to mSBC; on failure it returns
        // to CVSD, and the next mSBC request counts as needing a switch again.
        if (mgr.lastCodecIdUsedByHwal == record->codecId) {
            mgr.lastCodecIdUsedByHwal = record->previousCodecId;
        }
    }
    QJSCOMGR_CbStatus s{};
    s.functionId = record->functionId;
    s.functionSrc = record->functionSrc;
    // Whether the change queued behind this one still has to be started once this one is
    // reported: a connect of a connected service starts it first, in place of its own completion.
    bool queuedAfter = true;
    switch (record->functionId) {
    case QJSCOMGR_FID_CallAudioConnect:
    case QJSCOMGR_FID_GwAudioConnect: {
        // The service went away while the hardware switched. Its request was flushed by then, but
        // the handler is still told, with QJSTATUS_NO_CONNECTION, and its selected codec is left
        // alone.
        if (!handler->serviceConnected) {
            SCO_LOG(QJLOG_LEVEL_WARNING, "Hwal codec changed after being disconnected");
            s.status = QJSTATUS_NO_CONNECTION;
            sendComplete(handler, s);
            break;
        }
        s.status = status;
        queuedAfter = false;
        const Change queued = startQueuedChange();
        // startQueuedChange has completed the negotiation as failed, but not this connect. It is
        // ended here without a callback, so that it does not block the requests behind it.
        if (queued == Change::Busy) {
            pendingComplete(handler, record->functionId);
        }
        if (queued != Change::None) {
            break;
        }
        if (status != 0) {
            SCO_LOG(QJLOG_LEVEL_WARNING, "Failed to change HWAL codec for CONNECTAUDIOLINK");
            sendComplete(handler, s);
            break;
        }
        {
            // Set before the completion: QJSCOMGR_ServiceAudioConnected takes the codec of the new
            // link from selectedCodecId.
            Locked locked;
            handler->selectedCodecId = record->codecId;
        }
        sendComplete(handler, s);
        break;
    }
    case QJSCOMGR_FID_CallAudioAuthorize:
    case QJSCOMGR_FID_GwAudioAuthorize:
        if (!handler->serviceConnected) {
            SCO_LOG(QJLOG_LEVEL_WARNING, "Hwal codec changed after being disconnected");
            s.status = QJSTATUS_NO_CONNECTION;
        } else {
            s.status = status;
            // If the switch failed, the incoming link cannot get its codec, and the handler
            // receives a reject reason along with the status.
            s.reqCbData.authorize.rejectReason = status != 0 ? QJSCOMGR_REJECT_LIMITED_RESOURCES : 0;
            if (status == 0) {
                Locked locked;
                handler->selectedCodecId = record->codecId;
            }
        }
        sendComplete(handler, s);
        {
            // The flag drops after the callback, so a handler that calls
            // QJSCOMGR_IsScoAuthorizePending from within it still gets TRUE.
            Locked locked;
            handler->scoAuthorizationPending = FALSE;
        }
        break;
    case QJSCOMGR_FID_CallCodecNegotiate:
        // A refused switch leaves the handler's codecs as they were, and its end carries the
        // hardware's status: the call service must not confirm a codec the controller does not run.
        if (status == 0) {
            // Both codecs are set before the completion goes out, so that a request the handler
            // posts from its callback starts from the negotiated codec.
            Locked locked;
            handler->selectedCodecId = record->codecId;
            handler->registeredCodecId = record->codecId;
        } else {
            SCO_LOG(QJLOG_LEVEL_WARNING, "Failed to change HWAL codec for codec negotiation");
        }
        s.status = status;
        sendComplete(handler, s);
        break;
    default:
        break;
    }
    // A change gets queued behind this one when this one's request stopped being pending while the
    // hardware switched (its service went away): nothing but this end starts the queued change.
    if (queuedAfter) {
        startQueuedChange();
    }
    QJOSAL_Free(record);
}

// The codec negotiation a worker run carries out (type 1, 132).
void codecNegotiate(const Command* command)
{
    QJSCOMGR_Handler* handler = command->handler;
    Locked locked;
    // One active link on any handler, this one included, is enough to refuse: the hardware's codec
    // must not change under running audio.
    QJSCOMGR_Handler* active = nullptr;
    forEachHandler([&](QJSCOMGR_Handler* h) {
        if (active == nullptr && h->scoAudio) {
            active = h;
        }
    });
    locked.unlock();
    const uint16_t codec = command->params.codecNegotiate.codecId;
    if (active != nullptr) {
        SCO_LOG(QJLOG_LEVEL_WARNING,
                "Not changing SCO vendor specific settings on codec selected event for channel %hhu because there "
                "is already active SCO for channel %hhu",
                handler->serviceId.id, active->serviceId.id);
        // The handler gets its completion even though the hardware was not touched. Without it the
        // negotiation would stay pending and stop the worker.
        completeWith(handler, command->functionId, command->functionSrc, QJSTATUS_NOT_ALLOWED, 0);
        return;
    }
    locked.lock();
    // A new negotiation replaces one that was still waiting, so an outdated change cannot start
    // after it.
    mgr.queued.flag = FALSE;
    locked.unlock();
    if (startHwalCodecChange(handler, QJSCOMGR_FID_CallCodecNegotiate, command->functionSrc, codec)) {
        Locked locked;
        mgr.lastCodecIdUsedByHwal = codec;
        return;
    }
    SCO_LOG(QJLOG_LEVEL_INFO, "Codec busy changing. Queue change to %d (%s) for channel %d.", codec, codecName(codec),
            handler->serviceId.id);
    // The request stays pending while it waits here, which keeps the worker from starting another
    // one. The end of the switch now running picks it up through startQueuedChange.
    locked.lock();
    mgr.queued = QueuedChange{TRUE, handler, QJSCOMGR_FID_CallCodecNegotiate, command->functionSrc, codec,
                              command->params.codecNegotiate.connectionHandle};
}

// Carries out at most one request per run. The parameter is the handler that asked for the run,
// which need not be the one whose request is taken.
Boolean workerJob(void* param)
{
    auto* self = static_cast<QJSCOMGR_Handler*>(param);
    const uint32_t now = QJOSAL_Time();
    Locked locked;
    // Nothing is lost by leaving: whatever ends the pending request queues a new run.
    if (mgr.pending != nullptr) {
        SCO_LOG(QJLOG_LEVEL_VERBOSE, "[SCO] Worker: APD, NO-OP: There's already a pending-command waiting.");
        return FALSE;
    }
    auto* command = reinterpret_cast<Command*>(QJSLL_PopFront(&mgr.commands));
    if (command == nullptr) {
        SCO_LOG(QJLOG_LEVEL_VERBOSE, "[SCO] Worker: APD, NO-OP: Pending-command queue is empty");
        // An empty list with nothing pending means the disconnect and reconnect of a fallback have
        // been worked through, so the mark is taken off the handlers.
        forEachHandler([](QJSCOMGR_Handler* h) { h->codecFallbackOngoing = FALSE; });
        return FALSE;
    }
    // The time was read before the lock was taken, so a request posted while this job waited for
    // the lock can be due later than it. The request goes back to the front, which keeps the list
    // in order, and the timer covers the rest: due at 1050 and now 1000 gives 50 ms.
    if (QJUTILS_Time1LessThanTime2(now, command->due)) {
        QJSLL_PushFront(&mgr.commands, &command->node);
        QJTIME_TimerStart(mgr.timerId, self->serviceId.id, command->due - now, FALSE);
        SCO_LOG(QJLOG_LEVEL_DEBUG, "[SCO] Worker: APD, Start worker again after %d ms", command->due - now);
        return FALSE;
    }
    // Set before the lock is released, so that another worker run sees a pending request and
    // leaves the list alone.
    mgr.pending = command;
    // A copy: a handler that leaves frees its pending command, also while this job runs.
    const Command taken = *command;
    QJSCOMGR_CbStatus status{};
    status.functionId = taken.functionId;
    status.functionSrc = taken.functionSrc;
    if (taken.functionId == QJSCOMGR_FID_CallAudioConnect || taken.functionId == QJSCOMGR_FID_GwAudioConnect) {
        status.reqCbData.connect.codecId = taken.params.connect.codecId;
    } else if (taken.functionId == QJSCOMGR_FID_CallAudioAuthorize ||
               taken.functionId == QJSCOMGR_FID_GwAudioAuthorize) {
        // The service's reject flag travels to the handler in the reject reason field.
        status.reqCbData.authorize.rejectReason = taken.params.authorize.rejectFlag;
        status.reqCbData.authorize.codecId = taken.params.authorize.codecId;
    } else if (taken.functionType == QJSCOMGR_FT_Immediate_PendingDependent &&
               taken.functionId != QJSCOMGR_FID_CallCodecNegotiate) {
        status.reqCbData.registerCodecs.number = taken.params.registerCodecs.number;
        status.reqCbData.registerCodecs.codecIds[0] = taken.params.registerCodecs.codecIds[0];
        status.reqCbData.registerCodecs.codecIds[1] = taken.params.registerCodecs.codecIds[1];
    }
    QJSCOMGR_Handler* handler = taken.handler;
    locked.unlock();
    SCO_LOG(QJLOG_LEVEL_DEBUG, "[SCO] Handle audio command: %d", taken.functionType);
    if (taken.functionType == QJSCOMGR_FT_Scheduled_PendingDependent) {
        SCO_LOG(QJLOG_LEVEL_DEBUG, "<<< Sco audio request scheduled (FunctionId: %d, FunctionSrc: %d)",
                status.functionId, status.functionSrc);
        // The request remains pending after this callback. The handler has to answer with
        // QJSCOMGR_StartScoRequest or QJSCOMGR_StartScoRequestFailed; until then, or until the
        // handler is flushed, the worker takes no other request.
        handler->callback(handler, QJSCOMGR_EVENT_REQUEST_SCHEDULED, &status);
        return TRUE;
    }
    if (taken.functionId == QJSCOMGR_FID_CallCodecNegotiate) {
        // The negotiation is not ended here. It ends through codecNegotiate's refusal, the
        // hardware's callback or a failed queued change.
        codecNegotiate(&taken);
        return TRUE;
    }
    const uint8_t number = taken.params.registerCodecs.number;
    QJ_CHECK(kModule, number > 0, "number > 0");
    if (number > 0) {
        Locked locked;
        // The last codec of the list becomes the registered one: two entries {CVSD, mSBC} give
        // mSBC, a single entry gives CVSD. With an empty list the codec stays as it was.
        handler->registeredCodecId = taken.params.registerCodecs.codecIds[number > 1 ? 1 : 0];
    }
    SCO_LOG(QJLOG_LEVEL_DEBUG, "[SCO] New registered codec id is: %d", handler->registeredCodecId);
    handler->callback(handler, QJSCOMGR_EVENT_REGISTER_CODECS, &status);
    // A registration involves no hardware, so it is over once the handler has been told. It ends
    // without a completion event.
    pendingComplete(handler, taken.functionId);
    return TRUE;
}

// Drops what the manager holds for one handler: its pending request, its queued ones and a waiting
// codec change. The handler gets no completion for them.
void flushHandler(QJSCOMGR_Handler* handler)
{
    Locked locked;
    if (mgr.pending != nullptr && mgr.pending->handler == handler) {
        resetPendingFreeCmd();
    }
    forEachCommand([&](Command* c) {
        if (c->handler == handler) {
            // Taking the node off the list during the walk works because forEachCommand has
            // already read the next one.
            QJSLL_NodeUnlist(&mgr.commands, &c->node);
            SCO_LOG(QJLOG_LEVEL_DEBUG, "Audio function Flushed 0x%0X (type: %d)", c->functionId, c->functionType);
            QJOSAL_Free(c);
        }
    });
    // Left in place, the change would later be started for a service that is gone.
    if (mgr.queued.flag && mgr.queued.handler == handler) {
        mgr.queued.flag = FALSE;
    }
    // The request just dropped may have been the pending one that held up other handlers, so the
    // worker is asked to look again.
    runCmdList(handler, 0);
}

// Called when a service connects or is about to. If a CVSD link is already up, the newcomer is
// registered for CVSD as well, so that its own link will not ask for mSBC beside it. In other
// cases its codecs stay as they are.
void newServiceConnection(QJSCOMGR_Handler* handler)
{
    SCO_LOG(QJLOG_LEVEL_DEBUG, "Current selected codec is %s.", codecName(mgr.currentCodecId));
    Locked locked;
    const bool cvsdRuns = mgr.currentCodecId == QJSCOMGR_CODEC_CVSD && mgr.scoCount != 0;
    locked.unlock();
    if (cvsdRuns) {
        updateCodecs(handler, QJSCOMGR_CODEC_CVSD);
    }
}

// The first handler whose mSBC link is up.
QJSCOMGR_Handler* runningMsbc()
{
    QJSCOMGR_Handler* running = nullptr;
    forEachHandler([&](QJSCOMGR_Handler* h) {
        if (running == nullptr && h->scoAudio && h->selectedCodecId == QJSCOMGR_CODEC_MSBC) {
            running = h;
        }
    });
    return running;
}

// Moves the running mSBC handler to CVSD around this handler's request.
void startFallback(QJSCOMGR_Handler* running)
{
    // Set before the disconnect is posted: when that link drops, QJSCOMGR_ServiceAudioDisconnected
    // sees the mark and does not move the handlers back to mSBC. The worker clears it once its
    // list is empty.
    running->codecFallbackOngoing = TRUE;
    postCommand(running, QJSCOMGR_FT_Scheduled_PendingDependent,
                fid(running, QJSCOMGR_FID_CallAudioDisconnect, QJSCOMGR_FID_GwAudioDisconnect), kSrcManager, nullptr);
    // Keeps the codec the link ran. It is mSBC here, since runningMsbc chose the handler by it.
    running->negotiatedCodecId = running->selectedCodecId;
    // Follows the disconnect. The caller then posts the requester's own link and last the
    // reconnect of this handler, so the posting order is: mSBC link down, CVSD registered, new
    // link, old link again on CVSD.
    updateCodecs(running, QJSCOMGR_CODEC_CVSD);
}

QJSTATUS_t audioConnectRequest(QJSCOMGR_Handler* handler, uint32_t functionId, uint32_t src,
                               const QJSCOMGR_RequestParams* params)
{
    if (params == nullptr) {
        SCO_LOG(QJLOG_LEVEL_WARNING, "Unknown codec for AudioConnect request");
        return QJSTATUS_ERROR;
    }
    const uint16_t codec = params->connect.codecId;
    SCO_LOG(QJLOG_LEVEL_DEBUG, "Requested codec id: %s, Current codec id: %s", codecName(codec),
            codecName(mgr.currentCodecId));
    Locked locked;
    // This test comes before registeredCodecId is written, because the pending connect will read
    // its codec from there when it starts.
    if (mgr.pending != nullptr && mgr.pending->handler == handler &&
        (mgr.pending->functionId == QJSCOMGR_FID_CallAudioConnect ||
         mgr.pending->functionId == QJSCOMGR_FID_GwAudioConnect)) {
        locked.unlock();
        SCO_LOG(QJLOG_LEVEL_WARNING, "There is pending AudioConnect");
        return QJSTATUS_NO_ACTION;
    }
    const uint16_t previous = handler->registeredCodecId;
    handler->registeredCodecId = codec;
    QJSCOMGR_Handler* running = runningMsbc();
    QJSTATUS_t result;
    // A conflict: another handler runs an mSBC link and this one asks for CVSD. Since the hardware
    // runs one codec at a time, one of the two has to give way.
    if (running != nullptr && running != handler && mgr.currentCodecId == QJSCOMGR_CODEC_MSBC &&
        codec == QJSCOMGR_CODEC_CVSD) {
        // A call handler that was registered for mSBC and can negotiate gives way itself: it
        // connects with mSBC and the running link is not disturbed. Example: registered mSBC,
        // asked for CVSD, posted with mSBC.
        if (previous == QJSCOMGR_CODEC_MSBC && isCall(handler) && handler->codecNegotiationSupported) {
            SCO_LOG(QJLOG_LEVEL_DEBUG,
                    "Channel is able to setup sco with codec %d, it will be codec negotiation requested", previous);
            handler->registeredCodecId = QJSCOMGR_CODEC_MSBC;
            result = postConnect(handler, functionId, src, QJSCOMGR_CODEC_MSBC);
        } else {
            // The handler cannot join at mSBC, so the running link falls back to CVSD. The value
            // returned is that of this handler's own connect, not of the requests posted for the
            // running one.
            handler->registeredCodecId = QJSCOMGR_CODEC_CVSD;
            startFallback(running);
            result = postConnect(handler, functionId, src, QJSCOMGR_CODEC_CVSD);
            postConnect(running, functionId, kSrcManager, QJSCOMGR_CODEC_CVSD);
        }
    } else {
        result = postConnect(handler, functionId, src, codec);
    }
    return result;
}

QJSTATUS_t audioAuthorizeRequest(QJSCOMGR_Handler* handler, uint32_t functionId, uint32_t src,
                                 const QJSCOMGR_RequestParams* params)
{
    if (params == nullptr) {
        SCO_LOG(QJLOG_LEVEL_WARNING, "Unknown codec for AudioAuthorize request");
        return QJSTATUS_ERROR;
    }
    const uint16_t codec = params->authorize.codecId;
    SCO_LOG(QJLOG_LEVEL_DEBUG, "Requested codec id: %s, Current codec id: %s", codecName(codec),
            codecName(mgr.currentCodecId));
    Locked locked;
    // The codec is stored now because QJSCOMGR_StartScoRequest later picks the hardware's codec
    // from registeredCodecId, not from the request's parameters.
    handler->registeredCodecId = codec;
    QJSCOMGR_Handler* running = runningMsbc();
    // A fresh set of parameters, since the caller's is const. The reject flag and codec are
    // carried over; the SCO handle is not, and stays zero in the queued request.
    QJSCOMGR_RequestParams p{};
    p.authorize.rejectFlag = params->authorize.rejectFlag;
    p.authorize.codecId = codec;
    QJSTATUS_t result;
    // The same conflict as for a connect, but there is no attempt here to keep mSBC: the running
    // link falls back in each such case.
    if (running != nullptr && running != handler && mgr.currentCodecId == QJSCOMGR_CODEC_MSBC &&
        codec == QJSCOMGR_CODEC_CVSD) {
        handler->registeredCodecId = QJSCOMGR_CODEC_CVSD;
        startFallback(running);
        p.authorize.codecId = QJSCOMGR_CODEC_CVSD;
        result = postCommand(handler, QJSCOMGR_FT_Scheduled_PendingDependent, functionId, src, &p);
        postConnect(running, fid(running, QJSCOMGR_FID_CallAudioConnect, QJSCOMGR_FID_GwAudioConnect), kSrcManager,
                    QJSCOMGR_CODEC_CVSD);
    } else {
        result = postCommand(handler, QJSCOMGR_FT_Scheduled_PendingDependent, functionId, src, &p);
    }
    return result;
}

void logRemote(const char* format, const uint8_t* remote)
{
    // Prints the address from its last byte to its first, then byte 6. Bytes 01 02 03 04 05 06 00
    // appear as 06:05:04:03:02:01 00. The buffer must hold at least seven bytes and the format
    // must take seven values.
    SCO_LOG(QJLOG_LEVEL_DEBUG, format, remote[5], remote[4], remote[3], remote[2], remote[1], remote[0], remote[6]);
}

} // namespace

extern "C" {

QJ_API QJSTATUS_t QJSCOMGR_Init(void)
{
    // A repeated call returns before touching the lists, so requests and handlers already there
    // are kept.
    if (mgr.initialised) {
        return QJSTATUS_OK;
    }
    QJSTATUS_t status = QJSTATUS_OK;
    if (!QJOSAL_SemaCreate(&mgr.lock)) {
        SCO_LOG(QJLOG_LEVEL_DEBUG, "-> status: %d", QJSTATUS_ERROR);
        return QJSTATUS_ERROR;
    }
    mgr.initialised = TRUE;
    // The lists and codecs are set up before the timer is registered and the job queue started,
    // because the timer callback and the worker read them.
    QJSLL_Init(&mgr.handlers);
    QJSLL_Init(&mgr.commands);
    mgr.pending = nullptr;
    mgr.queued = QueuedChange{FALSE, nullptr, kNone, 0, 0, 0};
    mgr.scoCount = 0;
    mgr.currentCodecId = QJSCOMGR_CODEC_NONE;
    // NONE means the hardware has not been told a codec. The first mSBC request then switches it,
    // while a first CVSD request goes ahead without a switch.
    mgr.lastCodecIdUsedByHwal = QJSCOMGR_CODEC_NONE;
    mgr.timerId = QJTIME_TimerRegister(timerCallback, 0);
    if (mgr.timerId == QJTIME_INVALID_ID) {
        status = QJSTATUS_ERROR;
    } else {
        QJJOBQ_Init();
        if (QJJOBQ_InitAllocator(&mgr.allocator, QJWORKERPRIO, mgr.jobs, kJobs) != 0) {
            status = QJSTATUS_ERROR;
        }
    }
    SCO_LOG(QJLOG_LEVEL_DEBUG, "-> status: %d", status);
    return status;
}

QJ_API QJSTATUS_t QJSCOMGR_DeInit(void)
{
    if (!mgr.initialised) {
        return QJSTATUS_NO_ACTION;
    }
    // A job that does not end in time fails the stop; the manager stays whole, timer and all,
    // so that it still works and can be stopped again.
    const uint32_t status = QJJOBQ_DeInitAllocator(&mgr.allocator, TRUE);
    if (status != 0) {
        return status;
    }
    // The timer goes after the jobs have ended, as a worker run may still start it.
    QJTIME_TimerDeRegister(mgr.timerId);
    QJJOBQ_DeInit();
    // Commands still queued at the stop are the channels' to lose: nothing can run them now.
    {
        Locked locked;
        // The nodes are freed without being unlisted, so the list is initialised again straight
        // after and holds no pointers to them.
        forEachCommand([](Command* c) { QJOSAL_Free(c); });
        QJSLL_Init(&mgr.commands);
        if (mgr.pending != nullptr) {
            resetPendingFreeCmd();
        }
    }
    // Comes after the block above, whose end releases the lock; deleting it earlier would leave
    // that release without a semaphore.
    QJOSAL_SemaDelete(mgr.lock);
    mgr.lock = nullptr;
    mgr.initialised = FALSE;
    return QJSTATUS_OK;
}

QJ_API QJSTATUS_t QJSCOMGR_RegisterHandler(QJSCOMGR_Handler* handler, QUENTA_ServiceId serviceId, uint16_t,
                                           const pcmSettings* codecSettings, QJSCOMGR_Callback_t callback)
{
    if (!QJ_CHECK(kModule, handler != nullptr, "handler") || !QJ_CHECK(kModule, callback != nullptr, "callback")) {
        return QJSTATUS_ERROR;
    }
    Locked locked;
    // Tested before any field is written: initialising the node of a handler that is already
    // listed would break the list.
    if (isRegistered(handler)) {
        return QJSTATUS_ERROR;
    }
    handler->callback = callback;
    handler->serviceId = serviceId;
    handler->scoAuthorizationPending = FALSE;
    // A new handler starts out preferring mSBC. It moves to CVSD through a registration or through
    // a request that names CVSD.
    handler->negotiatedCodecId = QJSCOMGR_CODEC_MSBC;
    handler->registeredCodecId = QJSCOMGR_CODEC_MSBC;
    handler->codecFallbackOngoing = FALSE;
    handler->codecSettings = codecSettings;
    handler->codecNegotiationSupported = FALSE;
    const uint32_t status = QJHWAL_InitScoCodecHandler(serviceId, codecSettings);
    // The handler is listed only if the hardware layer accepted it. Otherwise the hardware's
    // status goes back to the caller and the handler can be registered again later.
    if (status == 0) {
        QJSLL_NodeInit(&handler->node);
        QJSLL_PushBack(&mgr.handlers, &handler->node);
    }
    return status;
}

QJ_API QJSTATUS_t QJSCOMGR_DeregisterHandler(QJSCOMGR_Handler* handler)
{
    if (!QJ_CHECK(kModule, handler != nullptr, "handler")) {
        return QJSTATUS_ERROR;
    }
    // Requests go before the handler leaves the list, so the worker does not pick up one whose
    // handler is no longer registered.
    flushHandler(handler);
    Locked locked;
    if (!isRegistered(handler)) {
        return QJSTATUS_ERROR;
    }
    QJHWAL_DeinitScoCodecHandler(handler->serviceId);
    handler->serviceConnected = FALSE;
    handler->scoAudio = FALSE;
    handler->codecSettings = nullptr;
    handler->codecNegotiationSupported = FALSE;
    QJSLL_NodeUnlist(&mgr.handlers, &handler->node);
    return QJSTATUS_OK;
}

QJ_API void QJSCOMGR_ServiceConnectionRequested(QJSCOMGR_Handler* handler)
{
    if (QJ_CHECK(kModule, handler != nullptr, "handler")) {
        newServiceConnection(handler);
    }
}

QJ_API void QJSCOMGR_ServiceConnected(QJSCOMGR_Handler* handler, const uint8_t*, Boolean codecNegotiation)
{
    if (!QJ_CHECK(kModule, handler != nullptr, "handler")) {
        return;
    }
    {
        Locked locked;
        handler->serviceConnected = TRUE;
        // Whether the other side can negotiate decides two things later: if updateCodecsAll may
        // change this handler's codec while it is connected, and if audioConnectRequest may raise
        // it to mSBC.
        handler->codecNegotiationSupported = codecNegotiation;
    }
    SCO_LOG(QJLOG_LEVEL_DEBUG, "Service connected, codec negotiation supported by other side: %d ", codecNegotiation);
    newServiceConnection(handler);
}

QJ_API void QJSCOMGR_ServiceDisconnected(QJSCOMGR_Handler* handler)
{
    if (!QJ_CHECK(kModule, handler != nullptr, "handler")) {
        return;
    }
    flushHandler(handler);
    Locked locked;
    // handleHwalCodecChanged reads this flag: a switch still running for a connect or
    // authorisation then ends with QJSTATUS_NO_CONNECTION.
    handler->serviceConnected = FALSE;
    handler->codecNegotiationSupported = FALSE;
}

// Reports the outcome of setting up a link. On an error the link state and codecs stay as they
// were, and just the pending authorisation is cleared.
QJ_API void QJSCOMGR_ServiceAudioConnected(QJSCOMGR_Handler* handler, uint16_t, const uint8_t* remote, uint32_t error)
{
    if (!QJ_CHECK(kModule, handler != nullptr, "handler") || !QJ_CHECK(kModule, remote != nullptr, "remote")) {
        return;
    }
    logRemote("SCO connect complete, %02X:%02X:%02X:%02X:%02X:%02X %02X", remote);
    bool cvsd = false;
    {
        Locked locked;
        if (error == 0) {
            handler->scoAudio = TRUE;
            mgr.scoCount = CMGR_GetNumAudioLinks();
            // The selected codec was set when the request completed, either by changeCodecIfNeeded
            // or by the hardware's callback, so it is the codec this link was set up with.
            mgr.currentCodecId = handler->selectedCodecId;
            cvsd = mgr.currentCodecId == QJSCOMGR_CODEC_CVSD;
        }
        handler->scoAuthorizationPending = FALSE;
    }
    if (error == 0) {
        if (cvsd) {
            // While a CVSD link is up, the other handlers are registered for CVSD too, so that a
            // later link does not ask the hardware for another codec.
            updateCodecsAll(QJSCOMGR_CODEC_CVSD);
        }
        QJHWAL_ScoAudioConnected(handler->serviceId);
    }
    SCO_LOG(QJLOG_LEVEL_DEBUG, "SCO connect complete, currentCodecId: %d, scoCount: %d", mgr.currentCodecId,
            mgr.scoCount);
}

QJ_API void QJSCOMGR_ServiceAudioDisconnected(QJSCOMGR_Handler* handler, const uint8_t* remote, uint32_t)
{
    if (!QJ_CHECK(kModule, handler != nullptr, "handler")) {
        return;
    }
    {
        Locked locked;
        handler->scoAudio = FALSE;
        mgr.scoCount = CMGR_GetNumAudioLinks();
    }
    if (remote != nullptr) {
        logRemote("SCO disconnected, remote dev: %02X:%02X:%02X:%02X:%02X:%02X %02X)", remote);
    }
    Locked locked;
    // With the last link gone the handlers go back to preferring mSBC. During a fallback they must
    // not: the link dropped just to come back on CVSD, and a return to mSBC would undo the
    // registration queued for it.
    if (mgr.scoCount == 0 && !handler->codecFallbackOngoing) {
        mgr.currentCodecId = QJSCOMGR_CODEC_NONE;
        updateCodecsAll(QJSCOMGR_CODEC_MSBC);
    }
    // What the line shows is read under the lock: the worker changes the handler's codecs.
    const int currentCodec = mgr.currentCodecId;
    const int links = mgr.scoCount;
    const char* negotiated = codecName(handler->negotiatedCodecId);
    const char* registered = codecName(handler->registeredCodecId);
    const char* selected = codecName(handler->selectedCodecId);
    locked.unlock();
    QJHWAL_ScoAudioDisconnected();
    SCO_LOG(QJLOG_LEVEL_DEBUG,
            "SCO disconnected, currently selected codec: %d, active audio links count: %d.Handler settings: "
            "negotiatedCodecId: %s, registeredCodecId: %s, selectedCodecId: %s",
            currentCodec, links, negotiated, registered, selected);
}

// Entry point for services. It queues the request and returns; an OK status means queued, and the
// outcome comes later through the callback. Function ids without a case here, such as
// QJSCOMGR_FID_CallRegisterCodecs, are refused as not found.
QJ_API QJSTATUS_t QJSCOMGR_PostScoRequest(QJSCOMGR_Handler* handler, uint32_t functionId, uint32_t functionSrc,
                                          const QJSCOMGR_RequestParams* params)
{
    if (!QJ_CHECK(kModule, handler != nullptr, "handler")) {
        return QJSTATUS_ERROR;
    }
    SCO_LOG(QJLOG_LEVEL_DEBUG, ">>> %s(FunctionId: %d, FunctionSrc: %d)", __func__, functionId, functionSrc);
    switch (functionId) {
    case QJSCOMGR_FID_CallAudioConnect:
    case QJSCOMGR_FID_GwAudioConnect:
        return audioConnectRequest(handler, functionId, functionSrc, params);
    case QJSCOMGR_FID_CallAudioDisconnect:
    case QJSCOMGR_FID_GwAudioDisconnect:
        SCO_LOG(QJLOG_LEVEL_DEBUG, "Current codec id: %s", codecName(mgr.currentCodecId));
        return postCommand(handler, QJSCOMGR_FT_Scheduled_PendingDependent, functionId, functionSrc, nullptr);
    case QJSCOMGR_FID_CallAudioAuthorize:
    case QJSCOMGR_FID_GwAudioAuthorize:
        return audioAuthorizeRequest(handler, functionId, functionSrc, params);
    case QJSCOMGR_FID_CallCodecNegotiate:
        if (params == nullptr) {
            SCO_LOG(QJLOG_LEVEL_WARNING, "Unknown codec for CodecNegotiate request");
            return QJSTATUS_ERROR;
        }
        SCO_LOG(QJLOG_LEVEL_DEBUG, "Current codec id: %s", codecName(mgr.currentCodecId));
        // Immediate: the worker starts the hardware switch itself, and the handler gets a
        // completion event without a scheduled event first.
        return postCommand(handler, QJSCOMGR_FT_Immediate_PendingDependent, functionId, functionSrc, params);
    case QJSCOMGR_FID_GwRegisterCodecs:
        // Scheduled and without a codec list, unlike the registration that updateCodecs posts
        // under the same id. The handler answers it through QJSCOMGR_StartScoRequest, which
        // completes it at once.
        return postCommand(handler, QJSCOMGR_FT_Scheduled_PendingDependent, functionId, functionSrc, nullptr);
    default:
        return QJSTATUS_NOT_FOUND;
    }
}

// Called by a handler in answer to the scheduled event. kPending means the completion event
// reports the result, and it may have arrived before this returns. Other results leave the switch
// and fall to the end, where the request is ended and the worker released.
QJ_API uint32_t QJSCOMGR_StartScoRequest(QJSCOMGR_Handler* handler, uint32_t functionId, uint32_t functionSrc,
                                         const QJSCOMGR_RequestParams* params)
{
    if (!QJ_CHECK(kModule, handler != nullptr, "handler")) {
        return kFailed;
    }
    uint32_t result = kNotFound;
    switch (functionId) {
    case QJSCOMGR_FID_CallAudioDisconnect:
    case QJSCOMGR_FID_CallRegisterCodecs:
    case QJSCOMGR_FID_GwAudioDisconnect:
        // The manager has nothing to do for these: the request is ended below, without a
        // completion event, and the next one may run.
        result = kSuccess;
        break;
    case QJSCOMGR_FID_GwRegisterCodecs:
        completeWith(handler, functionId, functionSrc, 0, 0);
        result = kSuccess;
        break;
    case QJSCOMGR_FID_CallAudioConnect:
    case QJSCOMGR_FID_GwAudioConnect: {
        if (params == nullptr) {
            result = kInvalid;
            break;
        }
        // The request may have been flushed since it was scheduled, for example by a disconnect.
        // Starting a codec switch for it then would serve nobody.
        if (!pendingIs(functionId)) {
            result = kFailed;
            break;
        }
        SCO_LOG(QJLOG_LEVEL_DEBUG, "Requested codec id: %s, last negotiated codec id: %s. Sco Hci handle: %d",
                codecName(params->connect.codecId), codecName(handler->registeredCodecId), params->connect.scoHandle);
        const uint32_t id = fid(handler, QJSCOMGR_FID_CallAudioConnect, QJSCOMGR_FID_GwAudioConnect);
        // The codec comes from the handler's registered codec, which the connect request stored,
        // and not from the parameters, which are just logged here.
        switch (changeCodecIfNeeded(handler, id, functionSrc, handler->registeredCodecId)) {
        case Change::None:
            SCO_LOG(QJLOG_LEVEL_DEBUG, "Connecting AudioLink, settings OK.");
            completeWith(handler, id, functionSrc, 0, 0);
            return kPending;
        case Change::Started:
            SCO_LOG(QJLOG_LEVEL_DEBUG, "Wait for QJHWAL_ScoCodecChanged before accepting audiolink");
            return kPending;
        case Change::Busy:
            SCO_LOG(QJLOG_LEVEL_DEBUG, "HWAL busy changing codec. Incoming negotiation will bring audio up.");
            // The connect ends here without a completion event, so this return value is the one
            // sign the handler gets that no link will follow from it.
            result = kBusy;
            break;
        }
        break;
    }
    case QJSCOMGR_FID_CallAudioAuthorize:
    case QJSCOMGR_FID_GwAudioAuthorize: {
        if (params == nullptr) {
            result = kInvalid;
            break;
        }
        if (!pendingIs(functionId)) {
            result = kFailed;
            break;
        }
        SCO_LOG(QJLOG_LEVEL_DEBUG, "Requested codec id: %s, last negotiated codec id: %s. Sco hci handle: %d",
                codecName(params->authorize.codecId), codecName(handler->registeredCodecId),
                params->authorize.scoHandle);
        // An authorisation needs the mark set by QJSCOMGR_SetScoAuthorizePending. It is gone once
        // the incoming link was answered or its setup finished, and then there is nothing left to
        // accept.
        if (!QJSCOMGR_IsScoAuthorizePending(handler)) {
            SCO_LOG(QJLOG_LEVEL_WARNING, "There is no pending SCO authorization");
            result = kNotFound;
            break;
        }
        const uint32_t id = fid(handler, QJSCOMGR_FID_CallAudioAuthorize, QJSCOMGR_FID_GwAudioAuthorize);
        if (params->authorize.rejectFlag != 0) {
            // A rejection is a successful request: status 0 with a reject reason. No codec is
            // touched, since no link will be set up.
            completeWith(handler, id, functionSrc, 0, QJSCOMGR_REJECT_LIMITED_RESOURCES);
            Locked locked;
            handler->scoAuthorizationPending = FALSE;
            return kPending;
        }
        switch (changeCodecIfNeeded(handler, id, functionSrc, handler->registeredCodecId)) {
        case Change::None:
            completeWith(handler, id, functionSrc, 0, 0);
            {
                Locked locked;
                handler->scoAuthorizationPending = FALSE;
            }
            return kPending;
        case Change::Started:
            return kPending;
        case Change::Busy:
            SCO_LOG(QJLOG_LEVEL_WARNING, "Busy state while accepting SCO connection.");
            result = kBusy;
            break;
        }
        break;
    }
    default:
        break;
    }
    SCO_LOG(QJLOG_LEVEL_DEBUG, ">>> %s(FunctionId: %d, FunctionSrc: %d), Status: %d", __func__, functionId, functionSrc,
            result);
    // Ends the request for the results that leave the switch, so that a failed start does not hold
    // up the requests of other handlers.
    pendingComplete(handler, functionId);
    return result;
}

// The other answer to a scheduled event: the handler could not start the request. It ends without
// a completion event and the worker moves on.
QJ_API void QJSCOMGR_StartScoRequestFailed(QJSCOMGR_Handler* handler, uint32_t functionId, uint32_t status)
{
    SCO_LOG(QJLOG_LEVEL_WARNING, "Unable to start audio request. FID: %d, Status: %d", functionId, status);
    pendingComplete(handler, functionId);
}

QJ_API Boolean QJSCOMGR_IsRequestQueued(QJSCOMGR_Handler* handler, uint32_t functionId)
{
    Locked locked;
    Boolean queued = FALSE;
    forEachCommand([&](Command* c) {
        // Looks at Scheduled requests still in the list. One that is already pending, or a
        // registration or negotiation the worker does itself, is not reported.
        if (c->handler == handler && c->functionType == QJSCOMGR_FT_Scheduled_PendingDependent &&
            c->functionId == functionId) {
            queued = TRUE;
        }
    });
    return queued;
}

QJ_API Boolean QJSCOMGR_IsScoActive(QJSCOMGR_Handler* handler)
{
    if (!QJ_CHECK(kModule, handler != nullptr, "handler")) {
        return FALSE;
    }
    Locked locked;
    const Boolean active = handler->scoAudio;
    return active;
}

QJ_API Boolean QJSCOMGR_IsScoAuthorizePending(QJSCOMGR_Handler* handler)
{
    if (!QJ_CHECK(kModule, handler != nullptr, "handler")) {
        return FALSE;
    }
    Locked locked;
    const Boolean pending = handler->scoAuthorizationPending;
    return pending;
}

// To be called before the authorisation is started, as QJSCOMGR_StartScoRequest refuses one
// without this mark.
QJ_API void QJSCOMGR_SetScoAuthorizePending(QJSCOMGR_Handler* handler)
{
    Locked locked;
    handler->scoAuthorizationPending = TRUE;
}

// True from the moment a handler is told to leave mSBC until the worker finds its list empty, so
// it also covers the time between the disconnect and the reconnect.
QJ_API Boolean QJSCOMGR_IsCodecFallbackOngoing(void)
{
    Locked locked;
    Boolean ongoing = FALSE;
    forEachHandler([&](QJSCOMGR_Handler* h) { ongoing = ongoing || h->codecFallbackOngoing; });
    return ongoing;
}

QJ_API Boolean QJSCOMGR_IsAnyScoActive(void)
{
    Locked locked;
    Boolean active = FALSE;
    forEachHandler([&](QJSCOMGR_Handler* h) { active = active || h->scoAudio; });
    return active;
}

QJ_API Boolean QJSCOMGR_IsAnyScoActiveWithCodec(uint16_t codecId)
{
    Locked locked;
    Boolean active = FALSE;
    // The codec is compared on handlers whose link is up, because selectedCodecId keeps its value
    // after a link has dropped.
    forEachHandler([&](QJSCOMGR_Handler* h) { active = active || (h->scoAudio && h->selectedCodecId == codecId); });
    return active;
}

QJ_API Boolean QJSCOMGR_IsScoLimitReached(void)
{
    // The limit is one link: a single active handler reaches it.
    return QJSCOMGR_IsAnyScoActive();
}

QJ_API uint32_t QJSCOMGR_AudioIsBringUp(QJSCOMGR_Handler* handler)
{
    // Lets the hardware layer prepare before an incoming link is accepted. The result is 0
    // whatever the hardware layer does.
    QJHWAL_BeforeScoAudioAccepted(handler->serviceId);
    return 0;
}

} // extern "C"
} // namespace quenta::sco
