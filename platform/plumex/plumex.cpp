#include "platform/plumex/plumex.h"

#include "platform/plumex/CaptureRegistry.h"
#include "platform/plumex/RepeatLimit.h"
#include "platform/plumex/TraceLevels.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<plumex::LogCapture*>& captures()
{
    static auto* list = new std::vector<plumex::LogCapture*>();
    return *list;
}

const char* levelName(int level)
{
    if (level >= plumex::kTraceFatal) return "FATAL";
    if (level >= plumex::kTraceError) return "ERROR";
    if (level >= plumex::kTraceWarning) return "WARN ";
    if (level >= plumex::kTraceInfo) return "INFO ";
    if (level >= plumex::kTraceDefault) return "DFLT ";
    if (level >= plumex::kTraceDebug) return "DEBUG";
    return "VERB ";
}

// Unset or empty: information and above, what a head unit writes in normal operation.
int parseThreshold(const char* text)
{
    if (text == nullptr || *text == '\0') {
        return plumex::kTraceInfo;
    }
    std::string word(text);
    std::transform(word.begin(), word.end(), word.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    struct Named { const char* name; int level; };
    static const Named kNames[] = {{"fatal", plumex::kTraceFatal},     {"error", plumex::kTraceError},
                                   {"warning", plumex::kTraceWarning}, {"warn", plumex::kTraceWarning},
                                   {"info", plumex::kTraceInfo},       {"default", plumex::kTraceDefault},
                                   {"debug", plumex::kTraceDebug},     {"verbose", plumex::kTraceVerbose},
                                   {"all", 0}};
    for (const Named& named : kNames) {
        if (word == named.name) {
            return named.level;
        }
    }
    return std::atoi(text);
}

struct Sink {
    int fd = STDERR_FILENO;
    int threshold = 0;
    unsigned repeats = plumex::kDefaultRepeats;
};

// Read once, on the first line; the sink lives until the process ends so that lines written
// by threads still running during exit never meet a destroyed object.
const Sink& sink()
{
    static const Sink* instance = [] {
        auto* s = new Sink();
        s->threshold = parseThreshold(std::getenv("PLUMEX_LOG_LEVEL"));
        s->repeats = plumex::repeatsSetting();
        if (s->repeats != 0) {
            // A program that returns from main or calls exit() reports what was still held;
            // one that ends with _exit() calls zq_log_flush() itself.
            std::atexit(&zq_log_flush);
        }
        const char* file = std::getenv("PLUMEX_LOG_FILE");
        if (file != nullptr && *file != '\0') {
            int fd = ::open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0640);
            if (fd >= 0) {
                s->fd = fd;
            }
        }
        return s;
    }();
    return *instance;
}

void writeAll(int fd, const char* data, size_t left)
{
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
}

// Appends the text of one line for the output. Texts carry names that come from outside
// (device names, client names); a control character among them could end the line early or
// forge another, so each one is written as an escape. One final newline of the text is the
// end of its line.
void appendEscaped(std::string& out, const char* text, size_t size)
{
    static const char kHex[] = "0123456789abcdef";
    if (size > 0 && text[size - 1] == '\n') {
        --size;
    }
    for (size_t i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) {
            const char escape[] = {'\\', 'x', kHex[c >> 4], kHex[c & 0xf]};
            out.append(escape, sizeof escape);
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '\n';
}

// Lines are formatted, under the line mutex, into buffers that keep their room from line to
// line, so that a written line costs no allocation once a line of its length was written.
// Never destroyed, like the sink.
struct LineBuffers {
    std::string text;
    std::string out;
    time_t stampSecond = -1;
    char stampClock[16] = {};
};

LineBuffers& lineBuffers()
{
    static auto* buffers = new LineBuffers();
    return *buffers;
}

// "hh:mm:ss.uuuuuu" in local time; the local clock is only looked up when the second changes.
void appendStamp(std::string& out, LineBuffers& buffers)
{
    struct timeval now;
    ::gettimeofday(&now, nullptr);
    if (now.tv_sec != buffers.stampSecond) {
        struct tm local;
        ::localtime_r(&now.tv_sec, &local);
        std::snprintf(buffers.stampClock, sizeof buffers.stampClock, "%02d:%02d:%02d.", local.tm_hour,
                      local.tm_min, local.tm_sec);
        buffers.stampSecond = now.tv_sec;
    }
    out += buffers.stampClock;
    char micros[8];
    long value = static_cast<long>(now.tv_usec);
    for (int i = 5; i >= 0; --i) {
        micros[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out.append(micros, 6);
}

std::atomic<int> gLiveCaptures{0};

std::int64_t steadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::atomic<plumex::detail::RepeatClock> gRepeatClock{&steadyMilliseconds};

void writeLine(const Sink& target, LineBuffers& buffers, int level, int channel, const char* text, size_t size,
               const char* suffix = nullptr)
{
    std::string& out = buffers.out;
    out.clear();
    appendStamp(out, buffers);
    out += ' ';
    out += levelName(level);
    out += " [";
    char number[16];
    const int digits = std::snprintf(number, sizeof number, "%d", channel);
    out.append(number, digits > 0 ? static_cast<size_t>(digits) : 0);
    out += "] ";
    appendEscaped(out, text, size);
    if (suffix != nullptr) {
        out.pop_back();
        out += suffix;
        out += '\n';
    }
    writeAll(target.fd, out.data(), out.size());
}

// Held counts are written as lines of the sink, under the line mutex like the lines they stand for.
void writeHeldLine(void*, int level, int channel, const std::string& text, const std::string& suffix)
{
    writeLine(sink(), lineBuffers(), level, channel, text.data(), text.size(), suffix.c_str());
}

// Under the line mutex, like the buffers; never destroyed.
plumex::RepeatLimit& repeatLimit()
{
    static auto* limit = new plumex::RepeatLimit(sink().repeats, &writeHeldLine, nullptr);
    return *limit;
}

// Writes every count still held, whatever its window: the process ends, and with it the
// chance of a later line to carry them.
void writeAllHeldCounts()
{
    if (sink().repeats == 0) {
        return;
    }
    std::lock_guard<std::mutex> lock(plumex::detail::lineMutex());
    repeatLimit().writeAllHeld(gRepeatClock.load(std::memory_order_relaxed)());
}

} // namespace

namespace plumex::detail {

void setRepeatClock(RepeatClock clock)
{
    gRepeatClock.store(clock != nullptr ? clock : &steadyMilliseconds);
}

std::mutex& lineMutex()
{
    static auto* mutex = new std::mutex();
    return *mutex;
}

void attachCapture(LogCapture* capture)
{
    std::lock_guard<std::mutex> lock(lineMutex());
    captures().push_back(capture);
    gLiveCaptures.fetch_add(1, std::memory_order_relaxed);
}

void detachCapture(LogCapture* capture)
{
    std::lock_guard<std::mutex> lock(lineMutex());
    auto& list = captures();
    list.erase(std::remove(list.begin(), list.end(), capture), list.end());
    gLiveCaptures.fetch_sub(1, std::memory_order_relaxed);
}

} // namespace plumex::detail

extern "C" void zq_log_flush(void)
{
    writeAllHeldCounts();
}

extern "C" int zq_log_is_enabled(int level)
{
    return (level >= sink().threshold || gLiveCaptures.load(std::memory_order_relaxed) > 0) ? 1 : 0;
}

extern "C" int zq_log_print(const char* /*file*/, const char* /*function*/, int /*line*/,
                            int level, int channel, int /*subchannel*/, const char* format, ...)
{
    if (format == nullptr) {
        return -1;
    }
    if (zq_log_is_enabled(level) == 0) {
        return 0;
    }
    const Sink& target = sink();
    std::lock_guard<std::mutex> lock(plumex::detail::lineMutex());
    LineBuffers& buffers = lineBuffers();
    std::string& text = buffers.text;
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    text.resize(text.capacity());
    int length = std::vsnprintf(&text[0], text.size() + 1, format, args);
    va_end(args);
    if (length > static_cast<int>(text.size())) {
        text.resize(static_cast<size_t>(length));
        std::vsnprintf(&text[0], text.size() + 1, format, copy);
    }
    va_end(copy);
    text.resize(length > 0 ? static_cast<size_t>(length) : 0);

    for (plumex::LogCapture* capture : captures()) {
        capture->add(plumex::LogLine{level, channel, text});
    }
    if (level >= target.threshold &&
        repeatLimit().admit(level, channel, text, gRepeatClock.load(std::memory_order_relaxed)())) {
        writeLine(target, buffers, level, channel, text.data(), text.size());
    }
    return static_cast<int>(text.size());
}
