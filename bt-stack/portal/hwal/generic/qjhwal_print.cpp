// The hardware layer's printer: standard output and the library's log file. It is the library's
// own log output when the application installs no log handler, so a flood of one cause is held
// back here as the trace library holds it back everywhere else (PLUMEX_LOG_REPEATS), and its
// count is written into the same outputs.

#include <quenta/qjhwal.h>
#include <quenta/qjlog.h>
#include <quenta/quentautils.h>

#include "platform/plumex/RepeatLimit.h"
#include "platform/plumex/TraceLevels.h"
#include "portal/hwal/generic/qjhwal_internal.h"
#include "portal/osal/posix/qjclock_internal.h"
#include "quenta/base/qjcheck.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <unistd.h>

namespace quenta::hwal {
namespace {

constexpr const char* kLogFileName = "quenta_log.txt";
constexpr size_t kMaxLogFilePath = 512;

struct LogFile {
    std::recursive_mutex mutex; // an open failure is logged, and the log may print here again
    FILE* file = nullptr;
    bool openFailed = false;
    bool truncate = true; // the first open in the process starts a new file
    // The outputs of the last line held back: its count goes where it would have gone.
    uint8_t heldMask = 0;
    // While a count is written: a line the writing logs (a failed open) goes out unlimited, the
    // limit being in the middle of its own call.
    bool writingHeld = false;
};

LogFile logFile;

// Opens the log file for writing, owner only, and never through a symbolic link.
void openLogFile()
{
    char path[kMaxLogFilePath];
    const int n = snprintf(path, sizeof path, "%s%s", QUENTAUTILS_GetFileDirectory(), kLogFileName);
    if (!QJ_CHECK(kModHwal, n > 0 && static_cast<size_t>(n) < sizeof path, "(len > 0) && (len < MAX_LOG_FILE_PATH)")) {
        logFile.openFailed = true;
        return;
    }
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (logFile.truncate ? O_TRUNC : O_APPEND);
    int fd = -1;
    do {
        fd = open(path, flags, 0600);
    } while (fd < 0 && errno == EINTR);
    FILE* file = fd >= 0 ? fdopen(fd, logFile.truncate ? "w" : "a") : nullptr;
    if (file == nullptr) {
        const int error = errno;
        if (fd >= 0) {
            close(fd);
        }
        logFile.openFailed = true;
        QJLOG_Log(QJLOG_LEVEL_ERROR, kModHwal, __FILE__, __func__, __LINE__, "Failed to open log file %s: %s", path,
                  strerror(error));
        return;
    }
    logFile.truncate = false;
    logFile.file = file;
}

// Under the mutex.
void openLogFileFor(uint8_t outputMask)
{
    if ((outputMask & QJLOG_OUTPUT_FILE) && logFile.file == nullptr && !logFile.openFailed) {
        openLogFile();
    }
}

// Under the mutex.
void write(const char* text, uint32_t length, uint8_t outputMask)
{
    if (outputMask & QJLOG_OUTPUT_CONSOLE) {
        fprintf(stdout, "%.*s", static_cast<int>(length), text);
        fflush(stdout);
    }
    if (outputMask & QJLOG_OUTPUT_FILE) {
        openLogFileFor(outputMask);
        if (logFile.file != nullptr) {
            fwrite(text, 1, length, logFile.file);
            fflush(logFile.file);
        }
    }
}

void writeHeldCount(void*, int, int, const std::string& text, const std::string& suffix)
{
    std::string line = text;
    if (!line.empty() && line.back() == '\n') {
        line.pop_back();
    }
    line += suffix;
    line += '\n';
    logFile.writingHeld = true;
    write(line.data(), static_cast<uint32_t>(line.size()), logFile.heldMask);
    logFile.writingHeld = false;
}

// The limit of the printer's lines. It ends with the process or with the library's unloading,
// whichever comes first: it writes the counts it still holds, and a line printed after it (by a
// thread still running at the end) goes out unlimited.
struct PrinterLimit {
    plumex::RepeatLimit limit{plumex::repeatsSetting(), &writeHeldCount, nullptr};

    ~PrinterLimit()
    {
        std::lock_guard<std::recursive_mutex> lock(logFile.mutex);
        limit.writeAllHeld(static_cast<std::int64_t>(clock::nowMs()));
        ended = true;
        // A file opened again for the counts is not left behind.
        if (logFile.file != nullptr) {
            fclose(logFile.file);
            logFile.file = nullptr;
        }
    }

    static inline bool ended = false; // under the mutex
};

// Under the mutex; nullptr once the limit has ended.
plumex::RepeatLimit* repeatLimit()
{
    static PrinterLimit printer;
    return PrinterLimit::ended ? nullptr : &printer.limit;
}

} // namespace

void closeLogFile()
{
    std::lock_guard<std::recursive_mutex> lock(logFile.mutex);
    if (logFile.file != nullptr) {
        fclose(logFile.file);
        logFile.file = nullptr;
    }
}

} // namespace quenta::hwal

extern "C" void QJHWAL_print(const char* text, uint32_t length, uint8_t outputMask)
{
    using quenta::hwal::logFile;
    if (text == nullptr) {
        return;
    }
    if (length == 0) {
        length = static_cast<uint32_t>(strlen(text));
    }
    std::lock_guard<std::recursive_mutex> lock(logFile.mutex);
    // The file opens with the first line meant for it, held back or not: when the library's log
    // file is opened (and a new one started) does not depend on what the lines repeat.
    quenta::hwal::openLogFileFor(outputMask);
    // The library's lines carry no trace level here: all of them count as information, whose
    // floods the limit holds back.
    plumex::RepeatLimit* limit = logFile.writingHeld ? nullptr : quenta::hwal::repeatLimit();
    if (limit != nullptr && !limit->admit(plumex::kTraceInfo, kModHwal, std::string(text, strnlen(text, length)),
                                          static_cast<std::int64_t>(quenta::clock::nowMs()))) {
        logFile.heldMask = outputMask;
        return;
    }
    quenta::hwal::write(text, length, outputMask);
}
