// Checks that the switch loses no message it has taken: bursts of numbered messages of every
// size to applications that read at once, late, slowly and not at all, on real sockets.
#include "libwhorl/tests/Delivery.h"
#include "libwhorl/tests/WhorlTestClient.h"

#include "testsupport/LogMatchers.h"

#include <gtest/gtest.h>

namespace whorl::test {
namespace {

struct Row {
    Delivery delivery;
    // Whether the stalled applications hold more than an outbox may hold for long.
    bool stalledAreCut;
};

TEST(Delivery, EveryReaderThatReadsGetsEveryMessageWholeAndInOrderAndOnlyStalledOnesAreCut)
{
    constexpr std::size_t kKiB = 1024;
    // Messages of 1 MiB, the longest the switch takes by default.
    constexpr std::size_t kLongest = 1024 * kKiB - kHeaderSize;
    const Row rows[] = {
        {{16, 1, 1, 1, 1, 1}, false},
        {{16, 2000, 1, 1, 1, 1}, false},
        {{4 * kKiB, 1, 1, 1, 1, 1}, false},
        {{4 * kKiB, 2000, 1, 1, 1, 1}, true},
        {{64 * kKiB, 200, 1, 1, 1, 1}, true},
        {{64 * kKiB, 40, 10, 0, 0, 0}, false},
        {{kLongest, 1, 1, 1, 1, 1}, false},
        {{kLongest, 3, 10, 0, 0, 1}, true},
        {{kLongest, 6, 20, 0, 0, 20}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(describe(row.delivery));
        SwitchUnderTest server;
        // The stalled applications go once their outboxes have stayed too full for the bound.
        const DeliveryOutcome outcome = deliver(server.socketPath(), row.delivery, [&] {
            server.passTime(server.settings().outboxStallLimit);
        });
        EXPECT_TRUE(outcome.faults.empty()) << ::testing::PrintToString(outcome.faults);
        const Delivery& d = row.delivery;
        const int reading = d.atOnce + d.late + d.slow;
        EXPECT_EQ(outcome.cut, row.stalledAreCut ? d.stalled : 0);
        EXPECT_EQ(outcome.keptAll, reading + (row.stalledAreCut ? 0 : d.stalled));
        // Every application cut was told why, and no copy of a message was dropped.
        EXPECT_EQ(server.log.count("the client does not read; disconnecting"), static_cast<std::size_t>(outcome.cut));
        EXPECT_THAT(server.log, ::testing::Not(zorv::test::Logged("socket send failed")));
    }
}

} // namespace
} // namespace whorl::test
