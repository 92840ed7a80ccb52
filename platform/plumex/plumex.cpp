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
#include <unordered_map>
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

// Unset, empty or malformed: the default; 0 turns the limit off.
unsigned parseRepeats(const char* text)
{
    if (text == nullptr || *text == '\0') {
        return plumex::kDefaultRepeats;
    }
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value < 0) {
        return plumex::kDefaultRepeats;
    }
    return static_cast<unsigned>(std::min<long>(value, 1000000));
}

// Read once, on the first line; the sink lives until the process ends so that lines written
// by threads still running during exit never meet a destroyed object.
const Sink& sink()
{
    static const Sink* instance = [] {
        auto* s = new Sink();
        s->threshold = parseThreshold(std::getenv("PLUMEX_LOG_LEVEL"));
        s->repeats = parseRepeats(std::getenv("PLUMEX_LOG_REPEATS"));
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

// The cause of a line: its level, channel and text with each run of digits (and a "0x" before
// hexadecimal digits) reduced to one mark, so that the values a line carries (ids, sizes,
// counts, addresses) do not make it a cause of its own.
std::uint64_t causeOf(int level, int channel, const std::string& text)
{
    std::uint64_t hash = 1469598103934665603ULL;
    auto mix = [&hash](unsigned char byte) {
        hash ^= byte;
        hash *= 1099511628211ULL;
    };
    mix(static_cast<unsigned char>(level));
    mix(static_cast<unsigned char>(channel));
    mix(static_cast<unsigned char>(channel >> 8));
    const size_t size = text.size();
    for (size_t i = 0; i < size;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (std::isdigit(c) != 0) {
            if (c == '0' && i + 2 < size && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
                std::isxdigit(static_cast<unsigned char>(text[i + 2])) != 0) {
                i += 2;
                while (i < size && std::isxdigit(static_cast<unsigned char>(text[i])) != 0) {
                    ++i;
                }
            } else {
                while (i < size && std::isdigit(static_cast<unsigned char>(text[i])) != 0) {
                    ++i;
                }
            }
            mix('#');
            continue;
        }
        mix(c);
        ++i;
    }
    return hash;
}

struct Cause {
    std::int64_t windowStart = 0;
    unsigned written = 0;
    unsigned long long held = 0;
    // When the first and the last of the lines held back came.
    std::int64_t firstHeldAt = 0;
    std::int64_t lastHeldAt = 0;
    int level = 0;
    int channel = 0;
    std::string lastText;
};

// "1,204"
std::string groupedNumber(unsigned long long value)
{
    std::string digits = std::to_string(value);
    for (size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, 1, ',');
    }
    return digits;
}

// Under the line mutex, like the buffers; never destroyed.
struct RepeatTable {
    std::unordered_map<std::uint64_t, Cause> causes;
    // Causes whose window holds lines not written, and the earliest end of their windows.
    size_t pending = 0;
    std::int64_t earliestEnd = 0;
};

RepeatTable& repeatTable()
{
    static auto* table = new RepeatTable();
    return *table;
}

// The table is bounded: a process that logs many different texts (names from outside) keeps
// only the causes that hold lines back or whose window still runs.
constexpr size_t kMaxCauses = 4096;

void forgetQuietCauses(RepeatTable& table, std::int64_t now)
{
    for (auto it = table.causes.begin(); it != table.causes.end();) {
        const bool windowOver = now - it->second.windowStart >= plumex::kRepeatWindowMs;
        if (it->second.held == 0 && (windowOver || table.causes.size() > kMaxCauses)) {
            it = table.causes.erase(it);
        } else {
            ++it;
        }
    }
}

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

// "2.500 s"
std::string seconds(std::int64_t milliseconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%03lld s", static_cast<long long>(milliseconds / 1000),
                  static_cast<long long>(milliseconds % 1000));
    return text;
}

// The count may be written long after the lines it stands for (the next line of the process
// writes it, or its end), so it says over what time they came and how long ago the last did.
void writeHeldCount(const Sink& target, LineBuffers& buffers, Cause& cause, std::int64_t now)
{
    const std::string suffix = " (" + groupedNumber(cause.held) + " more over " +
                               seconds(cause.lastHeldAt - cause.firstHeldAt) + ", the last " +
                               seconds(std::max<std::int64_t>(now - cause.lastHeldAt, 0)) + " ago)";
    writeLine(target, buffers, cause.level, cause.channel, cause.lastText.data(), cause.lastText.size(),
              suffix.c_str());
    cause.held = 0;
}

// Reports the lines held back by causes whose window has ended.
void writeEndedHeldCounts(const Sink& target, LineBuffers& buffers, RepeatTable& table, std::int64_t now)
{
    if (table.pending == 0 || now < table.earliestEnd) {
        return;
    }
    table.pending = 0;
    table.earliestEnd = 0;
    for (auto& entry : table.causes) {
        Cause& cause = entry.second;
        if (cause.held == 0) {
            continue;
        }
        const std::int64_t end = cause.windowStart + plumex::kRepeatWindowMs;
        if (now >= end) {
            writeHeldCount(target, buffers, cause, now);
        } else {
            table.earliestEnd = table.pending == 0 ? end : std::min(table.earliestEnd, end);
            ++table.pending;
        }
    }
}

// Whether the line is written; a line held back is counted for its cause.
bool admitLine(const Sink& target, LineBuffers& buffers, int level, int channel, const std::string& text)
{
    if (target.repeats == 0 || level < plumex::kTraceInfo) {
        return true;
    }
    RepeatTable& table = repeatTable();
    const std::int64_t now = gRepeatClock.load(std::memory_order_relaxed)();
    writeEndedHeldCounts(target, buffers, table, now);
    if (table.causes.size() >= kMaxCauses) {
        forgetQuietCauses(table, now);
    }
    const std::uint64_t key = causeOf(level, channel, text);
    auto found = table.causes.find(key);
    if (found == table.causes.end()) {
        if (table.causes.size() >= kMaxCauses) {
            return true;
        }
        found = table.causes.emplace(key, Cause{}).first;
        found->second.windowStart = now;
    }
    Cause& cause = found->second;
    if (now - cause.windowStart >= plumex::kRepeatWindowMs) {
        cause.windowStart = now;
        cause.written = 0;
    }
    if (cause.written < target.repeats) {
        ++cause.written;
        return true;
    }
    if (cause.held == 0) {
        const std::int64_t end = cause.windowStart + plumex::kRepeatWindowMs;
        table.earliestEnd = table.pending == 0 ? end : std::min(table.earliestEnd, end);
        ++table.pending;
        cause.firstHeldAt = now;
    }
    ++cause.held;
    cause.lastHeldAt = now;
    cause.level = level;
    cause.channel = channel;
    cause.lastText = text;
    return false;
}

// Writes every count still held, whatever its window: the process ends, and with it the
// chance of a later line to carry them.
void writeAllHeldCounts()
{
    const Sink& target = sink();
    if (target.repeats == 0) {
        return;
    }
    std::lock_guard<std::mutex> lock(plumex::detail::lineMutex());
    RepeatTable& table = repeatTable();
    if (table.pending == 0) {
        return;
    }
    const std::int64_t now = gRepeatClock.load(std::memory_order_relaxed)();
    LineBuffers& buffers = lineBuffers();
    for (auto& entry : table.causes) {
        if (entry.second.held != 0) {
            writeHeldCount(target, buffers, entry.second, now);
        }
    }
    table.pending = 0;
    table.earliestEnd = 0;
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
    if (level >= target.threshold && admitLine(target, buffers, level, channel, text)) {
        writeLine(target, buffers, level, channel, text.data(), text.size());
    }
    return static_cast<int>(text.size());
}
