// The sequence counters of the published device lists: what a write leaves, and how a read
// keeps only a copy that no write crossed.
#include "tarq/storage/ListSequence.h"
#include "testsupport/ScopedSetting.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using tarq::storage::ListRead;
using tarq::storage::ListWrite;
using tarq::storage::readSequenced;

TEST(ListSequence, AWriteIsOddWhileItRunsAndMovesTheCounterOnByTwo)
{
    struct Case {
        uint32_t found;
        uint32_t during;
        uint32_t after;
    };
    // An odd counter was left by a writer that died: readers that noted it see it move.
    for (const Case c : {Case {0, 1, 2}, Case {8, 9, 10}, Case {7, 9, 10}, Case {UINT32_MAX - 1, UINT32_MAX, 0}}) {
        uint32_t counter = c.found;
        {
            const ListWrite write(&counter);
            EXPECT_EQ(counter, c.during) << c.found;
        }
        EXPECT_EQ(counter, c.after) << c.found;
    }
}

TEST(ListSequence, ACopyThatAWriteCrossedIsMadeAgain)
{
    uint32_t counter = 4;
    int copies = 0;
    const ListRead read = readSequenced(&counter, [&counter, &copies] {
        if (++copies == 1) {
            const ListWrite write(&counter);  // the daemon writes during the first copy
        }
        return true;
    });
    EXPECT_EQ(read, ListRead::Copied);
    EXPECT_EQ(copies, 2);
}

TEST(ListSequence, AWholeCopyThatTheCopierRefusesIsNotMadeAgain)
{
    uint32_t counter = 2;
    int copies = 0;
    EXPECT_EQ(readSequenced(&counter, [&copies] { return ++copies < 0; }), ListRead::Refused);
    EXPECT_EQ(copies, 1);
}

// A daemon that died half-way through a write leaves the counter odd: the reader copies
// nothing and gives up after its longest wait, shortened here.
TEST(ListSequence, AWriteThatNeverEndsIsGivenUpOn)
{
    const zorv::test::ScopedSetting shortWait("TARQ_LIST_READ_WAIT_MS", "20");
    uint32_t counter = 3;
    int copies = 0;
    EXPECT_EQ(readSequenced(&counter, [&copies] { return ++copies > 0; }), ListRead::Unsettled);
    EXPECT_EQ(copies, 0);
}

struct WaitSetting {
    const char* setting;  // nullptr: unset
    long expectedMs;
};

class ListReadWait : public ::testing::TestWithParam<WaitSetting> {};

TEST_P(ListReadWait, SettingGivesTheLongestWait)
{
    const zorv::test::ScopedSetting wait("TARQ_LIST_READ_WAIT_MS", GetParam().setting);
    EXPECT_EQ(tarq::storage::listReadWaitMs(), GetParam().expectedMs);
}

// Anything but a positive number in range keeps the default, so that no setting makes the
// wait endless or empty.
INSTANTIATE_TEST_SUITE_P(ListSequence, ListReadWait,
                         ::testing::Values(WaitSetting {nullptr, 1000}, WaitSetting {"250", 250},
                                           WaitSetting {"0", 1000}, WaitSetting {"-5", 1000},
                                           WaitSetting {"12ms", 1000}, WaitSetting {"", 1000},
                                           WaitSetting {"99999999999999999999999", 1000}));

} // namespace
