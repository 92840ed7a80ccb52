// The device database: records in memory in two lists of nodes under one lock, loaded through the
// application's storage callbacks when the stack kit opens the database and handed back to the
// application's write callback one private copy at a time on the worker lane. Changes made within
// one second are written together; deletions are queued at once.
//
// What the application's storage returns is checked before it is used: a device or core record
// must carry the key it was read for and a device name must end within its field; a bad record is
// dropped with a log line. Link keys never reach the log, and every private copy of a core record
// is zeroed once the write callback has had it.

#include <stackkit/ddb.h>

#include <quenta/qjdb.h>
#include <quenta/qjjobqueue.h>
#include <quenta/qjosal.h>
#include <quenta/qjosal_heap.h>
#include <quenta/qjtime.h>
#include <quenta/qjworker.h>

#include "portal/osal/common/qjosal_lock.h"
#include "quenta/manager/qjmgr_modules.h"
#include "quenta/base/qjcheck.h"

#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace quenta::db {
namespace {

constexpr uint8_t kModule = kModDb;
constexpr uint32_t kWriteDelayMs = 1000;
// Wait before the worker is asked again after it refused an invocation.
constexpr uint32_t kRetryMs = 100;
constexpr uint32_t kBlockMs = 3000;
constexpr uint32_t kDeInitWaitMs = 10000;
constexpr uint16_t kKitRecordCount = DDB_MAX_ENTRIES;
constexpr uint8_t kOobKeyType = 8;
// Bytes past a record that the read callback must leave alone.
constexpr size_t kGuardBytes = 16;
// Not zero, so that a stored record which runs over its end with zero padding is noticed too.
constexpr uint8_t kGuardByte = 0xA5;

#define DB_LOG(level, ...) QJLOG_Log((level), kModule, __FILE__, __func__, __LINE__, __VA_ARGS__)

// The values index kStateNames, so a new state needs its name at the same position.
enum State : uint32_t { kIdle = 0, kDeinit = 1, kActive = 2 };
const char* const kStateNames[] = {"QJDB_STATE_IDLE", "QJDB_STATE_DEINIT", "QJDB_STATE_ACTIVE"};

// Nodes are held by pointer, so a record keeps its address while the vector grows or other nodes
// are erased. Callers keep such addresses and nodeOf() compares them.
struct DeviceNode {
    bool dirty = false;
    QJDB_DeviceRecord_t record{};
};

struct CoreNode {
    bool dirty = false;
    QJDB_CoreRecord_t record{};
    // Wipes the link key however the node goes: by deletion, by clearing the list or after a
    // failed load.
    ~CoreNode() { secureZero(&record, sizeof record); }
};

enum CommandKind : uint8_t { kWrite = 1, kClose = 3 };

struct Command {
    CommandKind kind;
    uint32_t recordKind;
    bool deleteRecord;
    // Read for kClose commands.
    uint8_t closeType;
    // A copy taken when the command is posted, so the record may change or be erased before the
    // worker writes it.
    std::vector<uint8_t> copy;
    ~Command() { secureZero(copy.data(), copy.size()); }
};

struct Blocked {
    bdAddr address;
    uint32_t time;
};

// `sema` exists from DDB_Open until QJDB_DeInit, while `initialised` already turns false when the
// worker shuts the database down. In between, the database counts as closed but cannot be opened
// again.
struct Database {
    bool initialised = false;
    // Stays true after the shutdown, so that QJDB_DeInit knows a signal from the worker is to be
    // waited for.
    bool everOpened = false;
    uint32_t state = kIdle;
    // The database lock: the device records, the blocked pairings and the state. Taken by the application's
    // threads (the QJDB_ functions), the manager's worker steps under the manager lock and the write job;
    // QJDB_ReadRecordLock returns with it held and QJDB_UpdateRecordRelease gives it back.
    QJOSAL_SemaHandle_t sema = nullptr;
    // The three callbacks may be null. Without `write`, changes stay in memory; without `read` or
    // `enumerate`, the lists start empty.
    QJDB_ReadFunc_t read = nullptr;
    QJDB_WriteFunc_t write = nullptr;
    QJDB_EnumerateFunc_t enumerate = nullptr;
    // Leaves out the one-second delay; the records still pass through the job and the worker's
    // queue.
    bool directWrite = false;
    QJWORKER_ModuleHandle_t module = nullptr;
    // Not a lock: signalled once by the worker when it has shut an opened database down, which QJDB_DeInit waits
    // for.
    QJOSAL_CntSemaHandle_t workerCntSema = nullptr;
    // The queue lock: the list of commands for the worker. Taken alone by the threads that post writes and
    // closes and by the worker that takes them.
    QJOSAL_SemaHandle_t semaQId = nullptr;
    std::deque<std::unique_ptr<Command>> commands;
    QJJOBQ_JobId_t writeJob = QJJOBQ_ID_INVALID;
    uint8_t retryTimer = QJTIME_INVALID_ID;
    // Opens not yet matched by a close that the worker has handled. The database shuts down when
    // it reaches zero.
    uint8_t closeCounter = 0;
    // While an address is set here, DDB_FindRecord answers that it has no record for it.
    bdAddr pendingPairing{};
    std::vector<Blocked> blocked;
    QJDB_HeaderRecord_t header{};
    bool headerDirty = false;
    std::vector<std::unique_ptr<DeviceNode>> devices;
    std::vector<std::unique_ptr<CoreNode>> cores;
};

Database dbase;

void lock()
{
    QJ_CHECK(kModule, QJOSAL_SemaPend(dbase.sema, QJOSAL_INFINITE), "QJOSAL_SemaPend( qjdb.sema, QJOSAL_INFINITE )");
}

void unlock()
{
    QJOSAL_SemaPost(dbase.sema);
}

using Locked = QJOSAL_ScopedLock<lock, unlock>;

void lockQ()
{
    QJOSAL_SemaPend(dbase.semaQId, QJOSAL_INFINITE);
}

void unlockQ()
{
    QJOSAL_SemaPost(dbase.semaQId);
}

using QueueLocked = QJOSAL_ScopedLock<lockQ, unlockQ>;

void changeState(uint32_t state)
{
    DB_LOG(QJLOG_LEVEL_DEBUG, "QJDB changing state from %s to %s", kStateNames[dbase.state], kStateNames[state]);
    dbase.state = state;
}

bool notOpen(const char* call)
{
    if (dbase.initialised) {
        return false;
    }
    DB_LOG(QJLOG_LEVEL_ERROR, "%s failed - DB not initialized", call);
    return true;
}

// A null `b` matches nothing. The whole array is compared, addr[6] included, so two keys that
// differ just there are two devices.
bool sameAddress(const bdAddr& a, const bdAddr* b)
{
    return b != nullptr && memcmp(a.addr, b->addr, sizeof a.addr) == 0;
}

DeviceNode* findDevice(const bdAddr* address)
{
    for (auto& node : dbase.devices) {
        if (sameAddress(node->record.bdAddr, address)) {
            return node.get();
        }
    }
    return nullptr;
}

CoreNode* findCore(const bdAddr* address)
{
    for (auto& node : dbase.cores) {
        if (sameAddress(node->record.bdAddr, address)) {
            return node.get();
        }
    }
    return nullptr;
}

// Looks for the record by its place in memory, not by its key, so a pointer that did not come from
// the device list gives null.
DeviceNode* nodeOf(const QJDB_DeviceRecord_t* record)
{
    for (auto& node : dbase.devices) {
        if (&node->record == record) {
            return node.get();
        }
    }
    return nullptr;
}

// What checkBlock does to the block of the address it looks up.
enum class BlockAction { Look, Refresh, Remove };

// Under the lock: drops blocks older than 3000 ms; answers whether `address` is blocked, and
// refreshes or removes its block as asked.
bool checkBlock(const bdAddr* address, BlockAction action)
{
    const uint32_t now = QJOSAL_Time();
    bool matched = false;
    std::vector<Blocked> kept;
    for (Blocked& entry : dbase.blocked) {
        // The unsigned difference stays right when the clock wraps: an entry made at 0xFFFFFF00
        // and checked at 0x00000100 is 512 ms old and is kept. At exactly 3000 ms an entry is
        // dropped.
        if (now - entry.time >= kBlockMs) {
            continue;
        }
        if (sameAddress(entry.address, address)) {
            matched = true;
            if (action == BlockAction::Remove) {
                // Not carried over to `kept`, which is what removes it; the answer is still that
                // the address was blocked.
                continue;
            }
            if (action == BlockAction::Refresh) {
                entry.time = now;
            }
        }
        kept.push_back(entry);
    }
    dbase.blocked.swap(kept);
    return matched;
}

// Needed ahead of its definition because runQueue() and the timer callback that repeats it use
// each other.
void runQueue();

// Just appends to the queue. The caller follows with runQueue(), so that several records can go
// out with one invocation. The kind decides how many bytes are copied, and a kind without a size
// is logged and ignored.
void postWrite(uint32_t kind, const void* record, bool deleteRecord)
{
    const size_t size = QJDB_RecordSize(kind);
    if (size == 0) {
        DB_LOG(QJLOG_LEVEL_WARNING, "Unknown record type %u", kind);
        return;
    }
    auto command = std::make_unique<Command>();
    command->kind = kWrite;
    command->recordKind = kind;
    command->deleteRecord = deleteRecord;
    command->copy.assign(static_cast<const uint8_t*>(record), static_cast<const uint8_t*>(record) + size);
    // Taken after the copy is made, to hold it briefly. Callers may already hold the database
    // lock, so code that holds the queue lock must not take the database lock.
    QueueLocked lockedQ;
    dbase.commands.push_back(std::move(command));
}

void postClose(uint8_t closeType)
{
    if (closeType > 2) {
        DB_LOG(QJLOG_LEVEL_WARNING, "Unknown BD close type %u", closeType);
        return;
    }
    auto command = std::make_unique<Command>();
    command->kind = kClose;
    command->recordKind = 0;
    command->deleteRecord = false;
    command->closeType = closeType;
    QueueLocked lockedQ;
    dbase.commands.push_back(std::move(command));
}

void retryTimerCb(uint32_t, uint32_t)
{
    DB_LOG(QJLOG_LEVEL_DEBUG, "Timer expired");
    runQueue();
}

// Asks the worker lane to run workerCallback(); nothing is written on the calling thread. If the
// worker refuses, the commands stay in the queue and the retry timer calls this again after 100
// ms.
void runQueue()
{
    QJWORKER_InvokeId_t invoke = nullptr;
    if (dbase.module == nullptr || QJWORKER_InvokeFromModule(dbase.module, &invoke, nullptr) != QJSTATUS_OK) {
        DB_LOG(QJLOG_LEVEL_WARNING, "QJWORKER_InvokeFromModule failed");
        QJTIME_TimerStart(dbase.retryTimer, 0, kRetryMs, FALSE);
    }
}

// Calls the application on the current thread. The callers have checked that `write` is set.
void writeNow(uint32_t kind, const void* record, bool deleteRecord)
{
    DB_LOG(QJLOG_LEVEL_VERBOSE, "Writing record type %u, delete: %u", kind, deleteRecord ? 1u : 0u);
    dbase.write(kind, record, deleteRecord ? TRUE : FALSE);
}

// Under the lock: every dirty record, directly or through the command queue.
void syncRecords(bool viaQueue)
{
    if (!dbase.initialised) {
        DB_LOG(QJLOG_LEVEL_WARNING, "qjdb deinitialized!");
        return;
    }
    if (dbase.write == nullptr) {
        DB_LOG(QJLOG_LEVEL_WARNING, "pWrite is NULL!");
        return;
    }
    bool written = false;
    const auto out = [&](uint32_t kind, const void* record) {
        written = true;
        if (viaQueue) {
            postWrite(kind, record, false);
        } else {
            writeNow(kind, record, false);
        }
    };
    if (dbase.headerDirty) {
        dbase.headerDirty = false;
        out(QJDB_RECORD_HEADER, &dbase.header);
    }
    for (auto& node : dbase.cores) {
        if (node->dirty) {
            // Cleared as the record is handed over, so a later change marks it again and leads to
            // another write.
            node->dirty = false;
            out(QJDB_RECORD_CORE, &node->record);
        }
    }
    for (auto& node : dbase.devices) {
        if (node->dirty) {
            node->dirty = false;
            out(QJDB_RECORD_DEVICE, &node->record);
        }
    }
    if (!written) {
        DB_LOG(QJLOG_LEVEL_VERBOSE, "No DB record written");
    } else if (viaQueue) {
        // Called once, after the last record is queued: one run of the worker empties the whole
        // queue.
        runQueue();
    }
}

Boolean writeJob(void*)
{
    Locked locked;
    // Forgotten first, so that a change made after this run can start a new job.
    dbase.writeJob = QJJOBQ_ID_INVALID;
    // In kDeinit this job writes nothing: new changes are queued by startWriteTimer() and
    // shutdown() writes what is still dirty.
    if (dbase.state == kActive) {
        syncRecords(true);
    }
    return FALSE;
}

// Under the lock.
bool startWriteTimer(bool immediate)
{
    if (!dbase.initialised) {
        return true;
    }
    // During deinitialization nothing is delayed: the dirty records go into the worker's queue at
    // once.
    if (dbase.state == kDeinit) {
        syncRecords(true);
        return true;
    }
    // An immediate request also joins a job that is already waiting, and keeps that job's time.
    if (dbase.writeJob != QJJOBQ_ID_INVALID && QJJOBQ_IsPending(dbase.writeJob)) {
        return true;
    }
    dbase.writeJob = QJJOBQ_QueueGlobalJob(QJJOBQPRIO_LOW, immediate ? 0 : kWriteDelayMs, writeJob, nullptr);
    if (dbase.writeJob == QJJOBQ_ID_INVALID) {
        DB_LOG(QJLOG_LEVEL_ERROR, "Failed to start global queue job");
        return false;
    }
    return true;
}

// A record the application's storage returned for `key`.
bool validRecord(uint32_t kind, const uint8_t* buffer, const bdAddr& key)
{
    const size_t size = QJDB_RecordSize(kind);
    // The callback is given no buffer size, so a record longer than expected shows by changed
    // guard bytes. This comes before the contents are looked at.
    for (size_t i = 0; i < kGuardBytes; ++i) {
        if (buffer[size + i] != kGuardByte) {
            DB_LOG(QJLOG_LEVEL_ERROR, "Stored record type %u is longer than %u bytes, dropped", kind,
                   static_cast<unsigned>(size));
            return false;
        }
    }
    bdAddr stored{};
    // One offset serves both record kinds, which the assertion below holds true at compile time.
    memcpy(&stored, buffer + offsetof(QJDB_DeviceRecord_t, bdAddr), sizeof stored);
    static_assert(offsetof(QJDB_DeviceRecord_t, bdAddr) == offsetof(QJDB_CoreRecord_t, bdAddr), "keys share their place");
    if (memcmp(stored.addr, key.addr, sizeof key.addr) != 0) {
        DB_LOG(QJLOG_LEVEL_ERROR,
               "Stored record type %u of %02X:%02X:%02X:%02X:%02X:%02X %02X holds another key, dropped", kind,
               key.addr[5], key.addr[4], key.addr[3], key.addr[2], key.addr[1], key.addr[0], key.addr[6]);
        return false;
    }
    // Core records have no such field. Without a zero byte in the field, later uses of the name as
    // a C string would run past it.
    if (kind == QJDB_RECORD_DEVICE &&
        memchr(buffer + offsetof(QJDB_DeviceRecord_t, name), 0, QJDB_NAME_BYTES) == nullptr) {
        DB_LOG(QJLOG_LEVEL_ERROR,
               "Stored device record of %02X:%02X:%02X:%02X:%02X:%02X %02X has an unterminated name, dropped",
               key.addr[5], key.addr[4], key.addr[3], key.addr[2], key.addr[1], key.addr[0], key.addr[6]);
        return false;
    }
    return true;
}

// Reads the stored record of `kind` for `key` into `out`; false when there is none or it is bad.
bool readStored(uint32_t kind, const bdAddr& key, void* out)
{
    const size_t size = QJDB_RecordSize(kind);
    std::vector<uint8_t> buffer(size + kGuardBytes, kGuardByte);
    // The record part is zeroed and then given the key, which tells the callback what to read; the
    // guard bytes behind it keep their value.
    memset(buffer.data(), 0, size);
    memcpy(buffer.data() + offsetof(QJDB_DeviceRecord_t, bdAddr), key.addr, sizeof key.addr);
    // The check runs only when the callback reports a record. On false, `out` is left as it was.
    const bool found = dbase.read(kind, buffer.data()) && validRecord(kind, buffer.data(), key);
    if (found) {
        memcpy(out, buffer.data(), size);
    }
    // Done for a dropped record as well, since the buffer may hold a link key.
    secureZero(buffer.data(), buffer.size());
    return found;
}

// Under the lock: everything again from the application's storage.
void initRecords()
{
    // Emptied first, so that a reload while the database is open does not list a device twice.
    dbase.devices.clear();
    dbase.cores.clear();
    if (dbase.read != nullptr) {
        // Read into a copy, so a callback that fails half way does not leave a mixed header.
        QJDB_HeaderRecord_t stored = dbase.header;
        if (dbase.read(QJDB_RECORD_HEADER, &stored)) {
            dbase.header = stored;
        } else if (dbase.write != nullptr) {
            // With no stored header, the one in memory is written right away, on this thread and
            // past the queue.
            dbase.header.dbVersion = QJDB_VERSION;
            writeNow(QJDB_RECORD_HEADER, &dbase.header, false);
        }
    }
    if (dbase.enumerate == nullptr || dbase.read == nullptr) {
        return;
    }
    bdAddr key{};
    // Runs from index 0 until the callback answers false. A key whose record is missing or bad is
    // passed over and does not end the loop.
    for (uint32_t index = 0; dbase.enumerate(index, &key); ++index) {
        auto node = std::make_unique<DeviceNode>();
        if (readStored(QJDB_RECORD_DEVICE, key, &node->record)) {
            dbase.devices.push_back(std::move(node));
        }
    }
    // A second pass, because a key may have a record of one kind and not of the other.
    for (uint32_t index = 0; dbase.enumerate(index, &key); ++index) {
        auto node = std::make_unique<CoreNode>();
        if (readStored(QJDB_RECORD_CORE, key, &node->record)) {
            dbase.cores.push_back(std::move(node));
        }
    }
}

// Oldest command first; null for an empty queue, which ends the callers' loops. The queue lock is
// given back before the command is carried out, so posting threads do not wait for the
// application's write callback.
std::unique_ptr<Command> popCommand()
{
    std::unique_ptr<Command> command;
    QueueLocked lockedQ;
    if (!dbase.commands.empty()) {
        command = std::move(dbase.commands.front());
        dbase.commands.pop_front();
    }
    return command;
}

// Carries out the writes that are left; close commands are taken out and dropped, as the database
// is already shut down.
void flushCommands()
{
    while (std::unique_ptr<Command> command = popCommand()) {
        if (command->kind == kWrite && dbase.write != nullptr) {
            writeNow(command->recordKind, command->copy.data(), command->deleteRecord);
        }
    }
}

void shutdown()
{
    if (!dbase.initialised) {
        return;
    }
    DB_LOG(QJLOG_LEVEL_INFO, "Shutting down QJDB");
    if (dbase.writeJob != QJJOBQ_ID_INVALID) {
        // Cancelled before the database lock is taken, because the job takes that lock itself.
        QJJOBQ_CancelJob(dbase.writeJob, FALSE);
        dbase.writeJob = QJJOBQ_ID_INVALID;
    }
    if (!QJOSAL_SemaPend(dbase.sema, QJOSAL_INFINITE)) {
        DB_LOG(QJLOG_LEVEL_ERROR, "SemaPend failed");
        return;
    }
    // The lock was taken by hand above so that a failure could be handled; the guard takes it over
    // and gives it back at the end.
    Locked locked{Locked::Adopt{}};
    // Written directly: this already runs on the worker, which would otherwise have to be invoked
    // once more.
    syncRecords(false);
    dbase.initialised = false;
    changeState(kIdle);
}

// Runs on the worker lane and empties the queue in order. Writes reach the application without the
// database lock held. The close that brings the counter to zero ends the run.
void workerCallback(const QJWORKER_InvokeView_t*)
{
    if (!dbase.initialised) {
        DB_LOG(QJLOG_LEVEL_VERBOSE, "qjdb deinitialized!");
        return;
    }
    while (std::unique_ptr<Command> command = popCommand()) {
        if (command->kind == kWrite) {
            if (dbase.write != nullptr) {
                writeNow(command->recordKind, command->copy.data(), command->deleteRecord);
            }
            continue;
        }
        DB_LOG(QJLOG_LEVEL_DEBUG, "DB type %u closed", command->closeType);
        // Keeps a surplus close from wrapping the 8-bit counter from 0 to 255.
        if (dbase.closeCounter > 0) {
            --dbase.closeCounter;
        }
        // After two opens the counter is 2: the first close leaves 1 and the loop goes on, the
        // second leaves 0 and shuts the database down.
        if (dbase.closeCounter == 0) {
            shutdown();
            DB_LOG(QJLOG_LEVEL_DEBUG, "QJDB ready to deinit");
            QueueLocked lockedQ;
            const bool remaining = !dbase.commands.empty();
            // Given back before the flush, since popCommand() takes the same lock.
            lockedQ.unlock();
            if (remaining) {
                DB_LOG(QJLOG_LEVEL_DEBUG, "Flush remaining cmds");
                flushCommands();
            }
            // Comes last, because QJDB_DeInit then deletes this semaphore, the queue lock and the
            // lists.
            QJOSAL_CntSemaSignal(dbase.workerCntSema, 1);
            return;
        }
    }
}

// Handles what was created so far and resets each handle, so it serves a failed open as well as
// QJDB_DeInit, and a second call finds nothing to release.
void releaseResources()
{
    if (dbase.retryTimer != QJTIME_INVALID_ID) {
        QJTIME_TimerDeRegister(dbase.retryTimer);
        dbase.retryTimer = QJTIME_INVALID_ID;
    }
    if (dbase.module != nullptr && QJWORKER_DeRegister(dbase.module) != QJSTATUS_OK) {
        DB_LOG(QJLOG_LEVEL_WARNING, "Failed to deregister worker");
    }
    dbase.module = nullptr;
    if (dbase.semaQId != nullptr) {
        QJOSAL_SemaDelete(dbase.semaQId);
        dbase.semaQId = nullptr;
    }
}

// Removes the device node of `address` and queues its deletion.
void removeDevice(const bdAddr* address)
{
    for (auto it = dbase.devices.begin(); it != dbase.devices.end(); ++it) {
        if (sameAddress((*it)->record.bdAddr, address)) {
            if (dbase.write != nullptr) {
                // Posted before the erase, as the command copies the record out of the node. The
                // caller holds the lock and calls runQueue() afterwards.
                postWrite(QJDB_RECORD_DEVICE, &(*it)->record, true);
            }
            dbase.devices.erase(it);
            return;
        }
    }
}

void fillKitRecord(const QJDB_CoreRecord_t& core, BtDeviceRecord* out)
{
    *out = BtDeviceRecord{};
    memcpy(out->bdAddr, core.bdAddr.addr, sizeof out->bdAddr);
    out->trusted = core.trusted;
    memcpy(out->linkKey, core.linkKey, sizeof out->linkKey);
    out->keyType = core.keyType;
    out->attrA = core.keyAttrA;
    out->attrB = core.keyAttrB;
}

} // namespace

bool deviceRecordExists(const bdAddr* address)
{
    Locked locked;
    return dbase.initialised && findDevice(address) != nullptr;
}

bool coreRecordExists(const bdAddr* address)
{
    Locked locked;
    return dbase.initialised && findCore(address) != nullptr;
}

} // namespace quenta::db

using namespace quenta;
using quenta::db::dbase;

extern "C" {

// Before the open it stores the callbacks. On an open database it also reloads the records under
// the lock, which destroys the old nodes: record pointers handed out earlier are no longer valid.
void QJDB_Register(QJDB_ReadFunc_t read, QJDB_WriteFunc_t write, QJDB_EnumerateFunc_t enumerate, Boolean directWrite)
{
    QJLOG_Log(QJLOG_LEVEL_INFO, kModDb, __FILE__, __func__, __LINE__, "QJDB_Register, directWrite = %s",
              directWrite ? "TRUE" : "FALSE");
    if (dbase.sema != nullptr && dbase.initialised) {
        db::Locked locked;
        dbase.read = read;
        dbase.write = write;
        dbase.enumerate = enumerate;
        dbase.directWrite = directWrite != FALSE;
        db::initRecords();
        return;
    }
    dbase.read = read;
    dbase.write = write;
    dbase.enumerate = enumerate;
    dbase.directWrite = directWrite != FALSE;
}

Boolean QJDB_IsDBOpen(void)
{
    return dbase.initialised ? TRUE : FALSE;
}

BtStatus DDB_Open(const BD_ADDR* localAddr)
{
    using namespace quenta::db;
    // A further open is just counted, and needs a close of its own.
    if (dbase.initialised) {
        Locked locked;
        ++dbase.closeCounter;
        return 0;
    }
    // The lock is still there although the database is not open: an earlier open has not been
    // followed by QJDB_DeInit yet, so this one is refused.
    if (dbase.sema != nullptr) {
        return 1;
    }
    if (!QJOSAL_SemaCreate(&dbase.sema)) {
        return 1;
    }
    {
        Locked locked;
        if (QJWORKER_RegisterModuleGeneric(&dbase.module, workerCallback) != QJSTATUS_OK) {
            DB_LOG(QJLOG_LEVEL_ERROR, "Cannot register worker");
        }
        // Starts at zero, so that QJDB_DeInit waits until the worker signals.
        QJOSAL_CntSemaCreate(0, QJOSAL_INFINITE, &dbase.workerCntSema);
        dbase.commands.clear();
        QJOSAL_SemaCreate(&dbase.semaQId);
        dbase.retryTimer = QJTIME_TimerRegister(retryTimerCb, 0);
        if (dbase.retryTimer == QJTIME_INVALID_ID) {
            DB_LOG(QJLOG_LEVEL_ERROR, "Cannot register timer");
            releaseResources();
            return 1;
        }
        dbase.pendingPairing = bdAddr{};
        dbase.blocked.clear();
        dbase.devices.clear();
        dbase.cores.clear();
        dbase.header = QJDB_HeaderRecord_t{};
        if (localAddr != nullptr) {
            memcpy(dbase.header.localAddr.addr, localAddr->addr, 6);
            dbase.header.localAddr.addr[6] = 0x20;
        }
        // Set before the load, because a stored header replaces it. That is how a foreign version
        // shows in the comparison after the load, while a database without a stored header passes.
        dbase.header.dbVersion = QJDB_VERSION;
        dbase.headerDirty = false;
        dbase.writeJob = QJJOBQ_ID_INVALID;
        initRecords();
        dbase.closeCounter = 0;
        // Set after the load, so calls that check it are refused until the records are in place.
        dbase.initialised = true;
        changeState(kActive);
    }
    if (dbase.header.dbVersion != QJDB_VERSION) {
        DB_LOG(QJLOG_LEVEL_INFO, "DB init NOT OK - Should be: %d  From interface: %d", QJDB_VERSION,
               dbase.header.dbVersion);
        DB_LOG(QJLOG_LEVEL_ERROR, "DB version from interface does not match! Should be: %d  From interface: %d",
               QJDB_VERSION, dbase.header.dbVersion);
        // everOpened is still false here, so QJDB_DeInit will not wait for a worker that has
        // nothing to shut down.
        dbase.initialised = false;
        changeState(kIdle);
        return 1;
    }
    DB_LOG(QJLOG_LEVEL_INFO, "DB init OK - version: %d", dbase.header.dbVersion);
    dbase.everOpened = true;
    ++dbase.closeCounter;
    return 0;
}

// Queues the close and returns before it is done; the worker counts it and shuts the database down
// at the last one.
BtStatus DDB_Close(void)
{
    using namespace quenta::db;
    if (notOpen("DDB_Close")) {
        return 1;
    }
    postClose(0);
    runQueue();
    return 0;
}

BtStatus DDB_Flush(void)
{
    using namespace quenta::db;
    if (!dbase.initialised) {
        DB_LOG(QJLOG_LEVEL_ERROR, "QJDB_RecordsFlush failed - DB not initialized");
        return 1;
    }
    Locked locked;
    return startWriteTimer(true) ? 0 : 1;
}

BtStatus DDB_AddRecord(const BtDeviceRecord* record)
{
    using namespace quenta::db;
    if (notOpen("DDB_AddRecord") || record == nullptr) {
        return 1;
    }
    bdAddr address{};
    memcpy(address.addr, record->bdAddr, sizeof address.addr);
    Locked locked;
    // A rejection within the last 3000 ms also keeps the new key out, not just the pairing.
    if (checkBlock(&address, BlockAction::Look)) {
        DB_LOG(QJLOG_LEVEL_WARNING, "Writing to DB blocked by application reject");
        return 1;
    }
    std::unique_ptr<CoreNode> node;
    for (auto it = dbase.cores.begin(); it != dbase.cores.end(); ++it) {
        if (sameAddress((*it)->record.bdAddr, &address)) {
            // Taken out here and appended again below, so the record added last is always at the
            // end of the core list. The indexes of the records behind it move down by one.
            node = std::move(*it);
            dbase.cores.erase(it);
            break;
        }
    }
    if (!node) {
        node = std::make_unique<CoreNode>();
        node->record.bdAddr = address;
    }
    node->record.trusted = static_cast<uint16_t>(record->trusted);
    memcpy(node->record.linkKey, record->linkKey, sizeof node->record.linkKey);
    node->record.keyType = record->keyType;
    node->record.keyAttrA = record->attrA;
    node->record.keyAttrB = record->attrB;
    node->dirty = true;
    dbase.cores.push_back(std::move(node));
    // Adds the device record that goes with the key. One that exists is left alone and keeps its
    // name.
    if (findDevice(&address) == nullptr) {
        auto device = std::make_unique<DeviceNode>();
        device->record.bdAddr = address;
        device->record.classOfDevice = 0xFFFFFFFFu;
        device->dirty = true;
        dbase.devices.push_back(std::move(device));
    }
    return startWriteTimer(dbase.directWrite) ? 0 : 1;
}

BtStatus DDB_FindRecord(const U8* bdAddr7, BtDeviceRecord* record)
{
    using namespace quenta::db;
    if (notOpen("DDB_FindRecord") || bdAddr7 == nullptr || record == nullptr) {
        return 1;
    }
    bdAddr address{};
    memcpy(address.addr, bdAddr7, sizeof address.addr);
    Locked locked;
    const CoreNode* node = findCore(&address);
    DB_LOG(QJLOG_LEVEL_VERBOSE, "DDB_FindRecord %02x", address.addr[0]);
    // A record whose pairing is pending is reported as missing, although it is in the list.
    if (node == nullptr || sameAddress(dbase.pendingPairing, &address)) {
        return 1;
    }
    fillKitRecord(node->record, record);
    return 0;
}

// The index is a position in the core list, as DDB_EnumDeviceRecords returns it. With A, B and C
// stored, deleting index 1 moves C to index 1, so a caller deleting in a loop must not step past
// it.
BtStatus DDB_DeleteRecord(U16 index)
{
    using namespace quenta::db;
    if (notOpen("DDB_DeleteRecord")) {
        return 1;
    }
    Locked locked;
    if (index >= dbase.cores.size()) {
        DB_LOG(QJLOG_LEVEL_WARNING, "DDB_DeleteRecord - index: %d was not found in database (core list)", index);
        return 1;
    }
    // Copied, because the erase below destroys the record it comes from.
    const bdAddr address = dbase.cores[index]->record.bdAddr;
    if (dbase.write != nullptr) {
        postWrite(QJDB_RECORD_CORE, &dbase.cores[index]->record, true);
    }
    dbase.cores.erase(dbase.cores.begin() + index);
    removeDevice(&address);
    runQueue();
    return 0;
}

// Returns the position of the first match at or after `index`, so a caller goes on with the result
// plus one until it gets 0xFFFF. A null filter matches any record; otherwise all 7 bytes must
// agree.
U16 DDB_EnumDeviceRecords(U16 index, BtDeviceRecord* record, const U8* filter)
{
    using namespace quenta::db;
    if (!dbase.initialised || record == nullptr) {
        return 0xFFFF;
    }
    Locked locked;
    for (size_t i = index; i < dbase.cores.size(); ++i) {
        if (filter == nullptr || memcmp(dbase.cores[i]->record.bdAddr.addr, filter, 7) == 0) {
            fillKitRecord(dbase.cores[i]->record, record);
            return static_cast<U16>(i);
        }
    }
    return 0xFFFF;
}

U16 DDB_NumRecords(void)
{
    // The capacity, not the number of records stored at the moment.
    return quenta::db::kKitRecordCount;
}

void* QJDB_ReadRecord(uint32_t kind, const bdAddr* address)
{
    using namespace quenta::db;
    if (notOpen("QJDB_ReadRecord")) {
        return nullptr;
    }
    if (kind == QJDB_RECORD_HEADER) {
        return &dbase.header;
    }
    // Kinds that pass this range check but are neither device nor core records find nothing and
    // give null at the end.
    if (kind < QJDB_RECORD_DEVICE || kind > 4) {
        QJ_SOFT_CHECK(kModule, false, "Invalid record type");
        return nullptr;
    }
    if (address == nullptr) {
        DB_LOG(QJLOG_LEVEL_ERROR, "QJDB_ReadRecord failed - called with pBdAddr NULL");
        return nullptr;
    }
    Locked locked;
    if (kind == QJDB_RECORD_DEVICE) {
        DeviceNode* node = findDevice(address);
        return node != nullptr ? &node->record : nullptr;
    }
    if (kind == QJDB_RECORD_CORE) {
        CoreNode* node = findCore(address);
        return node != nullptr ? &node->record : nullptr;
    }
    return nullptr;
}

void* QJDB_ReadRecordIndex(uint32_t kind, uint32_t index)
{
    using namespace quenta::db;
    if (notOpen("QJDB_ReadRecordIndex")) {
        return nullptr;
    }
    Locked locked;
    if (kind == QJDB_RECORD_HEADER) {
        return &dbase.header;
    }
    if (kind == QJDB_RECORD_DEVICE && index < dbase.devices.size()) {
        return &dbase.devices[index]->record;
    }
    if (kind == QJDB_RECORD_CORE && index < dbase.cores.size()) {
        return &dbase.cores[index]->record;
    }
    return nullptr;
}

// On success it returns with the database lock held, and the caller must give the record back with
// QJDB_UpdateRecordRelease or QJDB_RecordRelease. On null the lock is not held and neither may be
// called.
QJDB_DeviceRecord_t* QJDB_ReadRecordLock(const bdAddr* address)
{
    using namespace quenta::db;
    if (notOpen("QJDB_ReadRecordLock")) {
        return nullptr;
    }
    Locked locked;
    DeviceNode* node = findDevice(address);
    if (node == nullptr) {
        return nullptr;
    }
    // The caller holds the lock until it gives the record back.
    locked.release();
    return &node->record;
}

void QJDB_UpdateRecordRelease(QJDB_DeviceRecord_t* record)
{
    using namespace quenta::db;
    if (notOpen("QJDB_UpdateRecordRelease")) {
        return;
    }
    // Takes over the lock that QJDB_ReadRecordLock left held and gives it back on return.
    Locked held{Locked::Adopt{}};
    DeviceNode* node = nodeOf(record);
    // A record that is already dirty is waiting for its write and needs no new job.
    if (node != nullptr && !node->dirty) {
        node->dirty = true;
        startWriteTimer(dbase.directWrite);
    }
}

void QJDB_RecordRelease(QJDB_DeviceRecord_t*)
{
    using namespace quenta::db;
    if (notOpen("QJDB_RecordRelease")) {
        return;
    }
    // The guard's end gives the lock back; the record is not marked, so changes made to it would
    // not be written.
    Locked held{Locked::Adopt{}};
}

// Answers 1 just for a record it has newly made; an existing record, a blocked address or a failed
// start of the write job gives 0.
uint8_t QJDB_RecordCreate(const bdAddr* address)
{
    using namespace quenta::db;
    if (notOpen("QJDB_RecordCreate") || address == nullptr) {
        return 0;
    }
    Locked locked;
    if (findDevice(address) != nullptr || checkBlock(address, BlockAction::Look)) {
        return 0;
    }
    auto node = std::make_unique<DeviceNode>();
    node->record.bdAddr = *address;
    node->record.classOfDevice = 0xFFFFFFFFu;
    node->dirty = true;
    dbase.devices.push_back(std::move(node));
    if (!startWriteTimer(dbase.directWrite)) {
        DB_LOG(QJLOG_LEVEL_ERROR, "Failed to create record");
        // The new node is still the last one, since the lock has been held from the push on.
        dbase.devices.pop_back();
        return 0;
    }
    return 1;
}

void QJDB_UpdateName(const bdAddr* address, const char* name)
{
    using namespace quenta::db;
    if (notOpen("QJDB_UpdateName") || address == nullptr || name == nullptr) {
        return;
    }
    const uint8_t* a = address->addr;
    QJDB_DeviceRecord_t* record = QJDB_ReadRecordLock(address);
    if (record == nullptr) {
        DB_LOG(QJLOG_LEVEL_DEBUG, "No record for device \"%s\" 0x%02X:%02X:%02X:%02X:%02X:%02X %02X", name, a[5], a[4],
               a[3], a[2], a[1], a[0], a[6]);
        return;
    }
    // An unchanged name is given back without marking the record, which saves a write.
    if (strncmp(record->name, name, QJDB_NAME_BYTES) == 0) {
        QJDB_RecordRelease(record);
        DB_LOG(QJLOG_LEVEL_DEBUG, "Device \"%s\" identical in record 0x%02X:%02X:%02X:%02X:%02X:%02X %02X", name, a[5],
               a[4], a[3], a[2], a[1], a[0], a[6]);
        return;
    }
    // Cuts a longer name and ends it within the field, which validRecord() demands when the record
    // is loaded again.
    strncpy(record->name, name, QJDB_NAME_BYTES - 1);
    record->name[QJDB_NAME_BYTES - 1] = '\0';
    record->nameValid = 1;
    QJDB_UpdateRecordRelease(record);
    DB_LOG(QJLOG_LEVEL_DEBUG, "Updated name \"%s\" for device record 0x%02X:%02X:%02X:%02X:%02X:%02X %02X", name, a[5],
           a[4], a[3], a[2], a[1], a[0], a[6]);
}

// Deletes one kind and leaves the other, unlike DDB_DeleteRecord, which removes both. The answer
// is 0 even when there was nothing to delete.
uint8_t QJDB_DeleteRecord(uint32_t kind, const bdAddr* address)
{
    using namespace quenta::db;
    if (notOpen("QJDB_DeleteRecord") || address == nullptr) {
        return 1;
    }
    Locked locked;
    if (kind == QJDB_RECORD_CORE) {
        for (auto it = dbase.cores.begin(); it != dbase.cores.end();) {
            if (sameAddress((*it)->record.bdAddr, address)) {
                if (dbase.write != nullptr) {
                    postWrite(QJDB_RECORD_CORE, &(*it)->record, true);
                }
                it = dbase.cores.erase(it);
            } else {
                ++it;
            }
        }
    } else if (kind == QJDB_RECORD_DEVICE) {
        removeDevice(address);
    }
    runQueue();
    return 0;
}

uint8_t QJDB_Delete(const bdAddr* address)
{
    if (!dbase.initialised) {
        QJLOG_Log(QJLOG_LEVEL_ERROR, kModDb, __FILE__, __func__, __LINE__, "QJDB_Delete failed - DB not initialized");
        return 1;
    }
    return static_cast<uint8_t>(_QJMGR_DeleteDevice(address, FALSE));
}

uint8_t QJDB_WriteGeneric(uint8_t slot, uint8_t length, const uint8_t* data)
{
    using namespace quenta::db;
    if (notOpen("QJDB_WriteGeneric")) {
        return 1;
    }
    if (slot >= QJDB_GENERIC_SLOTS || length > QJDB_GENERIC_SLOT_BYTES || (data == nullptr && length > 0)) {
        DB_LOG(QJLOG_LEVEL_ERROR, "QJDB_WriteGeneric refused: slot %u, length %u", slot, length);
        return 1;
    }
    Locked locked;
    // Data shorter than the slot leaves the rest of the slot as it was. A length of zero copies
    // nothing, but the header is still written.
    if (length > 0) {
        memcpy(dbase.header.genericData + slot * QJDB_GENERIC_SLOT_BYTES, data, length);
    }
    dbase.headerDirty = true;
    startWriteTimer(dbase.directWrite);
    return 0;
}

Boolean QJDB_AddOobDevice(const bdAddr* address, const uint8_t key[16], uint32_t trusted, const char* name)
{
    using namespace quenta::db;
    if (notOpen("QJDB_AddOobDevice") || address == nullptr || key == nullptr) {
        return FALSE;
    }
    BtDeviceRecord record{};
    memcpy(record.bdAddr, address->addr, sizeof record.bdAddr);
    record.trusted = trusted;
    memcpy(record.linkKey, key, sizeof record.linkKey);
    record.keyType = kOobKeyType;
    record.attrA = 1;
    record.attrB = 2;
    const bool stored = DDB_AddRecord(&record) == 0;
    // Wipes the key from the stack before either return.
    secureZero(&record, sizeof record);
    if (!stored) {
        return FALSE;
    }
    if (name != nullptr) {
        const uint8_t* a = address->addr;
        DB_LOG(QJLOG_LEVEL_INFO,
               "QJDB_AddOobDevice - name for 0x%02X:%02X:%02X:%02X:%02X:%02X %02X - %s. Save to dbase.", a[5], a[4],
               a[3], a[2], a[1], a[0], a[6], name);
        // Has to follow DDB_AddRecord, which makes sure of the device record that takes the name.
        QJDB_UpdateName(address, name);
    }
    return TRUE;
}

void QJDB_SetPendingPairing(const bdAddr* address)
{
    using namespace quenta::db;
    if (notOpen("QJDB_SetPendingPairing")) {
        return;
    }
    Locked locked;
    dbase.pendingPairing = address != nullptr ? *address : bdAddr{};
}

void QJDB_BlockPairing(const bdAddr* address)
{
    using namespace quenta::db;
    if (notOpen("QJDB_BlockPairing") || address == nullptr) {
        return;
    }
    Locked locked;
    // A repeated block starts the 3000 ms again instead of adding a second entry.
    if (!checkBlock(address, BlockAction::Refresh)) {
        dbase.blocked.push_back(Blocked{*address, QJOSAL_Time()});
    }
}

void QJDB_UnblockPairing(const bdAddr* address)
{
    using namespace quenta::db;
    if (notOpen("QJDB_UnblockPairing")) {
        return;
    }
    Locked locked;
    checkBlock(address, BlockAction::Remove);
}

Boolean QJDB_CheckBlockedPairing(const bdAddr* address)
{
    using namespace quenta::db;
    if (notOpen("QJDB_CheckBlockedPairing")) {
        return FALSE;
    }
    Locked locked;
    // Asking does not prolong the block.
    return checkBlock(address, BlockAction::Look) ? TRUE : FALSE;
}

void QJDB_SetDeinitializing(void)
{
    using namespace quenta::db;
    if (dbase.sema == nullptr) {
        return;
    }
    Locked locked;
    // From here on changes skip the delay, and a job that still runs leaves the records to the
    // worker.
    changeState(kDeinit);
}

void QJDB_DeInit(void)
{
    using namespace quenta::db;
    if (dbase.sema == nullptr) {
        DB_LOG(QJLOG_LEVEL_WARNING, "QJDB_DeInit failed - DB not initialized");
        return;
    }
    // Only a database that opened is shut down by the worker, which signals it.
    if (dbase.everOpened && !QJOSAL_CntSemaWait(dbase.workerCntSema, kDeInitWaitMs)) {
        DB_LOG(QJLOG_LEVEL_ERROR, "Failed waiting on worker to finish!");
    }
    {
        Locked locked;
        QJOSAL_CntSemaDelete(dbase.workerCntSema);
        dbase.workerCntSema = nullptr;
        dbase.cores.clear();
        dbase.devices.clear();
        dbase.blocked.clear();
        dbase.commands.clear();
        releaseResources();
        dbase.initialised = false;
        dbase.everOpened = false;
        dbase.state = kIdle;
    }
    // Deleted after the guard's block has ended, as the guard still gives this lock back. The null
    // that follows lets DDB_Open start afresh.
    QJOSAL_SemaDelete(dbase.sema);
    dbase.sema = nullptr;
}

} // extern "C"
