#include "platform/plumex/plumex.h"

#include "platform/plumex/CaptureRegistry.h"
#include "platform/plumex/TraceLevels.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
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

int parseThreshold(const char* text)
{
    if (text == nullptr || *text == '\0') {
        return 0;
    }
    std::string word(text);
    std::transform(word.begin(), word.end(), word.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    struct Named { const char* name; int level; };
    static const Named kNames[] = {{"fatal", plumex::kTraceFatal},     {"error", plumex::kTraceError},
                                   {"warning", plumex::kTraceWarning}, {"warn", plumex::kTraceWarning},
                                   {"info", plumex::kTraceInfo},       {"default", plumex::kTraceDefault},
                                   {"debug", plumex::kTraceDebug},     {"verbose", plumex::kTraceVerbose}};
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
};

// Read once, on the first line; the sink lives until the process ends so that lines written
// by threads still running during exit never meet a destroyed object.
const Sink& sink()
{
    static const Sink* instance = [] {
        auto* s = new Sink();
        s->threshold = parseThreshold(std::getenv("PLUMEX_LOG_LEVEL"));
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

void writeAll(int fd, const std::string& text)
{
    const char* data = text.data();
    size_t left = text.size();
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
void appendEscaped(std::string& out, const std::string& text)
{
    size_t size = text.size();
    if (size > 0 && text[size - 1] == '\n') {
        --size;
    }
    for (size_t i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '\n';
}

} // namespace

namespace plumex::detail {

std::mutex& lineMutex()
{
    static auto* mutex = new std::mutex();
    return *mutex;
}

void attachCapture(LogCapture* capture)
{
    std::lock_guard<std::mutex> lock(lineMutex());
    captures().push_back(capture);
}

void detachCapture(LogCapture* capture)
{
    std::lock_guard<std::mutex> lock(lineMutex());
    auto& list = captures();
    list.erase(std::remove(list.begin(), list.end(), capture), list.end());
}

} // namespace plumex::detail

extern "C" int zq_log_print(const char* /*file*/, const char* /*function*/, int /*line*/,
                            int level, int channel, int /*subchannel*/, const char* format, ...)
{
    if (format == nullptr) {
        return -1;
    }
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<size_t>(length));
    }
    va_end(args);

    struct timeval now;
    ::gettimeofday(&now, nullptr);
    struct tm local;
    ::localtime_r(&now.tv_sec, &local);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%06ld", local.tm_hour, local.tm_min,
                  local.tm_sec, static_cast<long>(now.tv_usec));

    std::string out;
    out.reserve(text.size() + 48);
    out += stamp;
    out += ' ';
    out += levelName(level);
    out += " [";
    out += std::to_string(channel);
    out += "] ";
    appendEscaped(out, text);

    const Sink& target = sink();
    std::lock_guard<std::mutex> lock(plumex::detail::lineMutex());
    for (plumex::LogCapture* capture : captures()) {
        capture->add(plumex::LogLine{level, channel, text});
    }
    if (level >= target.threshold) {
        writeAll(target.fd, out);
    }
    return static_cast<int>(text.size());
}
