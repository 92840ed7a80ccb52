// The library's log: callers format their line into one of 400 preallocated records and the
// thread "logTask" hands the queued lines to the one output function, so that no caller waits
// for the output. Lines at or below the abort level end the process.

#include <quenta/qjhwal.h>
#include <quenta/qjlog.h>
#include <quenta/qjosal.h>
#include <quenta/qjsll.h>
#include <quenta/qjutils.h>

#include "portal/osal/common/qjosal_lock.h"
#include "portal/osal/common/qjosal_internal.h"
#include "portal/osal/posix/qjclock_internal.h"
#include "quenta/base/qjcheck.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sched.h>

namespace quenta::log {
namespace {

constexpr uint8_t kModule = kModLog;
// Size of the stack buffers for a message formatted outside a line record: lines before the log is
// started, lines that end the process, and hex dumps.
constexpr size_t kMessageSize = 350;
constexpr size_t kRawPrintSize = 600;
// Chosen to fit the message buffer: a byte takes three characters, so 116 bytes take 348 and the
// terminating zero makes 349 of 350. One byte more would not fit.
constexpr uint32_t kHexDumpMaxBytes = 116;
constexpr uint32_t kSeverePauseMs = 1000;
// How long the log's end goes on writing queued lines.
constexpr uint64_t kDrainLimitMs = 500;
// A line whose text reaches this many characters is cut: '#' and a newline end it there.
constexpr size_t kCutPosition = 347;

constexpr char kOverrunWarning[] = "***QJLOG WARNING: Log buffer overrun: messages lost.***\n";
constexpr char kStarvedWarning[] = "***QJLOG WARNING: Log callback thread starved: messages lost.***\n";
constexpr char kAbortedLine[] = "=== PROGRAM ABORTED ===\n";

// The list node has to stay the first member, because the lists hand out node pointers that are
// cast straight back to records.
struct LineRecord {
    QJSLL_Node_t listNode;
    uint16_t lost;               // the overrun warning follows this line
    std::atomic<uint16_t> inUse; // being filled by a caller or written by the log task
    uint32_t origin;
    uint8_t module;
    uint32_t level;
    // The file and function names are kept as pointers and not copied. They must stay valid until
    // the log task has written the line, as string literals do.
    const char* file;
    const char* function;
    uint32_t line;
    char text[QJLOG_LOGLINE_SIZE];
    uint32_t timeStamp;
};

struct Members {
    std::atomic<QJLOG_OutputFunc_t> outputFunc{nullptr};
    std::atomic<void*> context{nullptr};
    // The log lock: the free list and the queue of lines. Taken by every thread that logs, under whatever lock
    // it holds (so it is the last lock of all), and by "logTask" as it takes the lines.
    QJOSAL_SemaHandle_t semaphore = nullptr;
    // Not a lock: counts the queued lines; "logTask" waits on it, the logging threads signal it.
    QJOSAL_CntSemaHandle_t wakeyWakeySem = nullptr;
    // Kept so that the last QJLOG_DeInit can stop and join the task before it deletes the
    // semaphores the task uses.
    QJOSAL_TaskHandle_t logTaskHandle = nullptr;
    QJSLL_t freeList{};
    QJSLL_t queue{};
    // Width of the prefix for the current style. The logging thread leaves this many characters
    // free in front of its message, and the log task fills them in later.
    std::atomic<uint32_t> prologSize{0};
    // Number of QJLOG_Init calls not yet undone. While it is zero, QJLOG_Log prints directly and
    // touches neither the semaphores nor the lists.
    std::atomic<int> useCount{0};
    std::atomic<int> inFlight{0}; // callers between their look at the count and their line queued
    std::atomic<bool> running{false};
    // Set under the log lock when a caller meets a record that is still being written; the log
    // task clears it and writes the warning.
    bool starved = false;
    std::atomic<uint32_t> warnings{0};
    std::atomic<uint32_t> assertions{0};
    std::atomic<uint32_t> aborts{0};
    LineRecord lines[QJLOG_NUM_LINES];
};

Members members;
// Smaller numbers are more severe. Lines above this level are dropped, and lines at or below the
// abort level end the process.
std::atomic<uint16_t> logLevel{7};
std::atomic<uint16_t> abortLevel{2};
std::atomic<uint8_t> outputMask{3};
std::atomic<uint32_t> styleMask{29};

// The widths must agree with what writePrefix puts out: 12 for the time, 12 and a space for file
// and for function, 7 for the line, 3 for the level. With all five that is 48, and the colon and
// space after them make 50.
uint32_t prologSizeFor(uint32_t style)
{
    uint32_t size = 0;
    size += (style & QJLOG_STYLE_TIME) ? 12 : 0;
    size += (style & QJLOG_STYLE_FILE) ? 13 : 0;
    size += (style & QJLOG_STYLE_FUNCTION) ? 13 : 0;
    size += (style & QJLOG_STYLE_LINE) ? 7 : 0;
    size += (style & QJLOG_STYLE_LEVEL) ? 3 : 0;
    // Without any of the five style bits there is no prefix at all, not even the colon.
    return (style & 0x1Fu) != 0 ? size + 2 : 0;
}

const char* levelTag(uint32_t level)
{
    static const char* const kTags[] = {"|F|", "|E|", "|W|", "|N|", "|I|", "|D|", "|V|"};
    // The tags start at level 2, so level 4 gives kTags[2], "|W|". Levels outside 2 to 8 share one
    // tag and never index the table.
    return level >= 2 && level <= 8 ? kTags[level - 2] : "|t|";
}

// Writes `text` left-aligned into `width` characters.
char* putField(char* out, const char* text, size_t width)
{
    const size_t length = strlen(text);
    // Longer text loses its end, shorter text is filled up. No terminating zero is written,
    // because the message already stands behind the prefix and a zero would cut it off.
    const size_t n = length < width ? length : width;
    memcpy(out, text, n);
    memset(out + n, ' ', width - n);
    return out + width;
}

// Keeps the last `width` characters of `text`, padded with spaces.
char* putTail(char* out, const char* text, size_t width)
{
    const size_t length = strlen(text);
    // Used for numbers, whose last digits matter most: "(123456)" has 8 characters and becomes
    // "123456)" in a field of 7.
    return putField(out, length > width ? text + (length - width) : text, width);
}

void writePrefix(LineRecord& record, uint32_t style, uint32_t prologSize)
{
    if (prologSize == 0) {
        return;
    }
    char* out = record.text;
    char number[24];
    if (style & QJLOG_STYLE_TIME) {
        snprintf(number, sizeof number, "[%u]", record.timeStamp);
        // The largest 32-bit time has 10 digits, so with its brackets it fills the 12 characters
        // exactly and is never cut.
        out = putTail(out, number, 12);
    }
    if (style & QJLOG_STYLE_FILE) {
        out = putField(out, record.file != nullptr ? record.file : "", 12);
        *out++ = ' ';
    }
    if (style & QJLOG_STYLE_FUNCTION) {
        out = putField(out, record.function != nullptr ? record.function : "", 12);
        *out++ = ' ';
    }
    if (style & QJLOG_STYLE_LINE) {
        snprintf(number, sizeof number, "(%u)", record.line);
        out = putTail(out, number, 7);
    }
    if (style & QJLOG_STYLE_LEVEL) {
        out = putField(out, levelTag(record.level), 3);
    }
    char* const end = record.text + prologSize;
    // The fields leave two characters, which become the colon and a space. Filling up to the end
    // matters, as the record still holds the prefix of an earlier line there.
    if (out < end) {
        *out++ = ':';
    }
    while (out < end) {
        *out++ = ' ';
    }
}

void fillText(LineRecord& record, uint32_t prologSize, const char* format, va_list args)
{
    char* message = record.text + prologSize;
    const size_t room = QJLOG_LOGLINE_SIZE - prologSize;
    // The return value is the length the whole text would have had, which can be more than was
    // stored, so the length kept is worked out separately below.
    const int sz = vsnprintf(message, room, format, args);
    size_t kept = 0;
    // An empty message counts as an error too. The replacement text guarantees at least one
    // character, which the look at the last character below relies on.
    if (sz < 1) {
        strcpy(message, "Log Error\n");
        kept = strlen(message);
    } else {
        kept = static_cast<size_t>(sz) < room - 1 ? static_cast<size_t>(sz) : room - 1;
    }
    const bool needsNewline = message[kept - 1] != '\n';
    // With a prefix of 50 characters, a message of 400 keeps its first 297; then come the '#' and
    // the newline. The record's text must have room for at least 350 characters for this.
    if (prologSize + kept + (needsNewline ? 1 : 0) >= kCutPosition) {
        record.text[kCutPosition] = '#';
        record.text[kCutPosition + 1] = '\n';
        record.text[kCutPosition + 2] = '\0';
        return;
    }
    if (needsNewline) {
        message[kept++] = '\n';
    }
    message[kept] = '\0';
}

void output(const char* text, uint32_t length, uint32_t timeStamp, uint32_t level, uint32_t origin, const char* file,
            const char* function, uint32_t line)
{
    // Read once into a local variable, so that the function tested is the one called even if
    // QJLOG_Init replaces it in between. It is called without the log lock, from the log task and
    // also from other threads, so it has to cope with calls at the same time.
    QJLOG_OutputFunc_t func = members.outputFunc.load();
    if (func != nullptr) {
        func(text, length, members.context.load(), timeStamp, level, origin, file, function, line);
    }
}

[[noreturn]] void severe(uint32_t level, uint32_t origin, const char* file, const char* function, uint32_t line,
                         const char* message)
{
    const char* shortFile = QJUTILS_RemoveFilePath(file);
    // Printed directly first, then given to the output function, both on the caller's thread. The
    // queue is bypassed, so this message can appear before lines that were logged earlier.
    QJPRINTF("\n\n** Severe Error! File: %s, Line %u **\n** Error message: %s\n", shortFile, line, message);
    char text[kMessageSize + 128];
    snprintf(text, sizeof text, "\n\n** Severe Error! File: %s, Line %u **\n** Error message: %s\n", shortFile, line,
             message);
    output(text, static_cast<uint32_t>(strlen(text)), 0, level, origin, file, function, line);
    output(kAbortedLine, sizeof kAbortedLine, 0, level, origin, file, function, line);
    // QJLOG_Abort pauses once more, so about two seconds pass before the process ends. Other
    // threads, the log task among them, go on running meanwhile.
    clock::pause(kSeverePauseMs);
    QJLOG_Abort();
}

// The log lock (members.semaphore) for a scope.
void lock()
{
    QJOSAL_SemaPend(members.semaphore, QJOSAL_INFINITE);
}

void unlock()
{
    QJOSAL_SemaPost(members.semaphore);
}

using Locked = QJOSAL_ScopedLock<lock, unlock>;

// Moves the first queued line to the output; the log task's step.
void outputNextLine()
{
    QJ_CHECK(kModule, members.outputFunc.load() != nullptr, "qjlogMembers.outputFunc != NULL");
    Locked locked;
    const bool starved = members.starved;
    const uint32_t style = styleMask.load();
    QJSLL_Node_t* node = QJSLL_PopFront(&members.queue);
    if (node == nullptr) {
        // A wake-up without a line is harmless. The starved flag is left set in this case, so its
        // warning still comes with the next line.
        return;
    }
    auto* record = reinterpret_cast<LineRecord*>(node);
    const bool lost = record->lost != 0;
    record->lost = 0;
    members.starved = false;
    writePrefix(*record, style, members.prologSize.load());
    // The record is free again before it is written, which keeps the lock short; its inUse flag
    // stays set until the output returns. It goes to the back of the list, so a caller reaches it
    // only when the other free records are used up.
    QJSLL_PushBack(&members.freeList, &record->listNode);
    // The output function may be slow or may log something itself, so it must not run under the
    // log lock.
    locked.unlock();

    output(record->text, static_cast<uint32_t>(strlen(record->text)), record->timeStamp, record->level, record->origin,
           record->file, record->function, record->line);
    record->inUse.store(0);
    // The warnings go straight to the output instead of through the queue, where there was no room
    // when the lines were lost.
    if (lost) {
        output(kOverrunWarning, sizeof kOverrunWarning - 1, 0, 4, QJLOG_ORIGIN_LOG, "", "", 0);
    }
    if (starved) {
        output(kStarvedWarning, sizeof kStarvedWarning - 1, 0, 4, QJLOG_ORIGIN_LOG, "", "", 0);
    }
}

// The log's end still writes what was queued before it: the last lines of a failed start are the
// ones that tell why. The queue holds at most its records, and a slow output is given a short
// time only, so that a stop never hangs on its log.
void drainQueue()
{
    if (members.outputFunc.load() == nullptr) {
        return;
    }
    const uint64_t deadline = clock::nowMs() + kDrainLimitMs;
    for (size_t written = 0; written < QJLOG_NUM_LINES; ++written) {
        // The lock is held just for the look at the queue. It has to be free again before
        // outputNextLine, which takes it itself.
        Locked locked;
        const bool empty = QJSLL_IsEmpty(&members.queue) != FALSE;
        locked.unlock();
        if (empty || clock::nowMs() > deadline) {
            return;
        }
        outputNextLine();
    }
}

void logTask(void*)
{
    for (;;) {
        if (!QJOSAL_CntSemaWait(members.wakeyWakeySem, QJOSAL_INFINITE)) {
            return;
        }
        // The flag is looked at after every wake-up, not after the last line. With 50 lines queued
        // at the stop, the next wake-up starts the draining, which then has its time limit.
        if (!members.running.load()) {
            drainQueue();
            return;
        }
        outputNextLine();
    }
}

void wakeLogTask(void*)
{
    // The flag must fall before the signal. In the other order the task could use up the signal
    // while the flag still stands, find no line and wait for ever.
    members.running.store(false);
    QJOSAL_CntSemaSignal(members.wakeyWakeySem, 1);
}

// Prints without queue, lock or log task, so it also works before QJLOG_Init and after
// QJLOG_DeInit. Text beyond 599 characters is cut.
void rawPrint(uint8_t mask, const char* format, va_list args)
{
    char text[kRawPrintSize];
    vsnprintf(text, sizeof text, format, args);
    text[sizeof text - 1] = '\0';
    QJHWAL_print(text, static_cast<uint32_t>(strlen(text)), mask);
}

void queueLine(uint32_t level, uint8_t module, uint32_t origin, const char* file, const char* function, uint32_t line,
               const char* format, va_list args)
{
    const char* shortFile = QJUTILS_RemoveFilePath(file != nullptr ? file : "");
    QJOSAL_SemaPend(members.semaphore, QJOSAL_INFINITE);
    QJSLL_Node_t* node = QJSLL_PopFront(&members.freeList);
    // With no free record the new line is dropped and the newest queued one is marked. Thirty
    // lines lost in a row mark the same record, so they give one warning, at the place where the
    // gap is.
    if (node == nullptr) {
        auto* last = reinterpret_cast<LineRecord*>(QJSLL_GetBack(&members.queue));
        if (last != nullptr) {
            last->lost = 1;
        }
        QJOSAL_SemaPost(members.semaphore);
        return;
    }
    auto* record = reinterpret_cast<LineRecord*>(node);
    // The record has been given back but the log task is still writing it. Filling it now would
    // change the text under the output function, so it is returned and the new line is dropped.
    if (record->inUse.load() != 0) {
        members.starved = true;
        QJSLL_PushBack(&members.freeList, &record->listNode);
        QJOSAL_SemaPost(members.semaphore);
        return;
    }
    record->inUse.store(1);
    // Taken under the lock, so the order of the time stamps is the order of the queue.
    record->timeStamp = QJOSAL_Time();
    record->module = module;
    record->file = shortFile;
    record->function = function != nullptr ? function : "";
    record->line = line;
    record->level = level;
    record->origin = origin;
    record->lost = 0;
    // Formatted on the caller's thread, so the arguments need to live no longer than the call.
    fillText(*record, members.prologSize.load(), format, args);
    QJSLL_PushBack(&members.queue, &record->listNode);
    // The lock is given back before the signal, so that the woken task does not run straight into
    // it.
    QJ_CHECK(kModule, QJOSAL_SemaPost(members.semaphore), "QJOSAL_SemaPost( qjlogMembers.semaphore )");
    QJ_CHECK(kModule, QJOSAL_CntSemaSignal(members.wakeyWakeySem, 1),
             "QJOSAL_CntSemaSignal( qjlogMembers.wakeyWakeySem, 1 )");
}

} // namespace
} // namespace quenta::log

using namespace quenta;
using log::members;

bool quenta::reportCheck(bool ok, uint8_t module, const char* file, const char* function, uint32_t line,
                         const char* text)
{
    if (!ok) {
        // With an output function set and the fatal level at or below the abort level, this call
        // does not return. Otherwise the failure is counted and the caller gets false back, so it
        // still has to handle the failed condition.
        QJLOG_Log(QJLOG_LEVEL_FATAL, module, file, function, line, "Assert failed: (%s)", text);
        QJLOG_Warn();
        QJLOG_DummyAbort();
    }
    return ok;
}

bool quenta::reportSoftCheck(bool ok, uint8_t module, const char* file, const char* function, uint32_t line,
                             const char* text)
{
    // The mild form logs a warning and counts it, but does not add to the assertions. The caller
    // decides what to do with the result.
    if (!ok) {
        QJLOG_Log(QJLOG_LEVEL_WARNING, module, file, function, line, "(%s)", text);
        QJLOG_Warn();
    }
    return ok;
}

extern "C" {

void qjlog_XlogOutput(uint32_t, uint32_t kitLevel, const char* file, uint32_t line, const char* text)
{
    // Level 2 of the kit becomes 7, level 3 stays 3 and the others become 8. At the default log
    // level of 7 the last group is dropped, and at the default abort level of 2 none of them ends
    // the process.
    const uint32_t level = kitLevel == 2 ? 7 : (kitLevel == 3 ? 3 : 8);
    // The kit's text is passed as an argument and not as the format, so a percent sign in it is
    // printed as it is.
    QJLOG_Log(level, kModStackKit, file, "", line, "%s", text);
}

void QJLOG_Init(QJLOG_OutputFunc_t outputFunc, void* context)
{
    members.outputFunc.store(outputFunc);
    members.context.store(context);
    // Later calls replace the output function and its context and raise the count, but build
    // nothing anew. Each of them needs a QJLOG_DeInit of its own.
    if (members.useCount.load() > 0) {
        log::Locked locked;
        members.useCount.fetch_add(1);
        return;
    }
    members.prologSize.store(log::prologSizeFor(log::styleMask.load()));
    QJ_CHECK(log::kModule, QJOSAL_SemaCreate(&members.semaphore), "QJOSAL_SemaCreate(&qjlogMembers.semaphore)");
    QJOSAL_CntSemaCreate(0, QJOSAL_INFINITE, &members.wakeyWakeySem);
    // Nothing else uses the lists before the count rises; the OSAL objects are made without
    // holding the log's semaphore, which is never held while the OSAL's own lock is taken.
    QJSLL_Init(&members.freeList);
    QJSLL_Init(&members.queue);
    for (auto& record : members.lines) {
        QJSLL_NodeInit(&record.listNode);
        record.lost = 0;
        record.inUse.store(0);
        QJSLL_PushBack(&members.freeList, &record.listNode);
    }
    members.starved = false;
    // Must be set before the task exists: a task that woke to a false flag would drain the queue
    // and end.
    members.running.store(true);
    // From here on other threads queue their lines, so the lists and semaphores must be complete.
    // Lines queued before the task runs are not lost, as the semaphore counts them.
    members.useCount.fetch_add(1);
    QJOSAL_TaskInfo_t taskInfo = osal::taskInfo(QJOSAL_PRIO_BACKGND, 2, "logTask", true);
    QJ_CHECK(log::kModule, QJOSAL_TaskCreate(log::logTask, nullptr, &taskInfo, &members.logTaskHandle),
             "QJOSAL_TaskCreate( qjlog_LogTask, NULL, &taskInfo, &qjlogMembers.logTaskHandle )");
}

void QJLOG_DeInit(void)
{
    if (members.useCount.load() == 0) {
        return;
    }
    int left = 0;
    {
        log::Locked locked;
        // fetch_sub returns the value before the subtraction, so one more is taken off to get the
        // users that remain.
        left = members.useCount.fetch_sub(1) - 1;
    }
    if (left > 0) {
        return;
    }
    // A line that another thread is queuing at this moment still finds the log's objects.
    while (members.inFlight.load() > 0) {
        sched_yield();
    }
    QJ_CHECK(log::kModule, members.logTaskHandle != nullptr, "qjlogMembers.logTaskHandle");
    // The log task is asked to end, writes the lines still queued and is joined.
    osal::stopTask(members.logTaskHandle, log::wakeLogTask, nullptr);
    members.logTaskHandle = nullptr;
    // The semaphores go last: the task waits on this one and takes the other while it drains, and
    // it has been joined by now.
    QJOSAL_CntSemaDelete(members.wakeyWakeySem);
    members.wakeyWakeySem = nullptr;
    QJOSAL_SemaDelete(members.semaphore);
    members.semaphore = nullptr;
}

void QJLOG_Log(uint32_t level, uint8_t module, const char* file, const char* function, uint32_t line,
               const char* format, ...)
{
    const auto level16 = static_cast<uint16_t>(level);
    // Counts the caller in before it looks at the use count and out on every return. QJLOG_DeInit
    // lowers the use count first and then waits for this one, so a caller either sees zero and
    // prints directly or is waited for.
    struct InFlight {
        InFlight() { members.inFlight.fetch_add(1); }
        ~InFlight() { members.inFlight.fetch_sub(1); }
        InFlight(const InFlight&) = delete;
        InFlight& operator=(const InFlight&) = delete;
    } inFlight;
    va_list args;
    va_start(args, format);
    if (members.useCount.load() == 0) {
        char message[log::kMessageSize];
        vsnprintf(message, sizeof message, format, args);
        va_end(args);
        QJPRINTFEXT("[] %s(%d): %s\n", function != nullptr ? function : "", static_cast<int>(line), message);
        if (level16 <= log::abortLevel.load()) {
            abort();
        }
        return;
    }
    if (members.outputFunc.load() == nullptr) {
        va_end(args);
        return;
    }
    const uint32_t origin = module == kModStackKit ? QJLOG_ORIGIN_STACK_KIT : QJLOG_ORIGIN_LIBRARY;
    // Tested before the log level, so a line that ends the process is not filtered out, even with
    // a log level below the abort level.
    if (level16 <= log::abortLevel.load()) {
        char message[log::kMessageSize];
        vsnprintf(message, sizeof message, format, args);
        va_end(args);
        log::severe(level, origin, file != nullptr ? file : "", function, line, message);
    }
    // Dropped before anything is formatted or locked, so a line above the level costs little.
    if (level16 > log::logLevel.load()) {
        va_end(args);
        return;
    }
    log::queueLine(level, module, origin, file, function, line, format, args);
    va_end(args);
}

void QJLOG_MutexLog(uint32_t level, uint8_t module, const char* file, const char* function, uint32_t line,
                    const char* format, ...)
{
    // This variant writes on the caller's thread and never takes the log lock, so it can be used
    // where waiting for that lock is not possible. It applies neither the log level nor the abort
    // level.
    if (members.useCount.load() == 0 || members.outputFunc.load() == nullptr) {
        return;
    }
    char text[log::kRawPrintSize];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    const uint32_t origin = module == kModStackKit ? QJLOG_ORIGIN_STACK_KIT : QJLOG_ORIGIN_LIBRARY;
    log::output(text, static_cast<uint32_t>(strlen(text)), 0, level, origin,
                QJUTILS_RemoveFilePath(file != nullptr ? file : ""), function, line);
}

void QJLOG_LogHex(uint32_t level, uint8_t module, const char* file, const char* function, uint32_t line,
                  const char* leadingText, const uint8_t* data, uint32_t length)
{
    char hex[log::kMessageSize];
    hex[0] = '\0';
    const uint32_t n = length < log::kHexDumpMaxBytes ? length : log::kHexDumpMaxBytes;
    // Each step writes over the terminating zero of the one before: the bytes 0A and FF give "0A
    // FF ". With no data the text stays empty and the line still appears with its leading text.
    for (uint32_t i = 0; i < n && data != nullptr; ++i) {
        snprintf(hex + 3 * i, sizeof hex - 3 * i, "%02X ", data[i]);
    }
    QJLOG_Log(level, module, file, function, line, "%s %s", leadingText != nullptr ? leadingText : "", hex);
}

void QJLOG_Warn(void)
{
    members.warnings.fetch_add(1);
}

void QJLOG_DummyAbort(void)
{
    members.assertions.fetch_add(1);
}

void QJLOG_Abort(void)
{
    members.aborts.fetch_add(1);
    clock::pause(log::kSeverePauseMs);
    abort();
}

uint16_t QJLOG_SetLogLevel(uint16_t level)
{
    log::logLevel.store(level);
    // Returns the level just set, not the one before, so a caller who wants to restore the old
    // level has to remember it.
    return level;
}

uint16_t QJLOG_SetAbortLevel(uint16_t level)
{
    log::abortLevel.store(level);
    return level;
}

uint8_t QJLOG_SetOutputMask(uint8_t mask)
{
    log::outputMask.store(mask);
    return mask;
}

void QJLOG_SetStyleMask(uint32_t mask)
{
    log::styleMask.store(mask);
    members.prologSize.store(log::prologSizeFor(mask));
}

void QJPRINTF(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Uses the full mask and ignores the one set by QJLOG_SetOutputMask, which applies to
    // QJPRINTFEXT.
    log::rawPrint(0xFF, format, args);
    va_end(args);
}

void QJPRINTFEXT(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    log::rawPrint(log::outputMask.load(), format, args);
    va_end(args);
}

void QJPRINTFMASKED(uint8_t mask, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    log::rawPrint(mask, format, args);
    va_end(args);
}

} // extern "C"
