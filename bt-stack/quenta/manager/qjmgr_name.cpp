// The remote name search for the rest of the manager: names of single devices, read one request
// at a time after a link comes up and for pairing requests, kept for 5 minutes, stored in the
// device records, and the pairing request raised once the name of the device to pair is known.

#include <stackkit/me.h>
#include <stackkit/remote.h>

#include <quenta/qjdb.h>
#include <quenta/qjosal.h>
#include <quenta/qjosal_heap.h>
#include <quenta/qjtime.h>

#include "quenta/manager/qjmgr_modules.h"

#include <cstring>
#include <memory>
#include <vector>

namespace quenta::manager {
namespace {

// Passed to the timer at registration and compared in delayTimer, which ignores any other context.
constexpr uint32_t kDelayTag = 1;
// Pause before the worker looks for the next queued name, used after a new request and after each
// answer.
constexpr uint32_t kDelayMs = 100;
constexpr uint32_t kKeepMs = 300000;

// An entry goes from kQueued to kSent when the kit takes the request, then to kKnown or kFailed. A
// later nameSearchStart can put a known or failed entry back to kQueued.
enum EntryState : uint32_t { kQueued = 0, kSent = 1, kFailed = 2, kKnown = 3 };

// One entry per device address. It owns the name and, while a request is under way, the token;
// both come from QJOSAL_Malloc and must be freed before the entry is erased, as it has no
// destructor for them.
struct Entry {
    bdAddr addr{};
    uint32_t state = kQueued;
    uint32_t time = 0;
    char* name = nullptr;
    BtRemoteNameToken* token = nullptr;
};

// The entries are held by pointer, so an Entry found by address stays where it is when the vector
// grows. It is valid only until nameSearchClean erases it, hence only under the manager lock.
struct NameSearch {
    std::vector<std::unique_ptr<Entry>> entries;
    uint8_t timer = QJTIME_INVALID_ID;
};

NameSearch names;

// The source needs no terminator: a name of 3 bytes takes 4, the last one the added zero. Returns
// nullptr when memory is short; otherwise the copy must be released with QJOSAL_Free.
char* copyName(const char* text, size_t length)
{
    auto* copy = static_cast<char*>(QJOSAL_Malloc(static_cast<uint32_t>(length + 1)));
    if (copy != nullptr) {
        memcpy(copy, text, length);
        copy[length] = '\0';
    }
    return copy;
}

void dropName(Entry& entry)
{
    if (entry.name != nullptr) {
        QJOSAL_Free(entry.name);
        entry.name = nullptr;
    }
}

// The caller holds the manager lock, for the search and for as long as it uses the returned
// pointer.
Entry* find(const bdAddr& address)
{
    for (auto& entry : names.entries) {
        if (sameAddr(entry->addr, address)) {
            return entry.get();
        }
    }
    return nullptr;
}

// Runs in the timer's context and only queues the worker command; the request itself is sent from
// there.
void delayTimer(uint32_t context, uint32_t)
{
    if (context == kDelayTag) {
        QJMGRINT_StartWorker(QJMGRINT_CMD_NAME_SEARCH);
    }
}

// Does nothing without a registered timer, which covers calls after nameDeInit.
void startDelay()
{
    if (names.timer != QJTIME_INVALID_ID) {
        QJTIME_TimerStart(names.timer, 0, kDelayMs, FALSE);
    }
}

void nameSearchCommandHandler(const BtEvent* event)
{
    if (!QJMGRINT_IsQjmgrStateValid()) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "Ignore name search event in bgmgr state %s", QJMGRINT_CurrentStateAsString());
        return;
    }
    // The event is copied and passed on, so the entries are changed on the worker and not inside
    // the kit's callback.
    StackEvent* copy = copyEvent(event);
    if (copy != nullptr) {
        QJMGRINT_StartWorkerWithParam(QJMGRINT_CMD_NAME_RESULT, copy);
    }
}

// Under the lock: the pairing module waits for this device's name.
bool pairingWaitsFor(const bdAddr& address)
{
    const PairingState& p = pairing();
    return p.waitName && sameAddr(p.btAuth.request.device, address);
}

} // namespace

void nameInit()
{
    names.entries.clear();
    names.timer = QJTIME_TimerRegister(delayTimer, kDelayTag);
    QJ_CHECK(kModule, names.timer != QJTIME_INVALID_ID, "QJTIME_INVALID_ID != timerNameSearchDelay");
}

void nameDeInit()
{
    // The timer goes first, so startDelay can no longer arm it while the list is being emptied.
    if (names.timer != QJTIME_INVALID_ID) {
        QJTIME_TimerDeRegister(names.timer);
        names.timer = QJTIME_INVALID_ID;
    }
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Deinit: Name search");
    nameSearchClean(true);
}

// Adds the device or decides what to do with its existing entry, then arms the delay. An entry
// already queued or sent is left as it is, so asking twice for one device gives one request.
void nameSearchStart(const bdAddr& address, bool forPairing)
{
    char* forRequest = nullptr;
    bool raiseNow = false;
    {
        Locked locked;
        Entry* entry = find(address);
        if (entry == nullptr) {
            auto added = std::make_unique<Entry>();
            added->addr = address;
            names.entries.push_back(std::move(added));
        } else {
            MGR_LOG(QJLOG_LEVEL_DEBUG, "Name search state: %d", static_cast<int>(entry->state));
            if (entry->state == kFailed) {
                entry->state = kQueued;
            } else if (entry->state == kKnown && forPairing && pairingWaitsFor(address)) {
                // The pairing module is waiting and the name is already there: it is raised at
                // once from a copy, and the new time keeps the entry for another full period. No
                // new request is made.
                forRequest = copyName(entry->name, strlen(entry->name));
                entry->time = QJOSAL_Time();
                raiseNow = true;
            } else if (entry->state == kKnown) {
                // A known name asked for again outside such a pairing is dropped and read afresh,
                // since the remote device may have changed it.
                dropName(*entry);
                entry->state = kQueued;
            }
        }
    }
    // Raised after the lock is given back, which is why the name was copied inside the block.
    if (raiseNow) {
        raisePairingRequest(forRequest);
    }
    startDelay();
}

// Sends at most one request per call. A request in kSent ends the call early; nameSearchComplete
// then arms the delay that brings the worker back for the next queued entry.
void nameSearch()
{
    if (!QJMGRINT_IsQjmgrStateValid()) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "Ignore name search in bgmgr state %s", QJMGRINT_CurrentStateAsString());
        return;
    }
    {
        Locked locked;
        for (auto& entry : names.entries) {
            if (entry->state == kSent) {
                return; // one request at a time
            }
        }
        for (auto& entry : names.entries) {
            if (entry->state != kQueued) {
                continue;
            }
            // The token lives on the heap because the kit uses it until its callback, long after
            // this function has returned. The entry keeps it until nameSearchComplete or
            // nameSearchClean frees it.
            auto* token = static_cast<BtRemoteNameToken*>(QJOSAL_Malloc(sizeof(BtRemoteNameToken)));
            if (token == nullptr) {
                return;
            }
            *token = BtRemoteNameToken{};
            token->callback = nameSearchCommandHandler;
            token->bdAddr = kitAddr(entry->addr);
            const BtStatus status = ME_GetRemoteDeviceName(token);
            // Only a pending request has an answer to wait for. For any other status the token is
            // not kept and is freed here.
            if (status == BT_STATUS_PENDING) {
                MGR_LOG(QJLOG_LEVEL_DEBUG, "Searching for remote name started");
                entry->token = token;
                entry->state = kSent;
            } else {
                MGR_LOG(QJLOG_LEVEL_WARNING, "Searching for remote name failed (%d)", status);
                entry->state = kFailed;
                QJOSAL_Free(token);
            }
            return;
        }
        MGR_LOG(QJLOG_LEVEL_DEBUG, "No more names to search for");
    }
    // Reached only when nothing is queued or sent. It takes the lock itself, so it is called
    // outside the block above.
    nameSearchClean(false);
}

// Runs on the entry of the answering device: frees the token, stores the result under the lock,
// then updates the database and raises the pairing request from private copies without it.
void nameSearchComplete(const StackEvent& event)
{
    if (!QJMGRINT_IsQjmgrStateValid()) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "Ignore name search event in bgmgr state %s", QJMGRINT_CurrentStateAsString());
        return;
    }
    char* stored = nullptr;
    char* forRequest = nullptr;
    bool raiseEvent = false;
    {
        Locked locked;
        Entry* entry = find(event.addr);
        if (entry == nullptr) {
            return;
        }
        if (QJ_CHECK(kModule, entry->token == event.token, "pNameSearchCommandToken == token")) {
            QJOSAL_Free(entry->token);
            entry->token = nullptr;
        }
        // Read whatever the outcome of the search: when the name could not be had, the waiting
        // pairing request is still raised, with a null name.
        raiseEvent = pairingWaitsFor(event.addr);
        // An answer without error but with an empty name counts as failed too.
        if (event.errCode == 0 && event.resultLength > 0) {
            dropName(*entry);
            entry->state = kKnown;
            entry->name = copyName(reinterpret_cast<const char*>(event.result), event.resultLength);
            entry->time = QJOSAL_Time();
            if (entry->name != nullptr) {
                stored = copyName(entry->name, strlen(entry->name));
                if (raiseEvent) {
                    forRequest = copyName(entry->name, strlen(entry->name));
                }
            }
        } else {
            MGR_LOG(QJLOG_LEVEL_INFO, "Name search failed - mark record");
            MGR_LOG(QJLOG_LEVEL_INFO, " Device:   0x%02X:%02X:%02X:%02X:%02X:%02X", event.addr.addr[5],
                    event.addr.addr[4], event.addr.addr[3], event.addr.addr[2], event.addr.addr[1], event.addr.addr[0]);
            entry->state = kFailed;
        }
    }
    if (stored != nullptr) {
        QJDB_UpdateName(&event.addr, stored);
        QJOSAL_Free(stored);
    }
    if (raiseEvent) {
        raisePairingRequest(forRequest);
    }
    startDelay();
}

// Returns a copy of the known name that the caller must free, or nullptr when no name is known.
// The copy is returned even if the database record could not be had.
char* nameToDb(const bdAddr& address)
{
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Checking for device name in name search list");
    char* copy = nullptr;
    {
        Locked locked;
        Entry* entry = find(address);
        if (entry == nullptr || entry->state != kKnown || entry->name == nullptr) {
            return nullptr;
        }
        copy = copyName(entry->name, strlen(entry->name));
    }
    if (copy == nullptr) {
        return nullptr;
    }
    QJDB_DeviceRecord_t* record = QJDB_ReadRecordLock(&address);
    if (record == nullptr) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "Failed to add device \"%s\" database record", copy);
    } else if (strncmp(record->name, copy, QJDB_NAME_BYTES) != 0) {
        // strncpy does not terminate a name that fills the field, so one byte is kept back and set
        // to zero.
        strncpy(record->name, copy, QJDB_NAME_BYTES - 1);
        record->name[QJDB_NAME_BYTES - 1] = '\0';
        record->nameValid = 1;
        // The record was handed out locked, so each path with a record releases it exactly once:
        // with an update when the name changed, without one when it did not.
        QJDB_UpdateRecordRelease(record);
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Device \"%s\" now updated to database", copy);
    } else {
        QJDB_RecordRelease(record);
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Device \"%s\" in database", copy);
    }
    return copy;
}

void nameSearchClean(bool all)
{
    Locked locked;
    const uint32_t now = QJOSAL_Time();
    int cleaned = 0;
    for (auto it = names.entries.begin(); it != names.entries.end();) {
        Entry& entry = **it;
        // Queued and sent entries do not go stale. The unsigned difference stays right when the
        // clock wraps. A name stored at 10000 is kept at 310000 and removed at 310001.
        const bool stale = (entry.state == kFailed || entry.state == kKnown) && now - entry.time > kKeepMs;
        if (!all && !stale) {
            ++it;
            continue;
        }
        dropName(entry);
        // A token still present means the kit has not answered, which is expected only while the
        // manager shuts down.
        if (entry.token != nullptr) {
            MGR_LOG(QJLOG_LEVEL_WARNING, "Releasing search cmd token");
            QJ_CHECK(kModule, QJMGRINT_CurrentState() == QJMGR_STATE_DEINIT, "QJMGR_STATE_DEINIT == qjmgr.state");
            QJOSAL_Free(entry.token);
        }
        // erase gives the next element, so the iterator must not be advanced as well.
        it = names.entries.erase(it);
        ++cleaned;
    }
    if (cleaned > 0) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Cleaned out %d devices", cleaned);
    }
}

} // namespace quenta::manager
