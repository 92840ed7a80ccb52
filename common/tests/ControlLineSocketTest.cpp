// The control socket takes a command line whole or runs nothing of it.
#include "common/ControlLineSocket.h"

#include "testsupport/IsolatedCases.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>

namespace {

// A line runs whole, up to the longest taken; a longer one is answered an error and runs
// nothing, also where it would otherwise be cut at a command the handler knows.
TEST(ControlLineSocket, ALineRunsWholeOrNotAtAll)
{
    struct Case {
        const char* name;
        std::size_t length;
        bool runs;
    };
    const Case cases[] = {
        {"short", 10, true},
        {"above what the old socket took", 70000, true},
        {"a 1 MiB unit in hex", 2 * 1024 * 1024 + 20, true},
        {"the longest taken", zorv::kMaxControlLine, true},
        {"one byte longer", zorv::kMaxControlLine + 1, false},
    };
    const std::string name = "zorv_control_line_test_" + std::to_string(::getpid());
    std::string received;
    std::atomic<int> runs{0};
    zorv::ControlLineSocket socket;
    ASSERT_TRUE(socket.start(name, [&](const std::string& line) {
        received = line;
        ++runs;
        return "ok " + std::to_string(line.size());
    }));
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const int before = runs;
        const std::string line = "write " + std::string(test.length - 6, 'a');
        const auto answer = zorv::sendControlLine(name, line);
        ASSERT_TRUE(answer.has_value());
        if (test.runs) {
            EXPECT_EQ(*answer, "ok " + std::to_string(test.length) + "\n");
            EXPECT_TRUE(received == line) << received.size() << " bytes run";
            EXPECT_EQ(runs, before + 1);
        } else {
            EXPECT_EQ(*answer, "error line longer than " + std::to_string(zorv::kMaxControlLine) + " bytes\n");
            EXPECT_EQ(runs, before);
        }
    }
}

} // namespace

namespace {

// A client connected to the control socket of that name that sends `bytes` and keeps its
// connection open.
int holdingClient(const std::string& name, const std::string& bytes)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        return -1;
    }
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    return fd;
}

std::string answerOf(int fd)
{
    std::string answer;
    char buffer[256];
    ssize_t got = 0;
    while ((got = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
        answer.append(buffer, static_cast<std::size_t>(got));
    }
    return answer;
}

} // namespace

// Clients that send nothing, or a line without its end, and keep their connections open hold up
// no other client; each is answered an error once its line's bound has passed, and nothing of
// what it sent runs.
TEST(ControlLineSocket, AClientHoldingAHalfLineHoldsUpNoOther)
{
    const std::string name = "zorv_control_hold_test_" + std::to_string(::getpid());
    std::atomic<int> runs{0};
    zorv::ControlLineSocket socket;
    ASSERT_TRUE(socket.start(
        name,
        [&](const std::string& line) {
            ++runs;
            return "ok " + line;
        },
        std::chrono::milliseconds(200)));
    const int silent = holdingClient(name, "");
    const int half = holdingClient(name, "write half");
    ASSERT_GE(silent, 0);
    ASSERT_GE(half, 0);
    EXPECT_EQ(zorv::sendControlLine(name, "status"), std::optional<std::string>("ok status\n"));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(answerOf(half), "error no whole line within 200 ms\n");
    EXPECT_EQ(answerOf(silent), "error no whole line within 200 ms\n");
    EXPECT_EQ(runs, 1);
    ::close(silent);
    ::close(half);
}
