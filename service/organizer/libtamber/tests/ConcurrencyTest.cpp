// Loads and releases from several threads at once: the library's lock keeps them apart.
#include "service/organizer/libtamber/tests/TamberTestFixture.h"

#include "tamber_lib.h"

#include <gmock/gmock.h>

#include <thread>
#include <vector>

namespace tamber::test {
namespace {

using ConcurrencyTest = TamberTest;

TEST_F(ConcurrencyTest, LoadsAndReleasesOnSeveralThreadsNeverOverlap)
{
    for (int slot = 0; slot < ORGLIB_PROFILE_SLOTS; ++slot) {
        mWriter.writeBase(slot, pixelBase());
        mWriter.writePhonebook(slot, annPhonebook());
        mWriter.writeCallLists(slot, {});
    }
    mWriter.writePhotos(0, {{0, "h", "http://a"}});

    constexpr int kRounds = 20;
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([t] {
            for (int round = 0; round < kRounds; ++round) {
                load_profile_from_file();
                if ((round + t) % 2 == 0) {
                    release_data_profile();
                }
            }
        });
    }
    // The log filter may be changed while others load.
    threads.emplace_back([] {
        for (int round = 0; round < kRounds; ++round) {
            dlog_disable_module(uint64_t{1} << 21);
            dlog_enable_module(uint64_t{1} << 21);
        }
    });
    for (std::thread& thread : threads) {
        thread.join();
    }

    // The accessors, after the loads and releases have ended.
    load_profile_from_file();
    EXPECT_EQ(get_profile_count(), 4);
    EXPECT_STREQ(get_first_name(3, 0), "Ann");
    EXPECT_STREQ(get_photo_url(0, 0), "http://a");
    EXPECT_EQ(get_cs_combined_count(2), 0);
}

} // namespace
} // namespace tamber::test
