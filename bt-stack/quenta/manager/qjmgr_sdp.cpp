// The remote service check: which profile services a remote device offers. One check at a time
// runs as a step machine on the manager worker: it obtains or borrows the device's link, sends
// the general search (or one search per pattern of the application's), asks each found record
// for its details and the device for its Device ID record when asked to, reports what it found,
// stores the device's service mask and releases or keeps the link. The kit's answers are copied
// in its callbacks and handled on the worker; every answer is read within its length.

#include <stackkit/sdp.h>

#include <quenta/qjdb.h>
#include <quenta/qjosal.h>
#include <quenta/qjosal_heap.h>
#include <quenta/qjutils.h>
#include <quenta/quenta_servicecheck.h>

#include "quenta/runtime/qjfree.h"
#include "quenta/base/qjcheck.h"
#include "quenta/manager/qjmgr_modules.h"
#include "quenta/manager/qjmgr_sdp_values.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace quenta::manager {
namespace {

// Limit per search, not per check. Further records are neither counted nor asked for details,
// though in the general search their classes still go into foundServices.
constexpr uint8_t kMaxHandles = 30;
constexpr uint32_t kStallMs = 30000;
// As interest value it lets every profile count, and in an extensive check it also leads on to the
// Device ID query after the last record.
constexpr uint32_t kEveryRecord = 0xFFFFFFFFu;
constexpr uint8_t kMaxServiceName = 40;
// Search::foundPatterns has 16 bits, one for each pattern, so a higher limit needs a wider field
// there.
constexpr uint8_t kMaxFoundPatterns = 16;

// The general search: every record (UUID L2CAP), at most 512 attribute bytes, attributes
// ServiceRecordHandle and ServiceClassIDList.
constexpr uint8_t kGeneralSearch[15] = {0x35, 0x03, 0x19, 0x01, 0x00, 0x02, 0x00, 0x35,
                                        0x06, 0x09, 0x00, 0x00, 0x09, 0x00, 0x01};
// A pattern search asks for the handles only.
constexpr uint8_t kPatternSearchTail[7] = {0x02, 0x00, 0x35, 0x03, 0x09, 0x00, 0x00};
// A record's details: ServiceClassIDList, ProtocolDescriptorList, BluetoothProfileDescriptorList,
// ServiceName, SupportedFeatures, at most 512 bytes.
constexpr uint8_t kDetailsTail[19] = {0x02, 0x00, 0x35, 0x0F, 0x09, 0x00, 0x01, 0x09, 0x00, 0x04,
                                      0x09, 0x00, 0x09, 0x09, 0x01, 0x00, 0x09, 0x03, 0x11};
// Read in this order by parseDetails. The class list has to stay first: without it the record is
// not reported and the rest is skipped. The order is ascending, as SDP lists attributes, because
// each parse resumes where the last one stopped.
constexpr uint16_t kDetailAttributes[] = {0x0001, 0x0004, 0x0009, 0x0100};

// The numeric order matters: QJMGRSDP_HandleStackSDPEvent takes every step below kStepDisconnect
// as one that an error of the kit may still end.
enum Step : uint32_t {
    kStepStart = 0,
    kStepServiceSearch = 1,
    kStepServiceSearchRsp = 2,
    kStepServiceSearchCont = 3,
    kStepServiceSearchExt = 4,
    kStepServiceSearchExtRsp = 5,
    kStepDeviceId = 6,
    kStepDeviceIdRsp = 7,
    kStepDisconnect = 8,
    kStepComplete = 9,
};

// Where the parse of a search answer stands between answers.
enum ParseSub : uint8_t { kNextHandle = 0, kHandleContinued = 1, kReadClass = 2, kClassContinued = 3 };

enum class Parsed { Complete, Continue, Malformed };

// The state of one check. startCheck clears it with memset, so zero must be a valid start value
// for each field, and no member may need a constructor or own memory at that moment.
struct Search {
    // Tells the checks apart: a step or an answer queued for a check that ended is not the next
    // check's.
    uint32_t serial;
    // The step the worker runs next, not the one that ran last. Steps set it before they queue the
    // worker or wait for an answer.
    uint32_t step;
    bool extensive;
    // When set, the link is released at the end of the check; otherwise it is kept for a while for
    // a following check.
    bool final;
    QJSTATUS_t result;
    bdAddr device;
    uint32_t interest;
    uint32_t foundServices;
    // Records counted over the whole check, across all pattern searches. It goes down again for
    // records whose class maps to no known service.
    uint8_t recordCount;
    // Records of the running search only, and so the number of valid entries in handles. Reset
    // before every new search.
    uint8_t queryRecordCount;
    uint8_t recordIndex;
    // Records that were counted but not reported; subtracted from recordCount in the final event.
    uint8_t ignoredCount;
    uint32_t handles[kMaxHandles];
    uint8_t parseSub;
    bool parseStarted;
    SdpQueryToken token;
    // The 4 byte record handle followed by the fixed tail: 4 + 19 = 23 bytes. It lives here as the
    // token points to it while the query runs.
    uint8_t request[sizeof kDetailsTail + 4];
    DidRecord deviceId;
    bool deviceIdFound;
    // The private copy of the kit's last answer; copyFailed when it could not be had.
    uint8_t* results;
    uint16_t resultsSize;
    bool copyFailed;
    // Offset of the next pattern to search for; the running one is at currentPattern, since this
    // has already moved on by then.
    uint16_t patternCursor;
    uint8_t patternNumber;
    uint16_t foundPatterns;
    uint16_t currentPattern; // offset of the pattern of the running search
    uint8_t currentPatternLength;
    uint8_t* patterns;       // the application's patterns, then room for one request
    uint8_t patternsLength;
    // Time the last query was sent, 0 when no query counts as running. QJMGRSDP_Stalled reads it.
    uint32_t queryTime;
    // The details of the record being queried.
    QUENTA_ServiceFound_t found;
    bool foundHasClass;
    bool foundIsSyncMl;
    bool foundHasObex;
    uint8_t detailIndex;
};

// The two records are used in turn, so the record of the check that just ended is left alone by
// the next one. `active` points to the running check, under the manager lock.
struct SdpModule {
    Search records[2];
    uint8_t next = 0;
    Search* active = nullptr;
    uint32_t lastSerial = 0;
    // Guards the results copy between the kit's callback and the worker that frees it.
    std::mutex copyMutex;
    // The check whose query the kit has yet to answer; a late answer to an ended one is dropped.
    Search* querying = nullptr;
    // The check waiting for the kit's Device ID answer (under copyMutex).
    Search* deviceIdTarget = nullptr;
};

SdpModule searches;

// Carries the serial instead of the record's address, so the worker can tell whether the check it
// belongs to is still the running one.
struct SdpEventCopy {
    uint8_t type;
    uint16_t errorCode;
    uint32_t serial;
};

bool searchExists()
{
    return searches.active != nullptr;
}

// Queues the next step of the check `serial` on the manager's worker.
void runStep(uint32_t code, uint32_t serial)
{
    // Each queued step gets its own heap copy of the serial, because the worker reads it after
    // this function has returned.
    auto* param = static_cast<uint32_t*>(QJOSAL_Malloc(sizeof(uint32_t)));
    if (!QJ_CHECK(kModule, param != nullptr, "pSerial")) {
        return;
    }
    *param = serial;
    QJMGRINT_StartWorkerWithParam(code, param);
}

// For the steps on the worker, where the running check cannot end under them.
void runWorker(const Search& s)
{
    runStep(QJMGRINT_CMD_SEARCH_STEP, s.serial);
}

// Zero means "no time set" in queryTime and sdpKeepTime, so a clock reading of 0 is stored as 1.
uint32_t nowNonZero()
{
    const uint32_t now = QJOSAL_Time();
    return now == 0 ? 1 : now;
}

// Fails the check with `status`; gives the manager lock back.
void failWith(Search& s, QJSTATUS_t status, Locked& locked)
{
    // Goes straight to COMPLETE without the DISCONNECT step, so the hold on the link is dropped
    // here if there is a link object.
    if (Acl* acl = findAcl(s.device)) {
        acl->sdpHold = false;
    }
    s.step = kStepComplete;
    s.result = status;
    locked.unlock();
    runWorker(s);
}

// Ends the queries and goes on to release the link; gives the manager lock back.
void toDisconnect(Search& s, QJSTATUS_t status, Locked& locked)
{
    s.step = kStepDisconnect;
    s.result = status;
    locked.unlock();
    runWorker(s);
}

BtStatus sendQuery(Search& s, SdpQueryMode mode)
{
    {
        // Entered before the query goes out, as the answer can come in the kit's context before
        // SDP_Query returns. stackSdpHandler would drop it if the check were not yet registered.
        std::lock_guard<std::mutex> copyLock(searches.copyMutex);
        searches.querying = &s;
    }
    const BtStatus status = SDP_Query(&s.token, mode);
    // The kit refused the query, so no answer is due and the registration is taken back.
    if (status != BT_STATUS_PENDING && status != BT_STATUS_SUCCESS) {
        std::lock_guard<std::mutex> copyLock(searches.copyMutex);
        searches.querying = nullptr;
    }
    return status;
}

bool patternsRemain(const Search& s)
{
    return s.patterns != nullptr && s.patternCursor < s.patternsLength;
}

// Makes sure of a link before any query. The next step is set first, so that
// QJMGRSDP_LinkConnection only has to queue the worker once the link is up.
void stepStart(Search& s, Locked& locked)
{
    // An extensive check without interest and without patterns asks for nothing but the Device ID
    // record.
    s.step = s.interest == 0 && s.patterns == nullptr && s.extensive ? kStepDeviceId : kStepServiceSearch;
    Acl* acl = findAcl(s.device);
    if (acl == nullptr) {
        acl = createAcl(s.device, true);
        if (acl == nullptr) {
            MGR_LOG(QJLOG_LEVEL_ERROR, "Search failed to create ACL object");
            failWith(s, QJSTATUS_NO_CONNECTION, locked);
            return;
        }
        // No step is queued here: the check sleeps until QJMGRSDP_LinkConnection reports how the
        // connection went.
        acl->sdpHold = true;
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Search will wait for ACL connected");
        s.result = QJSTATUS_OK;
        locked.unlock();
        return;
    }
    switch (acl->state) {
    case kLinkDisconnectingTo:
        // The link is still up and only marked for a later disconnect; that mark is taken back and
        // the link used as it is.
        setLinkState(*acl, kLinkConnected);
        [[fallthrough]];
    case kLinkConnected:
        acl->sdpHold = true;
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Search already connected to device");
        s.result = QJSTATUS_OK;
        locked.unlock();
        runWorker(s);
        return;
    case kLinkConnecting:
        acl->sdpHold = true;
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Search will wait for ACL connection");
        break;
    case kLinkConnectingDisconnecting:
    case kLinkDisconnecting:
        // The disconnect is under way and cannot be used or stopped, so the state asks for a new
        // connection afterwards.
        setLinkState(*acl, kLinkDisconnectingReconnect);
        acl->sdpHold = true;
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Search will reconnect device");
        break;
    case kLinkDisconnectingReconnect:
        acl->sdpHold = true;
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Search aborts pending disconnect and continues");
        break;
    default:
        MGR_LOG(QJLOG_LEVEL_ERROR, "qjmgr_Search, Invalid ACL state");
        failWith(s, QJSTATUS_ERROR, locked);
        return;
    }
    locked.unlock();
}

// The link of the check, or nullptr after failing the check (the manager lock given back then).
Acl* usableLink(Search& s, const char* stepName, Locked& locked)
{
    Acl* acl = findAcl(s.device);
    if (acl == nullptr) {
        MGR_LOG(QJLOG_LEVEL_ERROR, "%s, no ACL object available", stepName);
        failWith(s, QJSTATUS_NO_CONNECTION, locked);
        return nullptr;
    }
    // The link must be up and no earlier failure noted. This is where a failed connection, written
    // into the result by QJMGRSDP_LinkConnection, ends the check.
    if (acl->state != kLinkConnected || s.result != QJSTATUS_OK) {
        MGR_LOG(QJLOG_LEVEL_ERROR, "Connection failed");
        failWith(s, QJSTATUS_NO_CONNECTION, locked);
        return nullptr;
    }
    return acl;
}

// Sends one search: the general one, or the one for the next pattern of the application. With
// several patterns the machine returns here for each, after the details of the previous one's
// records.
void stepServiceSearch(Search& s, Locked& locked)
{
    Acl* acl = usableLink(s, "QJMGRSDP_SEARCH_STEP_SERVICE_SEARCH", locked);
    if (acl == nullptr) {
        return;
    }
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Search for service");
    if (s.patterns != nullptr) {
        // Only the bytes left after the cursor are offered for measuring. A length of 0 means no
        // valid pattern there, and the check ends with INVALID_PARAMETER.
        const uint16_t length = s.patternCursor < s.patternsLength
                                    ? QJUTILS_PatternLength(s.patterns + s.patternCursor,
                                                            static_cast<uint16_t>(s.patternsLength - s.patternCursor))
                                    : 0;
        if (length == 0) {
            MGR_LOG(QJLOG_LEVEL_ERROR, "User service search pattern is incorrect!");
            toDisconnect(s, QJSTATUS_INVALID_PARAMETER, locked);
            return;
        }
        MGR_LOG(QJLOG_LEVEL_DEBUG, "User defined service search pattern");
        // The request is built behind the patterns in the same block. startCheck made room for
        // this: twice the pattern length plus 9.
        uint8_t* request = s.patterns + s.patternsLength;
        // A data element sequence with its length in the next byte, then the pattern and the fixed
        // tail. A pattern of 3 bytes gives 2 + 3 + 7 = 12 bytes, the same as length + 9 below.
        request[0] = 0x35;
        request[1] = static_cast<uint8_t>(length);
        std::memcpy(request + 2, s.patterns + s.patternCursor, length);
        std::memcpy(request + 2 + length, kPatternSearchTail, sizeof kPatternSearchTail);
        s.token.parms = request;
        s.token.plen = static_cast<U16>(length + 9);
        s.currentPattern = s.patternCursor;
        s.currentPatternLength = static_cast<uint8_t>(length);
        ++s.patternNumber;
        s.patternCursor = static_cast<uint16_t>(s.patternCursor + length);
        // One zero byte between two patterns is a separator and is skipped. foundPatternsBlock
        // walks the patterns by the same rule, which keeps its numbering equal to patternNumber.
        if (s.patternCursor < s.patternsLength && s.patterns[s.patternCursor] == 0) {
            ++s.patternCursor;
        }
    } else {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Standard general service search, SoI: 0x%08X, ext: %d", s.interest,
                s.extensive ? 1 : 0);
        s.token.parms = kGeneralSearch;
        s.token.plen = sizeof kGeneralSearch;
    }
    s.queryRecordCount = 0;
    s.token.type = BSQT_SERVICE_SEARCH_ATTRIB_REQ;
    s.token.rm = acl->remoteDevice;
    acl->sdpKeepTime = 0;
    // The kit is told to keep its SDP client only when this check is the first to ask for it; a
    // link kept from a previous check already has that.
    const bool newlyKept = !acl->sdpKeepAlive;
    acl->sdpKeepAlive = true;
    BtRemoteDevice* remote = acl->remoteDevice;
    // The query is sent without the manager lock. The remote device pointer was read before, as
    // the link object must not be touched without it.
    locked.unlock();
    const BtStatus status = sendQuery(s, BSQM_FIRST);
    if (newlyKept && status == BT_STATUS_PENDING) {
        SDP_KeepClientAlive(remote, TRUE);
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Tell SDP to keep client alive");
    }
    locked.lock();
    s.result = QJUTILS_ConvertBlueSdkStatus(status);
    if (s.result != QJSTATUS_OK) {
        MGR_LOG(QJLOG_LEVEL_ERROR, "Search could not start! SDP_Query error code: %d", status);
        toDisconnect(s, s.result, locked);
        return;
    }
    // Set after the query was sent, yet in time: the answer is queued to the worker, which is
    // still busy with this step.
    s.step = kStepServiceSearchRsp;
    s.parseStarted = false;
    s.parseSub = kNextHandle;
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Search started OK");
    s.queryTime = nowNonZero();
    locked.unlock();
}

// Counts a record of the running search when there is room for its handle.
bool countRecord(Search& s)
{
    if (s.queryRecordCount >= kMaxHandles) {
        return false;
    }
    ++s.recordCount;
    ++s.queryRecordCount;
    return true;
}

// Asks the kit for one attribute of the answer and then switches the token to resume, so the next
// call goes on behind it instead of starting over.
BtStatus parseNext(Search& s, uint16_t attribute)
{
    s.token.attribId = attribute;
    s.token.uuid = 0;
    const BtStatus status = SDP_ParseAttributes(&s.token);
    s.token.mode = BSPM_RESUME;
    return status;
}

// The handles and classes of a search answer; the parse state carries over continuations.
Parsed parseSearch(Search& s)
{
    const bool userPatterns = s.patterns != nullptr;
    for (;;) {
        if (s.parseSub == kNextHandle || s.parseSub == kHandleContinued) {
            const BtStatus status = parseNext(s, 0x0000);
            if (status == BT_STATUS_SDP_CONT_STATE) {
                s.parseSub = kHandleContinued;
                return Parsed::Continue;
            }
            // No further handle in the answer: this is the normal end of the list.
            if (status == BT_STATUS_NOT_FOUND) {
                return Parsed::Complete;
            }
            // A handle is a 32-bit unsigned element: one header byte 0x0A and 4 bytes of value, 5
            // in all. Anything else is refused before the value is read.
            if (status != BT_STATUS_SUCCESS || s.token.availValueLen != 5 || s.token.valueBuff[0] != 0x0A) {
                return Parsed::Malformed;
            }
            const uint8_t* v = s.token.valueBuff + 1;
            const uint32_t handle = QJUTILS_LoadBE32(v);
            // The handle is stored at the next free place but counts only once countRecord raises
            // the number. A record of no interest is thus overwritten: if the first of two is
            // ignored, the second lands in handles[0] and the count is 1.
            if (s.queryRecordCount < kMaxHandles) {
                s.handles[s.queryRecordCount] = handle;
            }
            if (userPatterns) {
                if (countRecord(s) && s.patternNumber <= kMaxFoundPatterns) {
                    // Pattern numbers start at 1, so pattern 3 sets bit 2, value 4. Patterns
                    // beyond the sixteenth are searched but leave no mark.
                    s.foundPatterns = static_cast<uint16_t>(s.foundPatterns | (1u << (s.patternNumber - 1)));
                }
                s.parseSub = kNextHandle;
                continue;
            }
            s.parseSub = kReadClass;
        }
        const BtStatus status = parseNext(s, 0x0001);
        if (status == BT_STATUS_SDP_CONT_STATE) {
            s.parseSub = kClassContinued;
            return Parsed::Continue;
        }
        ElementView uuid;
        uint16_t profile = 0;
        bool syncMl = false;
        if (status != BT_STATUS_SUCCESS || !firstClassUuid(s.token.valueBuff, s.token.availValueLen, uuid) ||
            !uuidValue(uuid, profile, syncMl)) {
            return Parsed::Malformed;
        }
        const uint32_t bit = QJUTILS_ProfileToService(profile);
        // Every class found goes into the mask, of interest or not, since the mask describes the
        // device and is stored for it.
        s.foundServices |= bit;
        if (s.queryRecordCount < kMaxHandles && (s.interest == kEveryRecord || (s.interest & bit) != 0)) {
            countRecord(s);
            MGR_LOG(QJLOG_LEVEL_DEBUG, "SDP parse found profile: 0x%04X", profile);
        } else {
            MGR_LOG(QJLOG_LEVEL_DEBUG, "SDP parse profile ignored, not of interest: 0x%04X", profile);
        }
        s.parseSub = kNextHandle;
    }
}

void afterSearch(Search& s)
{
    // Details are read only in extensive checks and only if this search counted a record.
    // Otherwise the next pattern follows, or the end.
    if (s.extensive && s.queryRecordCount > 0) {
        s.step = kStepServiceSearchExt;
        s.recordIndex = 0;
    } else if (patternsRemain(s)) {
        s.step = kStepServiceSearch;
    } else {
        s.step = kStepDisconnect;
    }
}

// Points the token to the private copy for the parse, or reports once that the handler had no
// memory for it.
bool takeCopy(Search& s)
{
    std::lock_guard<std::mutex> copyLock(searches.copyMutex);
    if (s.copyFailed) {
        s.copyFailed = false;
        return false;
    }
    s.token.results = s.results;
    return true;
}

// Gives the manager lock back and takes the kit's answer: true with the copy, else false after
// going on to DISCONNECT for want of memory.
bool answerCopied(Search& s, Locked& locked)
{
    // The manager lock stays free from here on success too: the caller parses the answer without
    // it and takes it again to change the step.
    locked.unlock();
    if (takeCopy(s)) {
        return true;
    }
    MGR_LOG(QJLOG_LEVEL_ERROR, "No memory for the copy of the SDP answer");
    locked.lock();
    toDisconnect(s, QJSTATUS_NO_MEMORY, locked);
    return false;
}

// Sends the request without the manager lock and takes it again: true with the lock held when
// the kit took the request, else false after going on to DISCONNECT (the lock given back).
bool querySent(Search& s, SdpQueryMode mode, const char* failure, Locked& locked)
{
    const BtStatus status = sendQuery(s, mode);
    locked.lock();
    // Both pending and success mean the request was taken. The step is left to the caller, which
    // sets it where the next answer needs another one.
    if (status != BT_STATUS_PENDING && status != BT_STATUS_SUCCESS) {
        MGR_LOG(QJLOG_LEVEL_ERROR, "%s", failure);
        toDisconnect(s, QJUTILS_ConvertBlueSdkStatus(status), locked);
        return false;
    }
    s.queryTime = nowNonZero();
    return true;
}

// Asks for the rest of an answer; called and returning without the manager lock.
void continueQuery(Search& s, Locked& locked)
{
    if (querySent(s, BSQM_CONTINUE, "Search could not continue!", locked)) {
        locked.unlock();
    }
}

// Handles first answers and continuations alike. The answer is parsed without the manager lock,
// then the check asks for the rest, ends as malformed, or moves on.
void stepSearchResponse(Search& s, Locked& locked)
{
    if (!answerCopied(s, locked)) {
        return;
    }
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Search response - Len: %d", s.token.rLen);
    // Must be read before the step changes below: the first answer starts the parse, a
    // continuation picks up the state the kit saved.
    s.token.mode = s.step == kStepServiceSearchRsp ? BSPM_BEGINNING : BSPM_CONT_STATE;
    const Parsed parsed = parseSearch(s);
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Found %d service records", s.queryRecordCount);
    if (parsed == Parsed::Malformed) {
        MGR_LOG(QJLOG_LEVEL_ERROR, "Malformed SDP answer");
        locked.lock();
        toDisconnect(s, QJSTATUS_REMOTE_FAILURE, locked);
        return;
    }
    if (parsed == Parsed::Continue) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Continuation state, do query again.");
        // Makes the next answer enter this function with the continuation mode; parseSub tells
        // parseSearch where it stopped.
        s.step = kStepServiceSearchCont;
        continueQuery(s, locked);
        return;
    }
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Not continuation state.");
    locked.lock();
    afterSearch(s);
    locked.unlock();
    runWorker(s);
}

// Asks for the details of the record at recordIndex. stepSearchExtResponse raises the index and
// returns here until all handles of this search are done.
void stepSearchExt(Search& s, Locked& locked)
{
    Acl* acl = findAcl(s.device);
    if (acl == nullptr) {
        MGR_LOG(QJLOG_LEVEL_ERROR, "QJMGRSDP_SEARCH_STEP_SERVICE_SEARCH_EXT, no ACL object available");
        s.step = kStepComplete;
        s.result = QJSTATUS_NO_CONNECTION;
        locked.unlock();
        runWorker(s);
        return;
    }
    if (acl->state != kLinkConnected || s.result != QJSTATUS_OK) {
        MGR_LOG(QJLOG_LEVEL_ERROR, "Connection failed");
        failWith(s, QJSTATUS_NO_CONNECTION, locked);
        return;
    }
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Search for service specifics");
    const uint32_t handle = s.handles[s.recordIndex];
    QJUTILS_StoreBE32(s.request, handle);
    std::memcpy(s.request + 4, kDetailsTail, sizeof kDetailsTail);
    s.token.parms = s.request;
    s.token.plen = sizeof s.request;
    s.token.type = BSQT_SERVICE_ATTRIB_REQ;
    s.token.rm = acl->remoteDevice;
    locked.unlock();
    if (!querySent(s, BSQM_FIRST, "Search could not start!", locked)) {
        return;
    }
    s.step = kStepServiceSearchExtRsp;
    // A fresh result for each record, so no name, version or pointer of the previous one shows up
    // in its event.
    s.found = QUENTA_ServiceFound_t{};
    s.foundHasClass = false;
    s.foundIsSyncMl = false;
    s.foundHasObex = false;
    s.detailIndex = 0;
    s.parseStarted = false;
    locked.unlock();
}

// Puts one attribute into the result being built. False means the value does not have the expected
// form, which ends the whole check as a remote failure.
bool takeDetail(Search& s, uint16_t attribute, const uint8_t* value, uint32_t length)
{
    QUENTA_ServiceFound_t& f = s.found;
    switch (attribute) {
    case 0x0001: {
        ElementView uuid;
        uint16_t profile = 0;
        bool syncMl = false;
        if (!firstClassUuid(value, length, uuid) || !uuidValue(uuid, profile, syncMl)) {
            return false;
        }
        s.foundHasClass = true;
        s.foundIsSyncMl = syncMl;
        f.profile = profile;
        f.service = QJUTILS_ProfileToService(profile);
        // A class without a known service is still reported, as UNKNOWN with its UUID attached,
        // but not counted: 4 records with one such class give 3 in the final event.
        if (f.service == 0) {
            f.service = QUENTA_SERVICE_UNKNOWN;
            if (s.recordCount != 0) {
                --s.recordCount;
            }
            auto* ext = static_cast<QUENTA_ServiceExtInfo_t*>(QJOSAL_Malloc(sizeof(QUENTA_ServiceExtInfo_t)));
            if (ext == nullptr) {
                MGR_LOG(QJLOG_LEVEL_ERROR, "QJOSAL_Malloc failed");
            } else {
                *ext = QUENTA_ServiceExtInfo_t{};
                // The first byte is the one in front of the UUID's data, which tells its size; the
                // UUID itself follows.
                ext->uuid[0] = static_cast<uint8_t>(uuid.data[-1]);
                std::memcpy(ext->uuid + 1, uuid.data, uuid.size);
                f.extInfo = ext;
            }
        }
        return true;
    }
    case 0x0004:
        return readProtocols(value, length, f.protocolValue, s.foundHasObex);
    case 0x0009:
        return readProfileVersion(value, length, f.profileVersion);
    case 0x0100: {
        ElementView name;
        if (!readElement(value, length, name) || name.type != kTypeText) {
            return false;
        }
        // At most 40 bytes are taken. The field was zeroed for this record, so a shorter name is
        // followed by zeros.
        std::memcpy(f.serviceName, name.data, std::min<uint32_t>(name.size, kMaxServiceName));
        return true;
    }
    default:
        return true;
    }
}

// Header and bytes are one allocation, with pData pointing just behind the header, so freeing the
// block frees the bytes as well. Returns nullptr when memory is short.
QUENTA_ServicePatterns_t* patternBlock(const uint8_t* bytes, uint8_t length)
{
    auto* block = static_cast<QUENTA_ServicePatterns_t*>(QJOSAL_Malloc(sizeof(QUENTA_ServicePatterns_t) + length));
    if (block == nullptr) {
        return nullptr;
    }
    block->length = length;
    block->pData = reinterpret_cast<uint8_t*>(block + 1);
    block->pCursor = block->pData;
    std::memcpy(block->pData, bytes, length);
    return block;
}

// Raises the event for one record and hands its allocated parts over with it. The check must not
// use or free them afterwards.
void sendFound(Search& s)
{
    if (!s.foundHasClass) {
        return;
    }
    // A SyncML record that does not list OBEX among its protocols is not reported. No event takes
    // over extInfo here, so it is freed at once.
    if (s.foundIsSyncMl && !s.foundHasObex) {
        ++s.ignoredCount;
        QJOSAL_Free(s.found.extInfo);
        return;
    }
    s.found.device = s.device;
    if (s.patterns != nullptr) {
        uint8_t pattern[256];
        std::memcpy(pattern, s.patterns + s.currentPattern, s.currentPatternLength);
        // The reported pattern gets a closing zero, so one of 3 bytes is passed on with length 4.
        pattern[s.currentPatternLength] = 0;
        s.found.pattern = patternBlock(pattern, static_cast<uint8_t>(s.currentPatternLength + 1));
        if (s.found.pattern == nullptr) {
            MGR_LOG(QJLOG_LEVEL_ERROR, "QJOSAL_Malloc failed");
        }
    }
    QUENTA_ServiceFound_t event = s.found;
    raiseHandingOver(QUENTA_EVENT_SERVICE_FOUND, QUENTA_FID_SERVICE_CHECK, &event, sizeof event,
                     {event.pattern, event.extInfo, event.deviceIdInfo});
}

// The details of one record: each wanted attribute in turn, carried over continuations.
Parsed parseDetails(Search& s)
{
    // detailIndex survives between answers, so a continuation resumes at the attribute that was
    // cut off. An attribute the record does not have is passed over and its field stays zero.
    while (s.detailIndex < sizeof kDetailAttributes / sizeof kDetailAttributes[0]) {
        const uint16_t attribute = kDetailAttributes[s.detailIndex];
        s.token.attribId = attribute;
        s.token.uuid = 0;
        const BtStatus status = SDP_ParseAttributes(&s.token);
        s.token.mode = BSPM_RESUME;
        if (status == BT_STATUS_SDP_CONT_STATE) {
            return Parsed::Continue;
        }
        if (status == BT_STATUS_FAILED) {
            return Parsed::Malformed;
        }
        if (status == BT_STATUS_SUCCESS && !takeDetail(s, attribute, s.token.valueBuff, s.token.availValueLen)) {
            return Parsed::Malformed;
        }
        if (attribute == 0x0001 && !s.foundHasClass) {
            return Parsed::Complete; // a record without class list is not reported
        }
        ++s.detailIndex;
    }
    return Parsed::Complete;
}

void stepSearchExtResponse(Search& s, Locked& locked)
{
    if (!answerCopied(s, locked)) {
        return;
    }
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Search extensive response");
    // The step stays the same over continuations, so this flag and not the step tells the first
    // answer of a record from the following ones.
    s.token.mode = s.parseStarted ? BSPM_CONT_STATE : BSPM_BEGINNING;
    s.parseStarted = true;
    const Parsed parsed = parseDetails(s);
    if (parsed == Parsed::Malformed) {
        MGR_LOG(QJLOG_LEVEL_ERROR, "Malformed SDP answer");
        // The record is not reported, so the UUID that takeDetail may already have attached is
        // released here.
        QJOSAL_Free(s.found.extInfo);
        locked.lock();
        toDisconnect(s, QJSTATUS_REMOTE_FAILURE, locked);
        return;
    }
    if (parsed == Parsed::Continue) {
        continueQuery(s, locked);
        return;
    }
    sendFound(s);
    locked.lock();
    ++s.recordIndex;
    // Remaining records first, then remaining patterns, then the Device ID query if every record
    // was asked for. The order keeps handles and currentPattern valid for the records still being
    // read.
    if (s.recordIndex < s.queryRecordCount) {
        s.step = kStepServiceSearchExt;
    } else if (patternsRemain(s)) {
        s.step = kStepServiceSearch;
    } else {
        s.step = s.interest == kEveryRecord ? kStepDeviceId : kStepDisconnect;
    }
    locked.unlock();
    runWorker(s);
}

// Runs in the kit's context. The target is cleared at the first answer, so a second one, or one
// after the check ended, changes nothing.
void stackDeviceIdHandler(const DidQueryResult* result)
{
    std::lock_guard<std::mutex> copyLock(searches.copyMutex);
    if (Search* s = searches.deviceIdTarget) {
        searches.deviceIdTarget = nullptr;
        if (result->status == BT_STATUS_SUCCESS && result->numRecords > 0 && result->records != nullptr) {
            s->deviceId = result->records[0];
            s->deviceIdFound = true;
        } else {
            MGR_LOG(QJLOG_LEVEL_WARNING, "Failed getting Device Id (status:%d, num: %d)", result->status,
                    result->numRecords);
            s->deviceId = DidRecord{};
            // Marks the record as empty; stepDeviceIdResponse reports only vendor values below
            // 0xFFFF.
            s->deviceId.vendorId = 0xFFFF;
            s->deviceIdFound = false;
        }
        runStep(QJMGRINT_CMD_DEVICE_ID, s->serial);
    }
}

void stepDeviceId(Search& s, Locked& locked)
{
    Acl* acl = usableLink(s, "QJMGR_SEARCH_STEP_SERVICE_SEARCH_EXT", locked);
    if (acl == nullptr) {
        return;
    }
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Search for device ID");
    BtRemoteDevice* remote = acl->remoteDevice;
    locked.unlock();
    {
        std::lock_guard<std::mutex> copyLock(searches.copyMutex);
        // Set before the query starts, because the answer may arrive before DID_StartQuery
        // returns.
        searches.deviceIdTarget = &s;
    }
    const BtStatus status = DID_StartQuery(remote, stackDeviceIdHandler);
    locked.lock();
    if (status == BT_STATUS_PENDING || status == BT_STATUS_SUCCESS) {
        s.step = kStepDeviceIdRsp;
        s.queryTime = nowNonZero();
        locked.unlock();
        return;
    }
    {
        std::lock_guard<std::mutex> copyLock(searches.copyMutex);
        searches.deviceIdTarget = nullptr;
    }
    MGR_LOG(QJLOG_LEVEL_ERROR, "Device Id search could not start!");
    // The result is still OK here, since usableLink let the step pass. A Device ID query that
    // cannot start therefore does not fail the check.
    toDisconnect(s, s.result, locked);
}

// Copies one text with a closing zero and moves `at` behind it, so the next text follows directly:
// a text of 5 bytes advances it by 6. The cap matches the room reserved by the caller.
char* copyText(char*& at, const uint8_t* text, uint8_t length)
{
    char* start = at;
    const uint8_t n = std::min<uint8_t>(length, DEVID_MAX_SERV_DESC_LEN);
    std::memcpy(at, text, n);
    at[n] = '\0';
    at += n + 1;
    return start;
}

// Reports the Device ID as a found service of its own, with service 0. Without a usable record or
// without memory the event is left out and the check goes on to its end.
void stepDeviceIdResponse(Search& s, Locked& locked)
{
    locked.unlock();
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Device Id search response");
    DidRecord d{};
    bool found = false;
    {
        // The handler writes these fields under the same mutex, so they are copied out once and
        // used without it.
        std::lock_guard<std::mutex> copyLock(searches.copyMutex);
        d = s.deviceId;
        found = s.deviceIdFound;
    }
    if (found && d.vendorId < 0xFFFF) {
        // One block for the structure and its three texts, each at its largest size plus a zero.
        // The text pointers lead into this block, so it is freed as a whole.
        const uint32_t size = sizeof(QUENTA_DeviceIdInfo_t) + 3 * (DEVID_MAX_SERV_DESC_LEN + 1);
        auto* info = static_cast<QUENTA_DeviceIdInfo_t*>(QJOSAL_Malloc(size));
        if (info != nullptr) {
            std::memset(info, 0, size);
            info->specificationId = d.specificationId;
            info->vendorId = d.vendorId;
            info->vendorIdSource = d.vendorIdSource;
            info->productId = d.productId;
            info->version = d.version;
            char* texts = reinterpret_cast<char*>(info + 1);
            info->serviceDescription = copyText(texts, d.serviceDescription, d.serviceDescriptionLen);
            info->documentationUrl = copyText(texts, d.documentationUrl, d.documentationUrlLen);
            info->clientExecutableUrl = copyText(texts, d.clientExecutableUrl, d.clientExecutableUrlLen);
            MGR_LOG(QJLOG_LEVEL_DEBUG, "Device ID vendor:0x%04x/%d, product:0x%04x, version:0x%04x (%s)", d.vendorId,
                    d.vendorIdSource, d.productId, d.version, info->serviceDescription);
            QUENTA_ServiceFound_t event{};
            event.device = s.device;
            event.service = 0;
            event.profile = QUENTA_PROFILE_DEVICE_ID;
            event.deviceIdInfo = info;
            raiseHandingOver(QUENTA_EVENT_SERVICE_FOUND, QUENTA_FID_SERVICE_CHECK, &event, sizeof event, {info});
        }
    }
    locked.lock();
    s.step = kStepDisconnect;
    locked.unlock();
    runWorker(s);
}

// Gives the link back or keeps it, then goes on to COMPLETE. queryTime is cleared so the check no
// longer counts as stalled.
void stepDisconnect(Search& s, Locked& locked)
{
    s.step = kStepComplete;
    s.queryTime = 0;
    Acl* acl = findAcl(s.device);
    if (acl == nullptr) {
        locked.unlock();
    } else if (s.final) {
        // The marks are cleared before the link is looked at, as they are what this check holds it
        // with.
        acl->sdpHold = false;
        acl->sdpKeepAlive = false;
        acl->sdpKeepTime = 0;
        checkAclConnectionAndDisconnect(*acl);
        BtRemoteDevice* remote = acl->remoteDevice;
        locked.unlock();
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Disconnect SDP if ACL is unused");
        SDP_KeepClientAlive(remote, FALSE);
    } else {
        // The time starts the short period in which a following check can use the same link;
        // stepServiceSearch clears it again.
        acl->sdpKeepTime = nowNonZero();
        locked.unlock();
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Keeping ACL for next SDP for a short period");
    }
    runWorker(s);
}

// Collects the patterns that matched, each followed by a zero. With patterns 1 and 3 found the
// mask is 5, and the block holds these two in their order. Returns nullptr if none matched.
QUENTA_ServicePatterns_t* foundPatternsBlock(const Search& s)
{
    // Large enough: the patterns take at most 255 bytes together and at most 16 zeros are added,
    // 271 in all.
    uint8_t bytes[512];
    uint16_t length = 0;
    uint16_t cursor = 0;
    for (uint8_t number = 1; cursor < s.patternsLength && number <= kMaxFoundPatterns; ++number) {
        const uint16_t patternLength =
            QJUTILS_PatternLength(s.patterns + cursor, static_cast<uint16_t>(s.patternsLength - cursor));
        if (patternLength == 0) {
            break;
        }
        if ((s.foundPatterns & (1u << (number - 1))) != 0) {
            std::memcpy(bytes + length, s.patterns + cursor, patternLength);
            length = static_cast<uint16_t>(length + patternLength);
            bytes[length++] = 0;
        }
        cursor = static_cast<uint16_t>(cursor + patternLength);
        if (cursor < s.patternsLength && s.patterns[cursor] == 0) {
            ++cursor;
        }
    }
    // The block's length is one byte, so whatever goes beyond 255 bytes is cut off.
    return length == 0 ? nullptr : patternBlock(bytes, static_cast<uint8_t>(std::min<uint16_t>(length, 255)));
}

void storeServices(const Search& s)
{
    QJDB_DeviceRecord_t* record = QJDB_ReadRecordLock(&s.device);
    if (record == nullptr) {
        return;
    }
    // Written only when the mask differs. Both paths release the record, which was handed out
    // locked.
    if (record->services != s.foundServices) {
        record->services = s.foundServices;
        QJDB_UpdateRecordRelease(record);
    } else {
        QJDB_RecordRelease(record);
    }
}

// The only place where a check ends: it builds the final event, frees what the check owns, clears
// `active` and raises the event last.
void stepComplete(Search& s, Locked& locked)
{
    locked.unlock();
    s.queryTime = 0;
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Search is complete");
    QUENTA_ServiceCheckComplete_t event{};
    event.device = s.device;
    event.status = s.result;
    event.services = s.foundServices;
    // Limited so that it cannot fall below zero: 3 records with 1 ignored give 2, and 1 record
    // with 2 ignored gives 0.
    event.records = static_cast<uint8_t>(s.recordCount - std::min(s.recordCount, s.ignoredCount));
    if (s.patterns != nullptr && s.recordCount != 0) {
        event.patterns = foundPatternsBlock(s);
    }
    // Only a complete general search knows the device's services. A failed check, or one for
    // patterns, would replace the stored mask with a partial one.
    if (s.result == QJSTATUS_OK && s.patterns == nullptr) {
        storeServices(s);
    }
    quenta::freeOptional(s.patterns);
    s.patterns = nullptr;
    {
        std::lock_guard<std::mutex> copyLock(searches.copyMutex);
        // From here on the handlers find no check to answer to, so the results buffer can be freed
        // under the same mutex.
        searches.querying = nullptr;
        searches.deviceIdTarget = nullptr;
        quenta::freeOptional(s.results);
        s.results = nullptr;
        s.resultsSize = 0;
    }
    locked.lock();
    // Cleared before the event is raised, so an application that reacts with a new check is not
    // told that one is still active.
    searches.active = nullptr;
    locked.unlock();
    raise(QUENTA_EVENT_SERVICE_CHECK_COMPLETE, QUENTA_FID_SERVICE_CHECK, &event, sizeof event);
}

// The kit's answer to a query, in the kit's context: the answer is copied before the callback
// ends, as the kit's buffer is only valid until then.
void stackSdpHandler(const SdpQueryEvent* event)
{
    auto* s = static_cast<Search*>(event->token->context);
    {
        std::lock_guard<std::mutex> copyLock(searches.copyMutex);
        // Only the check registered by sendQuery gets its answer. Clearing it below makes each
        // query take one answer.
        if (searches.querying != s) {
            return;
        }
        searches.querying = nullptr;
        if (event->eType == SDEVENT_QUERY_RSP) {
            const uint16_t length = s->token.rLen;
            // The buffer grows only when needed and with 16 bytes to spare: an answer of 500 bytes
            // allocates 516, and a later one of 510 fits without a new block.
            if (s->results == nullptr || s->resultsSize < length) {
                const uint32_t size = length + 16u;
                auto* grown = static_cast<uint8_t*>(QJOSAL_Malloc(size));
                if (grown != nullptr) {
                    quenta::freeOptional(s->results);
                    s->results = grown;
                    s->resultsSize = static_cast<uint16_t>(std::min<uint32_t>(size, 0xFFFF));
                }
            }
            if (s->results != nullptr && s->resultsSize >= length) {
                std::memcpy(s->results, s->token.results, length);
                s->token.results = s->results;
            } else {
                // Length and pointer are cleared too, so nothing can read the kit's buffer later.
                // takeCopy turns the mark into a NO_MEMORY result on the worker.
                s->copyFailed = true;
                s->token.results = nullptr;
                s->token.rLen = 0;
            }
        }
    }
    auto* copy = static_cast<SdpEventCopy*>(QJOSAL_Malloc(sizeof(SdpEventCopy)));
    if (copy == nullptr) {
        return;
    }
    copy->type = event->eType;
    copy->errorCode = event->errorCode;
    copy->serial = s->serial;
    QJMGRINT_StartWorkerWithParam(QJMGRINT_CMD_SDP_EVENT, copy);
}

// Starts a check when none runs; gives the manager lock back.
QJSTATUS_t startCheck(const bdAddr* device, uint32_t remoteServiceInterest,
                      const QUENTA_ServiceSearchPattern_t* patterns, Boolean extensive, Boolean final, Locked& locked)
{
    // The refusals come before anything is allocated or changed, so a running check is not
    // disturbed.
    if (QJMGRINT_CurrentState() == QJMGR_STATE_HCI_FAILURE) {
        locked.unlock();
        MGR_LOG(QJLOG_LEVEL_WARNING, "Attempting to start service check in a HCI Failure state");
        return QJSTATUS_NOT_ALLOWED;
    }
    if (searchExists()) {
        locked.unlock();
        MGR_LOG(QJLOG_LEVEL_WARNING, "Service search already active");
        return QJSTATUS_BUSY;
    }
    uint8_t* copy = nullptr;
    // A missing structure, a null pattern pointer and a length of 0 all mean the general search.
    const uint8_t length = patterns != nullptr && patterns->pPattern != nullptr ? patterns->length : 0;
    if (length != 0) {
        // Room for the patterns and for one request with the longest of them: a pattern set of 20
        // bytes gets 49, where 20 + 9 bytes serve the request.
        copy = static_cast<uint8_t*>(QJOSAL_Malloc(length * 2u + 9u));
        if (copy == nullptr) {
            locked.unlock();
            MGR_LOG(QJLOG_LEVEL_ERROR, "No memory for the service search patterns");
            return QJSTATUS_NO_MEMORY;
        }
        std::memcpy(copy, patterns->pPattern, length);
    }
    Search& s = searches.records[searches.next];
    // Alternates between 0 and 1.
    searches.next = static_cast<uint8_t>(1 - searches.next);
    std::memset(&s, 0, sizeof s);
    s.device = *device;
    s.interest = remoteServiceInterest;
    s.extensive = extensive != FALSE;
    s.final = final != FALSE;
    s.step = kStepStart;
    s.result = QJSTATUS_OK;
    s.patterns = copy;
    s.patternsLength = length;
    s.token.callback = stackSdpHandler;
    s.token.context = &s;
    // Counted up for each check and not reset by QJMGRSDP_Init, so steps still queued from an
    // earlier check do not match the new one.
    s.serial = ++searches.lastSerial;
    searches.active = &s;
    // Read while the lock is held; once it is given back the record may change.
    const uint32_t serial = s.serial;
    locked.unlock();
    runStep(QJMGRINT_CMD_SEARCH_STEP, serial);
    return QJSTATUS_OK;
}

} // namespace
} // namespace quenta::manager

using namespace quenta;
using namespace quenta::manager;

extern "C" {

void QJMGRSDP_Init(void)
{
    Locked locked;
    searches.next = 0;
    searches.active = nullptr;
}

// Runs exactly one step of the active check. The step gives the lock back itself and queues the
// next one, or leaves the check waiting for the link or for an answer.
void QJMGRSDP_SearchStepMachine(const void* param)
{
    Locked locked;
    Search* s = searches.active;
    if (s == nullptr) {
        return;
    }
    // Steps can still be in the queue when their check has ended. The serial keeps them from
    // driving the check that came after it.
    if (param == nullptr || *static_cast<const uint32_t*>(param) != s->serial) {
        locked.unlock();
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Step of a check that ended, dropped");
        return;
    }
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Search step %d", static_cast<int>(s->step));
    switch (s->step) {
    case kStepStart:
        stepStart(*s, locked);
        break;
    case kStepServiceSearch:
        stepServiceSearch(*s, locked);
        break;
    case kStepServiceSearchRsp:
    case kStepServiceSearchCont:
        stepSearchResponse(*s, locked);
        break;
    case kStepServiceSearchExt:
        stepSearchExt(*s, locked);
        break;
    case kStepServiceSearchExtRsp:
        stepSearchExtResponse(*s, locked);
        break;
    case kStepDeviceId:
        stepDeviceId(*s, locked);
        break;
    case kStepDeviceIdRsp:
        stepDeviceIdResponse(*s, locked);
        break;
    case kStepDisconnect:
        stepDisconnect(*s, locked);
        break;
    case kStepComplete:
        stepComplete(*s, locked);
        break;
    default:
        s->result = QJSTATUS_ERROR;
        stepComplete(*s, locked);
        break;
    }
}

void QJMGRSDP_HandleStackSDPEvent(uint8_t type, uint32_t serial)
{
    Locked locked;
    Search* s = searches.active;
    if (s == nullptr) {
        return;
    }
    if (s->serial != serial) {
        locked.unlock();
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Answer to a check that ended, dropped");
        return;
    }
    if (type == SDEVENT_QUERY_RSP) {
        // The step machine takes the lock itself and checks the serial again, so the lock is given
        // back first.
        locked.unlock();
        QJMGRSDP_SearchStepMachine(&serial);
        return;
    }
    if (type == SDEVENT_QUERY_ERR || type == SDEVENT_QUERY_FAILED) {
        // An error during a query sends the check to release its link: step 5 becomes 8. If it is
        // already releasing or complete, step and result stay as they are.
        if (s->step < kStepDisconnect) {
            s->step = kStepDisconnect;
            s->result = QJSTATUS_REMOTE_FAILURE;
        }
        locked.unlock();
        runWorker(*s);
        return;
    }
    locked.unlock();
    MGR_LOG(QJLOG_LEVEL_WARNING, "iA unexpected SDP event: %d", type);
}

Boolean QJMGRSDP_SearchIsActive(void)
{
    Locked locked;
    return searchExists() ? TRUE : FALSE;
}

// Writes the address only when a check is active; on FALSE the caller's variable is unchanged.
Boolean QJMGRSDP_GetSearchDevice(bdAddr* device)
{
    Locked locked;
    if (!searchExists()) {
        return FALSE;
    }
    *device = searches.active->device;
    return TRUE;
}

Boolean QJMGRSDP_Stalled(void)
{
    Locked locked;
    const Search* s = searches.active;
    // True once the last query is more than 30 seconds old. Sent at 10000, it is not stalled at
    // 40000 but is at 40001. The unsigned difference also holds when the clock wraps.
    return s != nullptr && s->queryTime != 0 && QJOSAL_Time() - s->queryTime > kStallMs ? TRUE : FALSE;
}

// Called with the outcome of a connection. A failure is mostly just noted in the result: the step
// queued here then finds it in usableLink and ends the check.
void QJMGRSDP_LinkConnection(Boolean success)
{
    Locked locked;
    Search* s = searches.active;
    if (s == nullptr) {
        return;
    }
    if (success) {
        s->result = QJSTATUS_OK;
    } else if (s->step == kStepStart) {
        s->step = kStepComplete;
        s->result = QJSTATUS_NO_CONNECTION;
    } else {
        s->result = QJSTATUS_NO_CONNECTION;
    }
    // A check waiting for an answer goes on with that answer (or the kit's failure of it).
    const bool waiting = s->step == kStepServiceSearchRsp || s->step == kStepServiceSearchCont ||
                         s->step == kStepServiceSearchExtRsp || s->step == kStepDeviceIdRsp;
    // Read under the lock, as the check may end on the worker as soon as the lock is given back.
    const uint32_t serial = s->serial;
    locked.unlock();
    if (!waiting) {
        runStep(QJMGRINT_CMD_SEARCH_STEP, serial);
    }
}

// Changes the result only and queues nothing. A status other than OK makes the next step that
// needs the link fail.
void QJMGRSDP_SetResult(QJSTATUS_t status)
{
    Locked locked;
    if (searches.active != nullptr) {
        searches.active->result = status;
    }
}

// Only marks the check as complete. Freeing its memory and raising the final event is left to
// stepComplete on the worker, so no step loses its data while it runs.
void QJMGRSDP_Abort(QJSTATUS_t status)
{
    Locked locked;
    Search* s = searches.active;
    if (s == nullptr) {
        return;
    }
    s->step = kStepComplete;
    s->result = status;
    const uint32_t serial = s->serial;
    locked.unlock();
    runStep(QJMGRINT_CMD_SEARCH_STEP, serial);
}

void QJMGRSDP_HandleHCIError(void)
{
    QJMGRSDP_Abort(QJSTATUS_ERROR);
}

QJSTATUS_t QJMGR_ServiceCheck(const bdAddr* device, uint32_t remoteServiceInterest,
                              const QUENTA_ServiceSearchPattern_t* patterns, Boolean extensive, Boolean final)
{
    if (!QJMGR_IsStateActive()) {
        return QJSTATUS_NOT_ALLOWED;
    }
    Locked locked;
    // Inquiry and running check are tested under one hold of the lock, which startCheck takes over
    // and gives back. Two callers can thus not both start a check.
    if (inquiryActive()) {
        locked.unlock();
        MGR_LOG(QJLOG_LEVEL_WARNING, "Service search not allowed during inquiry");
        return QJSTATUS_NOT_ALLOWED;
    }
    return startCheck(device, remoteServiceInterest, patterns, extensive, final, locked);
}

} // extern "C"

namespace quenta::manager {

// Unpacks what stackSdpHandler queued. The parameter is only read here, not freed, and the serial
// decides whether it still matters.
void handleSdpWorkerEvent(void* param)
{
    if (param != nullptr) {
        const auto* copy = static_cast<const SdpEventCopy*>(param);
        QJMGRSDP_HandleStackSDPEvent(copy->type, copy->serial);
    }
}

} // namespace quenta::manager
