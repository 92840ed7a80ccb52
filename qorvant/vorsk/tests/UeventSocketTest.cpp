// Checks the uevent socket the service reads when a test or a launcher plays the kernel: a wait,
// the look for the rest of a burst, cut datagrams and the interruption that stops the reader.
#include "qorvant/vorsk/src/netlink/UUeventSource.h"

#include "testsupport/TestIsolation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qlm::usb::test {
namespace {

using Result = UUeventSource::Result;

// The kernel's side: datagrams sent to the service's socket path.
class Kernel {
public:
    explicit Kernel(const std::string& path) : mSocket(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        mTo.sun_family = AF_UNIX;
        path.copy(mTo.sun_path, sizeof mTo.sun_path - 1);
    }
    ~Kernel() { ::close(mSocket); }
    Kernel(const Kernel&) = delete;
    Kernel& operator=(const Kernel&) = delete;

    bool send(const std::string& datagram) const
    {
        return ::sendto(mSocket, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&mTo),
                        sizeof mTo) == static_cast<ssize_t>(datagram.size());
    }

private:
    int mSocket;
    sockaddr_un mTo{};
};

std::string socketPath(const char* name)
{
    return zorv::test::isolatedSettings().baseDir + "/uevents-" + name;
}

// One receive: its time limit and what it must give (the datagram's bytes for Datagram).
struct Step {
    int timeoutMs;
    Result result;
    std::string bytes;
};

struct Case {
    const char* name;
    std::vector<std::string> sent;  // waiting in the socket before the first receive
    bool interrupted;               // the reader is being stopped before the first receive
    std::size_t bufferSize;
    std::vector<Step> steps;
};

TEST(UeventSocket, EachReceiveGivesWhatIsWaitingInOrderAndNothingOnceInterrupted)
{
    const std::string add = std::string("add@/devices/a\0ACTION=add\0", 26);
    const std::string bind = std::string("bind@/devices/a\0ACTION=bind\0", 28);
    const std::string remove = std::string("remove@/devices/a\0ACTION=remove\0", 32);
    const Case cases[] = {
        {"burst", {add, bind, remove}, false, 256,
         {{-1, Result::Datagram, add}, {0, Result::Datagram, bind}, {0, Result::Datagram, remove},
          // The burst is over: a look ends at once without one.
          {0, Result::Timeout, ""}}},
        {"look-first", {add}, false, 256, {{0, Result::Datagram, add}, {0, Result::Timeout, ""}}},
        {"nothing-waiting", {}, false, 256, {{0, Result::Timeout, ""}, {1, Result::Timeout, ""}}},
        // A datagram longer than the buffer is dropped whole, the next one still comes.
        {"cut", {remove, add}, false, 30, {{0, Result::Dropped, ""}, {0, Result::Datagram, add}}},
        {"cut-after-a-wait", {remove, add}, false, 30, {{-1, Result::Dropped, ""}, {0, Result::Datagram, add}}},
        // Stopped in the middle of a burst: what still waits is left, for a wait and a look.
        {"interrupted", {add, bind}, true, 256, {{0, Result::Timeout, ""}, {-1, Result::Timeout, ""},
                                                {0, Result::Timeout, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UUnixUeventSocket source(socketPath(c.name));
        ASSERT_EQ(source.Open(), 0);
        const Kernel kernel(socketPath(c.name));
        for (const std::string& datagram : c.sent) {
            ASSERT_TRUE(kernel.send(datagram));
        }
        if (c.interrupted) {
            source.Interrupt();
        }
        for (const Step& step : c.steps) {
            std::vector<char> buffer(c.bufferSize, '\x55');
            std::size_t length = 99;
            EXPECT_EQ(source.Receive(buffer.data(), buffer.size(), step.timeoutMs, length), step.result);
            EXPECT_EQ(std::string(buffer.data(), step.result == Result::Datagram ? length : 0), step.bytes);
            if (step.result != Result::Datagram) {
                EXPECT_EQ(length, 0u);
            }
        }
    }
}

TEST(UeventSocket, AnInterruptionFromAnotherThreadEndsAWaitWithoutAUevent)
{
    UUnixUeventSocket source(socketPath("stop"));
    ASSERT_EQ(source.Open(), 0);
    Result result = Result::Datagram;
    std::thread reader([&] {
        char buffer[64];
        std::size_t length = 0;
        result = source.Receive(buffer, sizeof buffer, -1, length);
    });
    source.Interrupt();
    reader.join();
    EXPECT_EQ(result, Result::Timeout);
}

} // namespace
} // namespace qlm::usb::test
