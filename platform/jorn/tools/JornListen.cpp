// jorn-listen [--send] ID: opens IPC id ID and prints one line per packet it receives,
// "<sender id> <payload as lower-case hexadecimal>", at once. With --send it also reads lines
// "DEST HEX" from standard input and sends each HEX as one packet from ID to IPC id DEST, so
// that one process plays a peer both ways. Ends on SIGINT or SIGTERM (not at end of input).
#include "common/ProgramOptions.h"
#include "platform/jorn/Frame.h"
#include "platform/jorn/tools/ToolText.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <string>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

// A line of the largest packet with room for its IPC id and white space; longer ones are refused.
constexpr std::size_t kLongestLine = 2 * jorn::kMaxPacketSize + 64;

class Listener : public frame::Frame {
public:
    explicit Listener(unsigned short id) : frame::Frame(id, nullptr) {}
    ~Listener() override { join(); }

    void event_handler(unsigned long source, unsigned int length, char* data) override
    {
        const std::string line =
            std::to_string(source) + " " + jorn::tools::toHex(std::string(data, length)) + "\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    }
};

// Reads "DEST HEX" lines from standard input and sends them from the listener's id.
class LineSender {
public:
    explicit LineSender(Listener& listener) : mListener(listener) {}

    // Takes what standard input holds now; false at its end.
    bool readAvailable()
    {
        char chunk[16384];
        ssize_t got;
        do {
            got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        } while (got < 0 && errno == EINTR);
        if (got <= 0) {
            if (!mPartial.empty() && !mSkipping) {
                sendLine(mPartial);
            }
            mPartial.clear();
            return false;
        }
        for (ssize_t i = 0; i < got; ++i) {
            if (chunk[i] == '\n') {
                if (!mSkipping) {
                    sendLine(mPartial);
                }
                mPartial.clear();
                mSkipping = false;
            } else if (!mSkipping) {
                mPartial += chunk[i];
                if (mPartial.size() > kLongestLine) {
                    std::fprintf(stderr, "jorn-listen: line %zu is longer than the largest packet; not sent\n",
                                 mLineNumber + 1);
                    mPartial.clear();
                    mSkipping = true;
                }
            }
            if (chunk[i] == '\n') {
                ++mLineNumber;
            }
        }
        return true;
    }

private:
    void sendLine(const std::string& line)
    {
        const std::size_t number = mLineNumber + 1;
        const std::size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos) {
            return;  // an empty line
        }
        const std::size_t destEnd = line.find_first_of(" \t\r", start);
        const auto dest = jorn::tools::parseIpcId(line.substr(start, destEnd - start));
        const auto bytes = jorn::tools::fromHex(
            jorn::tools::withoutSpace(destEnd == std::string::npos ? std::string() : line.substr(destEnd)));
        if (!dest || !bytes || bytes->size() > jorn::kMaxPacketSize) {
            std::fprintf(stderr, "jorn-listen: line %zu is not \"DEST HEX\" (IPC id 0 to 65535, pairs of hex "
                                 "digits, at most %u bytes); not sent\n",
                         number, jorn::kMaxPacketSize);
            return;
        }
        if (!mListener.send(*dest, static_cast<unsigned int>(bytes->size()), bytes->data())) {
            std::fprintf(stderr, "jorn-listen: line %zu: IPC id %u takes no packet (not open, or full)\n", number,
                         *dest);
        }
    }

    Listener& mListener;
    std::string mPartial;
    std::size_t mLineNumber = 0;
    bool mSkipping = false;  // the rest of a line that was too long
};

} // namespace

namespace {
const zorv::ProgramHelp kProgramHelp{"jorn-listen",
    "Opens an IPC id and prints every packet it receives; --send also sends the DEST HEX lines of standard input.",
    "[--send] ID", "", "  JORN_NS  id space of the IPC stand-in (default jorn)\n"};
} // namespace

int main(int argc, char** argv)
{
    zorv::answerHelpAndVersion(argc, argv, kProgramHelp);
    const bool sends = argc == 3 && std::strcmp(argv[1], "--send") == 0;
    const auto id = argc == 2 || sends ? jorn::tools::parseIpcId(argv[argc - 1]) : std::nullopt;
    if (!id) {
        std::fprintf(stderr, "usage: jorn-listen [--send] ID   (ID: IPC id 0 to 65535; --send: also send the "
                             "\"DEST HEX\" lines of standard input from ID)\n");
        return 2;
    }
    // Blocked before any thread starts, so only the signal descriptor below takes them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    const int signals = ::signalfd(-1, &stopSignals, SFD_CLOEXEC);
    if (signals < 0) {
        std::fprintf(stderr, "jorn-listen: no signal descriptor: %s\n", std::strerror(errno));
        return 1;
    }

    Listener listener(*id);
    if (!listener.getInterface() || !listener.run()) {
        std::fprintf(stderr, "jorn-listen: IPC id %u cannot be opened (is it open already?)\n", *id);
        return 1;
    }
    std::fprintf(stderr, "jorn-listen: listening on IPC id %u%s\n", *id,
                 sends ? " and sending the lines of standard input from it" : "");
    LineSender sender(listener);
    pollfd fds[2] = {{signals, POLLIN, 0}, {sends ? STDIN_FILENO : -1, POLLIN, 0}};
    while (fds[0].revents == 0) {
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
            std::fprintf(stderr, "jorn-listen: waiting failed: %s\n", std::strerror(errno));
            break;
        }
        if (fds[1].revents != 0 && !sender.readAvailable()) {
            fds[1].fd = -1;  // end of input: listening goes on
        }
    }
    listener.join();
    ::close(signals);
    return 0;
}
