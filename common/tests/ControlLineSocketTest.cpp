// The control socket takes a command line whole or runs nothing of it.
#include "common/ControlLineSocket.h"

#include "testsupport/IsolatedCases.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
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
