// The reader against profile files whose writer is killed at random points of its work.
#include "service/organizer/libtamber/tests/TamberTestFixture.h"

#include "tamber_lib.h"
#include "testsupport/KillLoop.h"

#include <cstdio>
#include <string>

namespace tamber::test {
namespace {

constexpr int kKills = 200;

// The n-th profile of slot 0: the base names n, the phonebook holds a number of contacts that
// changes with n, each named after n, with n as its modification information.
ProfileBase baseOf(long n)
{
    ProfileBase base = pixelBase();
    base.name = "phone " + std::to_string(n);
    base.modifiedInfo = static_cast<uint32_t>(n);
    return base;
}

Phonebook phonebookOf(long n)
{
    Phonebook phonebook;
    phonebook.modifiedInfo = static_cast<uint64_t>(n);
    for (long i = 0; i < 1 + n % 40; ++i) {
        Contact contact;
        contact.firstName = "c" + std::to_string(n);
        contact.lastName = std::to_string(i);
        contact.numbers.push_back({"+49" + std::to_string(n), 1});
        phonebook.contacts.push_back(contact);
    }
    return phonebook;
}

bool oneOf(long n, long last)
{
    return n == last || n == last + 1;
}

// The Bluetooth application writes the files in place. What the library takes from them after
// the writer was killed is never half a file: a file cut short is refused whole (a loaded base
// or phonebook is one the writer wrote in full: the last it reported, or the one under way).
// Nothing lost is the writer's part: one that writes in place, as here, loses the old file when
// it is killed; only a writer that renames a whole file into place keeps one (see docs/stores.md).
using ProfileKill = TamberTest;

TEST_F(ProfileKill, KilledWriterNeverLeavesHalfAFileToTheReader)
{
    mWriter.writeBase(0, baseOf(0));
    mWriter.writePhonebook(0, phonebookOf(0));
    int refusals = 0;
    const zorv::test::KillLoopResult result = zorv::test::killWriterRepeatedly(
        kKills,
        [&](long n) {
            mWriter.writeBase(0, baseOf(n));
            mWriter.writePhonebook(0, phonebookOf(n));
            return true;
        },
        [&](long last) -> std::string {
            release_data_profile();
            load_profile_from_file();
            if (orglib_data_profile[0] == nullptr) {
                ++refusals;
                return "";
            }
            const std::string name = get_profile_name(0);
            const long base = static_cast<long>(get_profile_modified_info(0));
            if (name != "phone " + std::to_string(base) || !oneOf(base, last)) {
                return "base \"" + name + "\" of write " + std::to_string(base);
            }
            // A refused phonebook leaves no records (the count of its head stays stored).
            if (orglib_phonebook_data[0].records == nullptr) {
                ++refusals;
                return "";
            }
            const int32_t count = get_phonebook_count(0);
            const long book = static_cast<long>(get_phonebook_modified_info(0));
            const Phonebook expected = phonebookOf(book);
            if (!oneOf(book, last) || count != static_cast<int32_t>(expected.contacts.size())) {
                return "phonebook of write " + std::to_string(book) + " with " + std::to_string(count) + " contacts";
            }
            for (int32_t i = 0; i < count; ++i) {
                if (get_first_name(0, i) != expected.contacts[static_cast<std::size_t>(i)].firstName ||
                    get_last_name(0, i) != std::to_string(i)) {
                    return "phonebook of write " + std::to_string(book) + ": contact " + std::to_string(i) +
                           " is " + get_first_name(0, i);
                }
            }
            return "";
        });
    EXPECT_EQ("", result.failure);
    EXPECT_GT(result.reportedWrites, kKills / 2) << "random seed " << result.seed;
    std::printf("%d of %d loads after a kill found a file cut short and refused it\n", refusals, kKills);
}

} // namespace
} // namespace tamber::test
