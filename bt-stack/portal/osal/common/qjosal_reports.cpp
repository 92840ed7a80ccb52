// The operating-system layer's reports: its object counts and their peaks, the tracked heap's
// leaks, and the hunt for deadlocks over the binary semaphores' owners and waiters.

#include <quenta/qjosal.h>
#include <quenta/qjosal_heap.h>
#include <quenta/qjutils.h>

#include "portal/osal/common/qjosal_tables.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace quenta::osalcmn {
namespace {

// Atomic because one thread can set the callback while another runs the hunt; null means that
// nobody is told.
std::atomic<QUENTA_EventCallback> deadlockCallback{nullptr};

void printLine(QJLOG_OutputFunc_t printer, void* context, const char* text)
{
    printer(text, static_cast<uint32_t>(strlen(text)), context, 0, 8, 1, "", "", 0);
}

// Carries the printer through the heap walk, which hands its visitor just one untyped context
// pointer.
struct LeakPrint {
    QJLOG_OutputFunc_t printer;
};

// Visitor for QJOSAL_ForEachMemoryLocation, called with a LeakPrint as its context. A block
// without a recorded file prints an empty name, since passing null for %s is undefined.
void printLeak(void* context, const QJOSAL_MemLocation_t* location)
{
    auto* leak = static_cast<LeakPrint*>(context);
    char line[130];
    snprintf(line, sizeof line, " -%s(%u) @ time %u.\n", location->file != nullptr ? location->file : "",
             location->line, location->time);
    printLine(leak->printer, nullptr, line);
}

// The same kind of visitor, with an int as its context: the heap walk returns no total, so the
// count is gathered here.
void countLeak(void* context, const QJOSAL_MemLocation_t*)
{
    ++*static_cast<int*>(context);
}

// Writes the mutex and deadlock reports through `print` (console or log).
template <typename Print>
void deadlockReports(const char* sinkName, Print print)
{
    print("--- Mutex information printed to %s...\n", sinkName);
    for (uint32_t i = 0; i < QJOSAL_MAX_MUTEXES; ++i) {
        const MutexSlot& m = cmn.mutexes[i];
        // The owner's file, task and line are loaded separately while other threads may take the
        // mutex, so one printed line can mix details of two takes. A slot whose file is still null
        // has no owner to report and is skipped.
        const char* ownerFile = loadOwner(m.ownerFile);
        if (m.hdr.id == 0 || ownerFile == nullptr) {
            continue;
        }
        const char* file = QJUTILS_RemoveFilePath(ownerFile);
        const TaskSlot* ownerTask = loadOwner(m.ownerTask);
        if (ownerTask != nullptr) {
            print("  Mutex %u last owned by task \"%s\":%s(%u).\n", i, ownerTask->info.name, file, loadOwner(m.ownerLine));
        } else {
            print("  Mutex %u last owned by task \"unknown task\":%s(%u).\n", i, file, loadOwner(m.ownerLine));
        }
        if (!QJDLL_IsEmpty(&m.waiters)) {
            print("    Tasks waiting for mutex %u: \n", i);
            uint32_t n = 0;
            // The slot is const here but the list calls get a mutable list; the walk itself
            // changes nothing.
            auto& waiters = const_cast<QJDLL_t&>(m.waiters);
            for (QJDLL_Node_t* node = QJDLL_Begin(&waiters); node != QJDLL_End(&waiters); node = node->pNext, ++n) {
                // The cast holds because listNode is the first member of WaiterEntry; moving it
                // would break this walk and the one in deadlockDetection.
                auto* w = reinterpret_cast<WaiterEntry*>(node);
                if (w->task != nullptr) {
                    print("      %u:\"%s\":%s(%u).\n", n, w->task->info.name, QJUTILS_RemoveFilePath(w->file), w->line);
                } else {
                    print("      %u:\"Unknown task\":%s(%u).\n", n, QJUTILS_RemoveFilePath(w->file), w->line);
                }
            }
        }
    }
}

// Looks for tasks that wait for one mutex while they are recorded as owner of another. If a task
// waits for mutex 3 and is the recorded owner of mutex 5, the pair (3, 5) is printed. It doesn't
// follow the chain on to see whether it closes into a cycle, so a printed pair is a suspicion and
// not a proof.
template <typename Print>
void deadlockDetection(Print print, const char* heading, const char* suspect)
{
    print("%s", heading);
    for (uint32_t i = 0; i < QJOSAL_MAX_MUTEXES; ++i) {
        MutexSlot& m = cmn.mutexes[i];
        if (m.hdr.id == 0) {
            continue;
        }
        for (QJDLL_Node_t* node = QJDLL_Begin(&m.waiters); node != QJDLL_End(&m.waiters); node = node->pNext) {
            auto* w = reinterpret_cast<WaiterEntry*>(node);
            // Without a task there is nothing to compare with the owners. Going on would also
            // match each used slot whose owner task is null.
            if (w->task == nullptr) {
                print("Unknown task waiting for mutex %u.  Cannot check for deadlock.", i);
                continue;
            }
            for (uint32_t j = 0; j < QJOSAL_MAX_MUTEXES; ++j) {
                const MutexSlot& owned = cmn.mutexes[j];
                if (owned.hdr.id == 0 || loadOwner(owned.ownerTask) != w->task) {
                    continue;
                }
                print("%s", suspect);
                // Waiters on the owned mutex show that somebody holds it, so the report says
                // "definitely"; with none, the owner record is the only hint and the wording stays
                // at "possibly".
                if (!QJDLL_IsEmpty(&owned.waiters)) {
                    print("  Task %s waiting for mutex %u definitely owns mutex %u\n", w->task->info.name, i, j);
                } else {
                    print("  Task %s waiting for mutex %u possibly owns mutex %u\n", w->task->info.name, i, j);
                }
                const char* ownerFile = loadOwner(owned.ownerFile);
                print("  Ownership of mutex %u taken at %s(%u)\n", j,
                      ownerFile != nullptr ? QJUTILS_RemoveFilePath(ownerFile) : "", loadOwner(owned.ownerLine));
                print("  Waiting for mutex %u at %s(%d)\n", i, QJUTILS_RemoveFilePath(w->file),
                      static_cast<int>(w->line));
            }
        }
    }
}

} // namespace
} // namespace quenta::osalcmn

using namespace quenta;
using osalcmn::cmn;

extern "C" {

// Copies the counters as one consistent set; fails only on a null target. The guards are released
// in reverse order on return, the critical section before the table lock.
Boolean QJOSAL_GetStats(QJOSAL_Stats_t* pStats)
{
    if (pStats == nullptr) {
        return FALSE;
    }
    osalcmn::Locked lock;
    osalcmn::Critical critical; // the heap counts its blocks inside the critical section
    *pStats = QJOSALStats;
    return TRUE;
}

// Prints one semicolon-separated row for each kind of object, then the leaks if asked for, then
// the task information. A null printer selects the default one.
void QJOSAL_PrintStats(QJLOG_OutputFunc_t printer, void* context, uint16_t printLeaks)
{
    if (printer == nullptr) {
        printer = QJOSAL_defaultPrinter;
    }
    QJOSAL_Stats_t s{};
    // The rows are printed from this copy, after GetStats has given back its locks, so a slow
    // printer doesn't hold them.
    QJOSAL_GetStats(&s);
    char line[130];
    osalcmn::printLine(printer, context, "Item;Current;Peak;Max\n");
    snprintf(line, sizeof line, "Tasks;%u;%u;%d\n", s.numTasks, s.peakTasks, static_cast<int>(QJOSAL_MAX_TASKS));
    osalcmn::printLine(printer, context, line);
    snprintf(line, sizeof line, "Queues;%u;%u;%d\n", s.numQueues, s.peakQueues, static_cast<int>(QJOSAL_MAX_QUEUES));
    osalcmn::printLine(printer, context, line);
    for (uint32_t i = 0; i < QJOSAL_MAX_QUEUES; ++i) {
        if (cmn.queues[i].hdr.id != 0) {
            // Here the columns are pending messages, a fixed 0 because no peak is kept for a
            // single queue, and the queue's capacity.
            snprintf(line, sizeof line, "  Queue %d messages;%u;0;%zu\n", static_cast<int>(i),
                     static_cast<unsigned>(QJOSAL_QPendingMessages(&cmn.queues[i])),
                     static_cast<size_t>(cmn.queues[i].size));
            osalcmn::printLine(printer, context, line);
        }
    }
    snprintf(line, sizeof line, "Mutexes;%u;%u;%d\n", s.numMutexes, s.peakMutexes,
             static_cast<int>(QJOSAL_MAX_MUTEXES));
    osalcmn::printLine(printer, context, line);
    snprintf(line, sizeof line, "Semaphores;%u;%u;%d\n", s.numSems, s.peakSems, static_cast<int>(QJOSAL_MAX_CNTSEMS));
    osalcmn::printLine(printer, context, line);
    snprintf(line, sizeof line, "Timers;%u;%u;INF\n", s.numTimers, s.peakTimers);
    osalcmn::printLine(printer, context, line);
    snprintf(line, sizeof line, "Allocs;%u;%u;INF\n", s.numAllocs, s.peakAllocs);
    osalcmn::printLine(printer, context, line);
    int leaks = 0;
    // A pass of its own, because the heading states the total before the blocks are listed.
    // Whatever is still allocated at this moment counts, so the figure means leaks only once the
    // users of the heap have shut down.
    QJOSAL_ForEachMemoryLocation(osalcmn::countLeak, &leaks);
    if (printLeaks && leaks > 0) {
        snprintf(line, sizeof line, "\n----- Memory Leaks -----\n%d memory leaks detected!\n", leaks);
        osalcmn::printLine(printer, context, line);
        osalcmn::LeakPrint leak{printer};
        QJOSAL_ForEachMemoryLocation(osalcmn::printLeak, &leak);
    }
    QJOSAL_PrintTasksInfo(printer, context);
}

// Ignores both arguments: the lines go to the log and not to the caller's printer.
void QJOSAL_PrintTasksInfo(QJLOG_OutputFunc_t, void*)
{
    osalcmn::Locked lock;
    for (const auto& task : cmn.tasks) {
        if (task.inUse) {
            QJLOG_Log(QJLOG_LEVEL_INFO, osalcmn::kModule, __FILE__, __func__, __LINE__,
                      "Stack for task : %s: Not available in this OS", task.info.name);
        }
    }
}

// Writes both reports twice, to the console and then to the log, and afterwards tells the
// registered callback.
void QJOSAL_HuntForDeadlocks(void)
{
    {
        // Keeps the waiter lists from changing while they are walked. The inner block ends this
        // hold before the callback runs, so the callback is free to take locks or block.
        osalcmn::Critical critical;
        auto console = [](const char* format, auto... args) { printf(format, args...); };
        auto logger = [](const char* format, auto... args) {
            // The function name is spelled out because __func__ inside a lambda would give the
            // lambda's own operator().
            QJLOG_MutexLog(QJLOG_LEVEL_ERROR, osalcmn::kModule, __FILE__, "QJOSAL_HuntForDeadlocks", __LINE__, format,
                           args...);
        };
        osalcmn::deadlockReports("stdout", console);
        osalcmn::deadlockDetection(console, "--- Deadlock detection...", "Deadlock?... \n");
        // Pushes the console report out at once, as a process that is stuck may never flush it at
        // exit.
        fflush(stdout);
        osalcmn::deadlockReports("logger", logger);
        osalcmn::deadlockDetection(logger, "--- Deadlock detection...\n", "Deadlock?... \n");
    }
    // Loaded once, so that the null check and the call use the same value even if the callback is
    // replaced in between.
    QUENTA_EventCallback callback = osalcmn::deadlockCallback.load();
    if (callback != nullptr) {
        callback(QUENTA_EVENT_INTERNAL_ERROR, 0, QUENTA_FID_NONE, nullptr);
    }
}

// Replaces the earlier callback; null switches the notice off. A hunt that has already loaded the
// old one may still call it after this returns.
void QJOSAL_SetDeadlockCallback(QUENTA_EventCallback callback)
{
    osalcmn::deadlockCallback.store(callback);
}

} // extern "C"
