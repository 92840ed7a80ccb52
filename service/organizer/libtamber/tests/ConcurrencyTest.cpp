// Loads and releases from several threads at once: the library's lock keeps them apart; and a
// reader beside a writer that rewrites its files in place, and beside one that renames them into
// place.
#include "service/organizer/libtamber/tests/TamberTestFixture.h"

#include "tamber_lib.h"

#include <gmock/gmock.h>

#include <atomic>
#include <cstring>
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

Phonebook generation(const char* firstName, const char* lastName, std::size_t contacts)
{
    Phonebook phonebook = annPhonebook();
    phonebook.contacts.front().firstName = firstName;
    phonebook.contacts.front().lastName = lastName;
    phonebook.contacts.resize(contacts, phonebook.contacts.front());
    return phonebook;
}

// The writer truncates the phonebook and writes the next generation into the same file, as a
// writer that does not rename into place does. A reader that keeps loading without a release
// must never lose the phonebook it had, and never get a count above the records it can read
// (the sanitizer sees a record read past the ones allocated).
TEST_F(ConcurrencyTest, AReaderBesideAnInPlaceWriterNeverLosesItsPhonebook)
{
    const Phonebook generations[] = {generation("Ann", "A", 40), generation("Bob", "B", 25)};
    mWriter.writeBase(0, pixelBase());
    mWriter.writePhonebook(0, generations[0]);
    load_profile_from_file();
    ASSERT_EQ(get_phonebook_count(0), 40);

    std::atomic<bool> done{false};
    std::thread writer([&] {
        ProfileFixtureWriter inPlace(mWriter.directory());
        for (std::size_t round = 0; !done.load(); ++round) {
            inPlace.writePhonebook(0, generations[round % 2]);
        }
    });
    constexpr int kLoads = 3000;
    int lost = 0;
    int aboveRecords = 0;
    int mixed = 0;
    for (int load = 0; load < kLoads; ++load) {
        load_profile_from_file();
        const int32_t count = get_phonebook_count(0);
        if (count != 40 && count != 25) {
            ++lost;
            continue;
        }
        for (int32_t i = 0; i < count; ++i) {
            const char* first = get_first_name(0, i);
            const char* last = get_last_name(0, i);
            if (first == nullptr || last == nullptr) {
                ++aboveRecords;
                break;
            }
            const bool ann = std::strcmp(first, "Ann") == 0 && std::strcmp(last, "A") == 0;
            const bool bob = std::strcmp(first, "Bob") == 0 && std::strcmp(last, "B") == 0;
            if (!ann && !bob) {
                ++mixed;
                break;
            }
        }
    }
    done = true;
    writer.join();
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(aboveRecords, 0);
    // Texts of two generations in one load can only come from a change the file system's times
    // did not show (see tamber_lib.h): counted, not held to nought.
    RecordProperty("loads_with_mixed_generations", mixed);
}

CallLists combinedCalls(std::size_t calls)
{
    CallLists lists;
    lists.calls[0].assign(calls, Call{"Cara", "Moss", "+1 100", "20261218T080000"});
    return lists;
}

// The writer renames a new phonebook and new call lists into place, again and again, as
// docs/tamber.md tells writers to: a whole version of each file is on disk at every moment.
// Every load from nothing must then get a whole phonebook and whole call lists, and no load may
// take a rename for a change of the file it reads.
TEST_F(ConcurrencyTest, AReaderBesideARenamingWriterReadsEveryLoad)
{
    const Phonebook generations[] = {generation("Ann", "A", 40), generation("Bob", "B", 25)};
    const CallLists calls[] = {combinedCalls(3), combinedCalls(5)};
    mWriter.writeBase(0, pixelBase());
    mWriter.writePhonebook(0, generations[0]);
    mWriter.writeCallLists(0, calls[0]);

    std::atomic<bool> done{false};
    std::thread writer([&] {
        ProfileFixtureWriter renaming(mWriter.directory(), kWriterKeyPhrase, Placement::Renamed);
        for (std::size_t round = 1; !done.load(); ++round) {
            renaming.writePhonebook(0, generations[round % 2]);
            renaming.writeCallLists(0, calls[round % 2]);
        }
    });
    constexpr int kLoads = 300;
    int withoutPhonebook = 0;
    int withoutCalls = 0;
    for (int load = 0; load < kLoads; ++load) {
        release_data_profile();
        load_profile_from_file();
        const int32_t count = get_phonebook_count(0);
        if (count != 40 && count != 25) {
            ++withoutPhonebook;
        }
        const int64_t combined = get_cs_combined_count(0);
        if (combined != 3 && combined != 5) {
            ++withoutCalls;
        }
    }
    done = true;
    writer.join();
    EXPECT_EQ(withoutPhonebook, 0);
    EXPECT_EQ(withoutCalls, 0);
    EXPECT_THAT(errorLines(), ::testing::IsEmpty());
}

} // namespace
} // namespace tamber::test
