/*
 * Tests that a store survives SIGKILL: a forked child writes numbered contents and reports
 * finished ones through a pipe, while the parent kills it, reaps it, drains the pipe and has the
 * caller's check compare the store with the highest reported number. That number carries over from
 * round to round and tells the next child where to start. numberedContent and contentNumber are a
 * pair, one building a content from its number, the other proving it whole by rebuilding it, and
 * checkNumberedFile applies them to a file.
 */
#include "testsupport/KillLoop.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zorv::test {
namespace {

[[noreturn]] void writeForever(int progress, long next, const std::function<bool(long)>& write)
{
    // The report follows the write, so a number in the pipe means that write had answered true. A
    // write that answers false goes unreported, and n still moves on.
    for (long n = next;; ++n) {
        if (write(n)) {
            // Eight bytes go into a pipe in one piece: the test never reads half a number.
            (void)::write(progress, &n, sizeof n);
        }
    }
}

// Reads the numbers the writer reported; answers the highest, or `last` when none came.
long drainReports(int fd, long last, long& count)
{
    long n = 0;
    ssize_t got = 0;
    while ((got = ::read(fd, &n, sizeof n)) == static_cast<ssize_t>(sizeof n)) {
        ++count;
        if (n > last) {
            last = n;
        }
    }
    return last;
}

} // namespace

std::string numberedContent(long n, std::size_t minSize, std::size_t maxSize)
{
    std::string content = std::to_string(n) + "\n";
    const std::size_t span = maxSize > minSize ? maxSize - minSize : 1;
    // With the default sizes, n = 1 gives 64 + 7919 % 65472 = 7983 bytes. The span of 1 for equal
    // sizes keeps the remainder from dividing by zero.
    const std::size_t size = minSize + static_cast<std::size_t>(n * 7919) % span;
    while (content.size() < size) {
        content.push_back(static_cast<char>((n * 131 + static_cast<long>(content.size()) * 31) & 0xff));
    }
    return content;
}

long contentNumber(const std::string& content, std::size_t minSize, std::size_t maxSize)
{
    const std::size_t end = content.find('\n');
    if (end == std::string::npos || end == 0 || end > 19) {
        return -1;
    }
    long n = 0;
    for (std::size_t i = 0; i < end; ++i) {
        if (content[i] < '0' || content[i] > '9') {
            return -1;
        }
        n = n * 10 + (content[i] - '0');
    }
    // Rebuilding catches a cut file, a changed byte and a number with leading zeros alike; the
    // sizes must be those the content was written with.
    return numberedContent(n, minSize, maxSize) == content ? n : -1;
}

std::string readFileBytes(const std::string& path)
{
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return bytes;
    }
    char buffer[8192];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
}

std::string checkNumberedFile(const std::string& path, long last, std::size_t minSize, std::size_t maxSize)
{
    const std::string bytes = readFileBytes(path);
    const long n = contentNumber(bytes, minSize, maxSize);
    if (n == last || n == last + 1) {
        return "";
    }
    if (n >= 0) {
        return path + " holds write " + std::to_string(n) + ", an older one: a reported write is lost";
    }
    return path + " holds " + std::to_string(bytes.size()) + " bytes that are no whole write";
}

KillLoopResult killWriterRepeatedly(int rounds, const std::function<bool(long)>& write,
                                    const std::function<std::string(long)>& check, int maxDelayMs)
{
    KillLoopResult result;
    result.seed = std::random_device{}();
    std::mt19937 random(result.seed);
    std::uniform_int_distribution<int> delayUs(0, maxDelayMs * 1000);
    long last = 0;
    for (int round = 0; round < rounds; ++round) {
        int progress[2];
        if (::pipe(progress) != 0) {
            result.failure = "no pipe";
            return result;
        }
        const pid_t writer = ::fork();
        if (writer < 0) {
            result.failure = "no fork";
            return result;
        }
        if (writer == 0) {
            ::close(progress[0]);
            // Never returns, so the child does not run the parent's part below. If write 6 reached
            // the store but only 5 was reported, this writer starts at 6 again.
            writeForever(progress[1], last + 1, write);
        }
        ::close(progress[1]);
        long roundWrites = 0;
        if (round % 2 == 1) {
            // The writer's first report, or its end (a writer that cannot write at all).
            pollfd ready{progress[0], POLLIN, 0};
            // A writer that ends without a report wakes this poll too, because the parent has
            // closed its own copy of the write end; the read below then gets 0 bytes and last
            // stays as it was.
            while (::poll(&ready, 1, -1) < 0 && errno == EINTR) {
            }
            long n = 0;
            if (::read(progress[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n)) {
                ++roundWrites;
                last = n > last ? n : last;
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        ::kill(writer, SIGKILL);
        int status = 0;
        // The writer is reaped before the pipe is drained, so it can add no more reports; those
        // already in the pipe outlive it.
        while (::waitpid(writer, &status, 0) < 0 && errno == EINTR) {
        }
        ::fcntl(progress[0], F_SETFL, O_NONBLOCK);
        last = drainReports(progress[0], last, roundWrites);
        ::close(progress[0]);
        result.reportedWrites += roundWrites;
        if (roundWrites == 0) {
            ++result.killsBeforeAnyWrite;
        }
        const std::string found = check(last);
        if (!found.empty()) {
            result.failure = "round " + std::to_string(round) + " (last reported write " + std::to_string(last) +
                             ", random seed " + std::to_string(result.seed) + "): " + found;
            return result;
        }
    }
    return result;
}

} // namespace zorv::test
