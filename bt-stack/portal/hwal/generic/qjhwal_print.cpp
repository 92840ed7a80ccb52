// The hardware layer's printer: standard output and the library's log file.

#include <quenta/qjhwal.h>
#include <quenta/qjlog.h>
#include <quenta/quentautils.h>

#include "portal/hwal/generic/qjhwal_internal.h"
#include "quenta/runtime/qjcheck.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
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
        QJLOG_Log(3, kModHwal, __FILE__, __func__, __LINE__, "Failed to open log file %s: %s", path, strerror(error));
        return;
    }
    logFile.truncate = false;
    logFile.file = file;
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
    if (outputMask & QJLOG_OUTPUT_CONSOLE) {
        fprintf(stdout, "%.*s", static_cast<int>(length), text);
        fflush(stdout);
    }
    if (outputMask & QJLOG_OUTPUT_FILE) {
        if (logFile.file == nullptr && !logFile.openFailed) {
            quenta::hwal::openLogFile();
        }
        if (logFile.file != nullptr) {
            fwrite(text, 1, length, logFile.file);
            fflush(logFile.file);
        }
    }
}
