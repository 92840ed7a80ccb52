// Loading and releasing the profile files: what is taken, what is refused with which line, and
// what an earlier load leaves.
#include "service/organizer/libtamber/tests/TamberTestFixture.h"

#include "service/organizer/libtamber/src/tamber_settings.h"
#include "tamber_lib.h"

#include <gmock/gmock.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <sys/stat.h>

namespace tamber::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using LoaderTest = TamberTest;

// The value that stands for nothing loaded differs by accessor: the phonebook count is 0, while
// the call-list counts are -1, so a call-list count of 0 means a list that was read and is empty.
// LoadingTwiceReplacesWhatWasReadAndKeepsWhatVanished relies on this difference when it expects 0
// from a slot whose file is gone.
TEST_F(LoaderTest, EmptyDirectoryAnswersEveryFailureValueWithoutErrorLines)
{
    load_profile_from_file();
    EXPECT_EQ(get_file_version(), 0xFFFFFFFFu);
    EXPECT_EQ(get_profile_count(), 0);
    EXPECT_EQ(get_profile_actived_index(), -1);
    for (int slot = 0; slot < ORGLIB_PROFILE_SLOTS; ++slot) {
        EXPECT_EQ(orglib_data_profile[slot], nullptr);
        EXPECT_EQ(get_phonebook_count(slot), 0);
        EXPECT_EQ(get_cs_combined_count(slot), -1);
        EXPECT_EQ(get_cs_missed_count(slot), -1);
        EXPECT_EQ(get_profile_modified_info(slot), -1);
    }
    const std::vector<std::string> errors = errorLines();
    // Only the accessors' own lines: a missing file is no error.
    for (const std::string& line : errors) {
        EXPECT_THAT(line, HasSubstr("error, profile_index[")) << line;
    }
}

TEST_F(LoaderTest, LoadAndReleaseWriteTheirStartAndEndLines)
{
    mWriter.writeBase(0, pixelBase());
    load_profile_from_file();
    release_data_profile();
    // ElementsAre fixes number and order, so this also checks silence: slot 0 has only a base file
    // here, and neither its absent phonebook, photos and call lists nor the empty other slots may
    // add a line between START and END.
    EXPECT_THAT(mLog.texts(),
                ElementsAre("BT#ORGLIB:load_profile_from_file:orgLib load_profile_from_file-START\n",
                            "BT#ORGLIB:load_profile_from_file:orgLib load_profile_from_file-END\n",
                            "BT#ORGLIB:release_data_profile:orgLib release_data_profile-START\n",
                            "BT#ORGLIB:release_data_profile:orgLib release_data_profile-END\n"));
    for (const plumex::LogLine& line : mLog.lines()) {
        // Ordinary lines carry level 128 and the error lines in the other tests 192; the channel
        // is 256 for both.
        EXPECT_EQ(line.level, 128);
        EXPECT_EQ(line.channel, 256);
    }
}

TEST_F(LoaderTest, FullSlotIsLoadedAndReleased)
{
    // Slot 2 is the only one filled, so a loader that stopped at the first slot without a base
    // would fail here.
    mWriter.writeBase(2, pixelBase());
    mWriter.writePhonebook(2, annPhonebook());
    mWriter.writePhotos(2, {{0, "ph-ann", "http://photos/ann.jpg"}});
    CallLists calls;
    calls.calls[static_cast<int>(CallListKind::Missed)] = {{"Bob", "Ray", "+1 555", "20261218T091500"}};
    mWriter.writeCallLists(2, calls);

    load_profile_from_file();
    ASSERT_NE(orglib_data_profile[2], nullptr);
    ASSERT_NE(orglib_phonebook_data[2].records, nullptr);
    ASSERT_NE(orglib_phonebook_photo[2], nullptr);
    ASSERT_NE(orglib_callstack[2], nullptr);
    EXPECT_EQ(get_profile_count(), 1);
    EXPECT_EQ(get_file_version(), 0xFFFFFFFFu) << "the version is slot 0's";
    EXPECT_STREQ(get_profile_name(2), "Pixel");
    EXPECT_EQ(get_phonebook_count(2), 1);
    EXPECT_STREQ(get_first_name(2, 0), "Ann");
    EXPECT_STREQ(get_photo_url(2, 0), "http://photos/ann.jpg");
    EXPECT_EQ(get_cs_missed_count(2), 1);
    EXPECT_STREQ(get_number_missed(2, 0), "+1 555");
    // Checked before the release, while every accessor called so far had data to answer from; a
    // refused index would have added an error line.
    EXPECT_THAT(errorLines(), IsEmpty());

    release_data_profile();
    EXPECT_EQ(orglib_data_profile[2], nullptr);
    EXPECT_EQ(orglib_phonebook_data[2].records, nullptr);
    // The count has to fall together with the pointer: a count left at 1 beside null records would
    // describe a contact that is no longer in memory.
    EXPECT_EQ(orglib_phonebook_data[2].count, 0);
    EXPECT_EQ(orglib_phonebook_photo[2], nullptr);
    EXPECT_EQ(orglib_callstack[2], nullptr);
    EXPECT_EQ(get_profile_count(), 0);
}

TEST_F(LoaderTest, AllZeroAddressSlotIsLoadedButNotCounted)
{
    ProfileBase empty = pixelBase();
    empty.address = {};
    empty.name = "empty";
    mWriter.writeBase(0, pixelBase());
    mWriter.writeBase(1, empty);
    // Slots 1 and 3 share the zero address, so the lookup below must pick between two matches; it
    // answers 1, the lower slot.
    mWriter.writeBase(3, empty);
    mWriter.writePhonebook(1, annPhonebook());

    load_profile_from_file();
    // Three slots are loaded but only slot 0 counts, because its address is not zero. The count
    // therefore cannot serve as a bound for walking the slots: slots 1 and 3 hold profiles
    // although the count is 1.
    EXPECT_EQ(get_profile_count(), 1);
    EXPECT_STREQ(get_profile_name(1), "empty");
    EXPECT_STREQ(get_first_name(1, 0), "Ann");
    const uint8_t zero[6] = {};
    // A zero address is looked up like another address and finds its slot; not being counted does
    // not hide a slot from get_profile_index.
    EXPECT_EQ(get_profile_index(zero), 1);
    const uint8_t pixel[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(get_profile_index(pixel), 0);
    const uint8_t unknown[6] = {9, 9, 9, 9, 9, 9};
    EXPECT_EQ(get_profile_index(unknown), -1);
    EXPECT_EQ(get_profile_index(nullptr), -1);
}

TEST_F(LoaderTest, TwelveBytePhonebookHoldsNoContacts)
{
    mWriter.writeBase(0, pixelBase());
    Phonebook none;
    none.modifiedInfo = 77;
    mWriter.writePhonebook(0, none);
    // Guards the premise of the test: with no contacts, phonebookImage writes the head alone, a
    // 4-byte count and 8 bytes of modification info.
    ASSERT_EQ(std::filesystem::file_size(mWriter.path(FileKind::PhonebookData, 0)), 12u);

    load_profile_from_file();
    EXPECT_EQ(get_phonebook_count(0), 0);
    EXPECT_EQ(get_phonebook_modified_info(0), 77u);
    // A valid phonebook without contacts keeps its records pointer null, so null records alone do
    // not tell an empty phonebook from a refused one. The modification info of 77 shows that this
    // one was taken.
    EXPECT_EQ(orglib_phonebook_data[0].records, nullptr);
    EXPECT_THAT(errorLines(), IsEmpty());
    EXPECT_EQ(get_first_name(0, 0), nullptr);
}

// A phonebook whose size does not match its count is refused whole: a fresh reader gets no
// count and no records, and a reader that had a phonebook keeps it, its count with it.
TEST_F(LoaderTest, PhonebookSizeThatDoesNotMatchItsCountIsRefused)
{
    const std::vector<uint8_t> one = phonebookImage(annPhonebook());
    Phonebook two = annPhonebook();
    two.contacts.push_back(two.contacts.front());
    // Holds 40 contacts once resized; the name goes with the count of 100 that withPhonebookCount
    // writes into its head further down.
    Phonebook hundred = annPhonebook();
    hundred.contacts.resize(40, hundred.contacts.front());
    const std::vector<uint8_t> forty = phonebookImage(hundred);
    struct Case {
        const char* name;
        std::vector<uint8_t> image;
        const char* line;
    };
    // In each expected line the first number is count * 3576, the records alone, and the second is
    // the whole image with its 12-byte head. For "one byte short" the count is 1, so 3576 + 12 =
    // 3588 bytes are needed and 3587 are given. For the count 0x7FFFFFFF the product is
    // 7679401521672, which comes out right only in 64-bit arithmetic; the negative count must
    // likewise stay negative.
    const Case cases[] = {
        {"count above the records", withPhonebookCount(one, 2),
         "BT#ORGLIB:read_user_data_profile_phonebook_from_byte:profile[0] pos[12] data_valid_size_2[7152] != size[3588]\n"},
        {"count below the records", withPhonebookCount(phonebookImage(two), 1),
         "BT#ORGLIB:read_user_data_profile_phonebook_from_byte:profile[0] pos[12] data_valid_size_2[3576] != size[7164]\n"},
        {"negative count", withPhonebookCount(one, -1),
         "BT#ORGLIB:read_user_data_profile_phonebook_from_byte:profile[0] pos[12] data_valid_size_2[-3576] != size[3588]\n"},
        {"count whose size overflows 32 bits", withPhonebookCount(one, 0x7FFFFFFF),
         "BT#ORGLIB:read_user_data_profile_phonebook_from_byte:profile[0] pos[12] data_valid_size_2[7679401521672] != size[3588]\n"},
        {"one byte short", std::vector<uint8_t>(one.begin(), one.end() - 1),
         "BT#ORGLIB:read_user_data_profile_phonebook_from_byte:profile[0] pos[12] data_valid_size_2[3576] != size[3587]\n"},
        {"a phonebook of 100 cut after 40 records", withPhonebookCount(forty, 100),
         "BT#ORGLIB:read_user_data_profile_phonebook_from_byte:profile[0] pos[12] data_valid_size_2[357600] != size[143052]\n"},
    };
    mWriter.writeBase(0, pixelBase());
    Phonebook kept = annPhonebook();
    kept.modifiedInfo = 0x99;
    kept.contacts.front().firstName = "Kept";
    // Each case runs twice, against an empty reader and against one that already holds a
    // phonebook. The base file is written once above and stays valid, so the phonebook alone
    // decides the outcome.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh reader.
        mWriter.writeImage(FileKind::PhonebookData, 0, c.image);
        // Clearing first makes sure that the line found below comes from this load and not from an
        // earlier case.
        mLog.clear();
        load_profile_from_file();
        EXPECT_EQ(get_phonebook_count(0), 0);
        EXPECT_EQ(orglib_phonebook_data[0].records, nullptr);
        EXPECT_EQ(get_first_name(0, 0), nullptr);
        EXPECT_EQ(mLog.levelOf(c.line), 192);
        // Needed before the second half: it starts from an empty slot, so "Kept" can only come
        // from the load of the valid file.
        release_data_profile();

        // A reader that had a whole phonebook and loads again without a release.
        mWriter.writePhonebook(0, kept);
        load_profile_from_file();
        mWriter.writeImage(FileKind::PhonebookData, 0, c.image);
        load_profile_from_file();
        EXPECT_EQ(get_phonebook_count(0), 1);
        EXPECT_STREQ(get_first_name(0, 0), "Kept");
        // The modification info belongs to the same state as the records: had the refused image's
        // head been stored before its size was checked, 0x42 would show here instead of 0x99.
        EXPECT_EQ(get_phonebook_modified_info(0), 0x99u);
        release_data_profile();
    }
}

TEST_F(LoaderTest, PhonebookShorterThanItsHeadIsRefused)
{
    const uint8_t head[11] = {};
    EXPECT_EQ(read_user_data_profile_phonebook_from_byte(0, head, sizeof head), 0);
    EXPECT_EQ(mLog.levelOf("BT#ORGLIB:read_user_data_profile_phonebook_from_byte:orgLib pos[0] "
                           "data_valid_size_1[12] != size[11]\n"),
              192);
    // The slot is refused as well as the length here, and both lead to 0. In the next call the
    // length of 12 would be enough for a head, so the null pointer is what has to be caught before
    // a byte is read.
    EXPECT_EQ(read_user_data_profile_phonebook_from_byte(4, head, sizeof head), 0);
    EXPECT_EQ(read_user_data_profile_phonebook_from_byte(0, nullptr, 12), 0);
}

// A file of another size is skipped with its size and the expected size; a base of another
// size keeps the slot's other files unread.
TEST_F(LoaderTest, FilesOfAnotherSizeAreSkipped)
{
    struct Case {
        FileKind kind;
        std::vector<uint8_t> image;
        const char* line;
    };
    const std::vector<uint8_t> base = baseImage(pixelBase());
    std::vector<uint8_t> photos = photoImage({});
    std::vector<uint8_t> calls = callstackImage({});
    // The images one byte longer are built by lambdas called on the spot, which append to a copy
    // and leave the shared image at its proper size. Each fixed-size kind has one expected size:
    // 72 bytes for the base, 880004 for the photos and 156048 for the call lists. The phonebook is
    // absent from the table because its size follows from its count.
    const Case cases[] = {
        {FileKind::Base, std::vector<uint8_t>(base.begin(), base.end() - 1), "orgLib size[71] != st_size[72]\n"},
        {FileKind::Base, [&] { auto longer = base; longer.push_back(0); return longer; }(),
         "orgLib size[73] != st_size[72]\n"},
        {FileKind::PhonebookPhoto, std::vector<uint8_t>(photos.begin(), photos.end() - 1),
         "orgLib size[880003] != st_size[880004]\n"},
        {FileKind::Callstack, [&] { auto longer = calls; longer.push_back(0); return longer; }(),
         "orgLib size[156049] != st_size[156048]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // All four files are written anew in each round, then one is overwritten with the wrong
        // size. Without this the bad file of the previous round would still lie there and add its
        // own effect.
        mWriter.writeBase(0, pixelBase());
        mWriter.writePhonebook(0, annPhonebook());
        mWriter.writePhotos(0, {});
        mWriter.writeCallLists(0, {});
        mWriter.writeImage(c.kind, 0, c.image);
        mLog.clear();
        load_profile_from_file();
        EXPECT_EQ(mLog.levelOf(std::string("BT#ORGLIB:load_profile_from_file:") + c.line), 192);
        // The base decides for the whole slot, so a bad base leaves everything null, while a bad
        // photo or call-list file costs only itself. The null checks hold only because the slot
        // was released after the previous round; a load without release keeps older data.
        EXPECT_EQ(orglib_data_profile[0] == nullptr, c.kind == FileKind::Base);
        EXPECT_EQ(orglib_phonebook_photo[0] == nullptr, c.kind == FileKind::Base || c.kind == FileKind::PhonebookPhoto);
        EXPECT_EQ(orglib_callstack[0] == nullptr, c.kind == FileKind::Base || c.kind == FileKind::Callstack);
        EXPECT_EQ(get_phonebook_count(0), c.kind == FileKind::Base ? 0 : 1);
        release_data_profile();
    }
}

// Something other than a file under a file's name: a named pipe that no one writes to does not
// hold the loader up.
TEST_F(LoaderTest, NamedPipeInPlaceOfAFileIsRefused)
{
    // Opening a pipe for plain reading blocks until a writer opens it, and none ever does here. A
    // loader that opened the file that way would hang the test rather than fail an expectation.
    ASSERT_EQ(::mkfifo(mWriter.path(FileKind::Base, 0).c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(mWriter.path(FileKind::ActiveIndex, -1).c_str(), 0600), 0);
    load_profile_from_file();
    EXPECT_EQ(orglib_data_profile[0], nullptr);
    EXPECT_EQ(mLog.levelOf("BT#ORGLIB:load_profile_from_file:orgLib file[" + mWriter.path(FileKind::Base, 0) +
                           "] is not a regular file\n"),
              192);
    EXPECT_EQ(get_profile_actived_index(), -1);
    EXPECT_EQ(mLog.levelOf("BT#ORGLIB:get_profile_actived_index:orgLib file[" +
                           mWriter.path(FileKind::ActiveIndex, -1) + "] is not a regular file\n"),
              192);
    // One line comes from the load and one from get_profile_actived_index, which reads its file
    // when it is called; the total is therefore taken after both calls.
    EXPECT_EQ(errorLines().size(), 2u);
}

// What is not a file under each file's name, and a phonebook above the size bound: each is
// refused with one error line and the rest of the slot is read.
TEST_F(LoaderTest, OnlyRegularFilesWithinTheirBoundAreRead)
{
    struct Case {
        const char* name;
        FileKind kind;
        // Receives the path, already cleared, and puts something other than a regular file there.
        // Null marks the case that keeps the regular file and lowers the size bound instead.
        std::function<void(const std::string&)> make;
        const char* line;
    };
    const auto directory = [](const std::string& path) { std::filesystem::create_directory(path); };
    // A failing ASSERT_EQ returns from this lambda only, not from the test, and compiles only
    // because the lambda returns void.
    const auto pipe = [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); };
    // The link itself is not what gets refused, but the device it leads to: /dev/zero never
    // reaches an end, so reading it until the end would not finish. A link to a regular file is
    // followed, as FileReadShortOfItsSizeIsNotTaken shows.
    const auto device = [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); };
    const Case cases[] = {
        {"phonebook directory", FileKind::PhonebookData, directory, "is not a regular file\n"},
        {"phonebook pipe", FileKind::PhonebookData, pipe, "is not a regular file\n"},
        {"phonebook device", FileKind::PhonebookData, device, "is not a regular file\n"},
        {"photo directory", FileKind::PhonebookPhoto, directory, "is not a regular file\n"},
        {"call-list device", FileKind::Callstack, device, "is not a regular file\n"},
        {"base directory", FileKind::Base, directory, "is not a regular file\n"},
        {"phonebook above the bound", FileKind::PhonebookData, nullptr,
         "orgLib phonebook size[7164] above the limit[7163]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mWriter.writeBase(0, pixelBase());
        // Two contacts make 12 + 2 * 3576 = 7164 bytes, one more than the bound of 7163 set for
        // the last case. With the setting removed, the other cases fall under the default bound,
        // far above this size.
        Phonebook two = annPhonebook();
        two.contacts.push_back(two.contacts.front());
        mWriter.writePhonebook(0, two);
        mWriter.writePhotos(0, {});
        mWriter.writeCallLists(0, {});
        if (c.make) {
            // mkfifo and create_symlink fail when the name is already taken, so the regular file
            // just written has to go first.
            mWriter.remove(c.kind, 0);
            c.make(mWriter.path(c.kind, 0));
            ::unsetenv("TAMBER_PHONEBOOK_MAX_BYTES");
        } else {
            ::setenv("TAMBER_PHONEBOOK_MAX_BYTES", "7163", 1);
        }
        mLog.clear();
        load_profile_from_file();
        const std::vector<std::string> errors = errorLines();
        // An ASSERT, because errors[0] is read next and must exist.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_THAT(errors[0], HasSubstr(c.line));
        EXPECT_EQ(orglib_data_profile[0] == nullptr, c.kind == FileKind::Base);
        // The phonebook is read unless it is the refused file itself or the base is refused; then
        // both contacts count.
        const bool phonebookRead = c.kind != FileKind::Base && c.kind != FileKind::PhonebookData;
        EXPECT_EQ(get_phonebook_count(0), phonebookRead ? 2 : 0);
        EXPECT_EQ(orglib_phonebook_photo[0] == nullptr, c.kind == FileKind::Base || c.kind == FileKind::PhonebookPhoto);
        EXPECT_EQ(orglib_callstack[0] == nullptr, c.kind == FileKind::Base || c.kind == FileKind::Callstack);
        release_data_profile();
        // Deletes a directory as well as a file, pipe or link, and removes a link without touching
        // its target. The next round can then write a regular file under that name again.
        std::filesystem::remove_all(mWriter.path(c.kind, 0));
    }
    ::unsetenv("TAMBER_PHONEBOOK_MAX_BYTES");
}

TEST_F(LoaderTest, PhonebookBoundSettingAndDefault)
{
    struct Case {
        const char* value;  // null: unset
        std::size_t bound;
    };
    // A value that is not a whole positive number falls back to 64 MiB rather than to a bound of 0
    // or to the digits before a letter: "12x" does not become 12. The two huge values differ:
    // 18446744073709551615 is the largest 64-bit number, so it is read and cut to the cap of
    // 268435456, while the 23-digit one does not fit 64 bits and gives the default.
    const Case cases[] = {
        {nullptr, 64u * 1024u * 1024u}, {"", 64u * 1024u * 1024u}, {"0", 64u * 1024u * 1024u},
        {"12x", 64u * 1024u * 1024u},   {"-5", 64u * 1024u * 1024u}, {"99999999999999999999999", 64u * 1024u * 1024u},
        {"7164", 7164u},
        // A setting lifts the bound only up to its cap: the file is held whole while it is read.
        {"268435456", 256u * 1024u * 1024u}, {"268435457", 256u * 1024u * 1024u},
        {"18446744073709551615", 256u * 1024u * 1024u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
        if (c.value == nullptr) {
            ::unsetenv("TAMBER_PHONEBOOK_MAX_BYTES");
        } else {
            ::setenv("TAMBER_PHONEBOOK_MAX_BYTES", c.value, 1);
        }
        // The variable changes in every round and the answer follows, so the setting must be read
        // at each call and not cached from the first.
        EXPECT_EQ(tamber::phonebookMaxBytes(), c.bound);
    }
    ::unsetenv("TAMBER_PHONEBOOK_MAX_BYTES");
}

// A file that delivers fewer bytes than its size says (a sysfs attribute: 4096 bytes by its
// size, a few by reading) is not taken: the phonebook read before stays.
TEST_F(LoaderTest, FileReadShortOfItsSizeIsNotTaken)
{
    const char* shortFile = "/sys/devices/system/cpu/online";
    // The path exists only where Linux provides sysfs, so elsewhere the test is skipped instead of
    // failing.
    if (!std::filesystem::exists(shortFile)) {
        GTEST_SKIP() << shortFile << " is not there to read short";
    }
    // A complete load comes first so that there is something to lose: after the short read, the
    // contact from this load must still answer.
    mWriter.writeBase(0, pixelBase());
    mWriter.writePhonebook(0, annPhonebook());
    load_profile_from_file();
    ASSERT_STREQ(get_first_name(0, 0), "Ann");

    mWriter.remove(FileKind::PhonebookData, 0);
    std::filesystem::create_symlink(shortFile, mWriter.path(FileKind::PhonebookData, 0));
    mLog.clear();
    load_profile_from_file();
    EXPECT_EQ(get_phonebook_count(0), 1);
    EXPECT_STREQ(get_first_name(0, 0), "Ann");
    const std::vector<std::string> errors = errorLines();
    ASSERT_EQ(errors.size(), 1u);
    // The number of bytes read is left out of the match because it depends on the processors of
    // the machine; the size of 4096 is what the file reports.
    EXPECT_THAT(errors[0], HasSubstr("BT#ORGLIB:load_profile_from_file:orgLib read["));
    EXPECT_THAT(errors[0], HasSubstr("] != size[4096]"));
}

// Texts that fill their field: the last byte of every text field is made the terminator, so
// that no text runs into the next field or past the image (AddressSanitizer watches the ends).
TEST_F(LoaderTest, TextsWithoutTerminatorEndInsideTheirField)
{
    CallLists calls;
    // callstackImage takes each list's count from its number of calls, so full lists make the
    // entries up to index 74 count as present. The one-letter texts do not matter, as
    // withoutTerminators overwrites them.
    for (std::vector<Call>& list : calls.calls) {
        list.assign(ORGLIB_CALLS_PER_LIST, Call{"f", "l", "n", "t"});
    }
    mWriter.writeImage(FileKind::Base, 0, withoutTerminators(FileKind::Base, baseImage(pixelBase())));
    mWriter.writeImage(FileKind::PhonebookData, 0,
                       withoutTerminators(FileKind::PhonebookData, phonebookImage(annPhonebook())));
    mWriter.writeImage(FileKind::PhonebookPhoto, 0, withoutTerminators(FileKind::PhonebookPhoto, photoImage({})));
    mWriter.writeImage(FileKind::Callstack, 0, withoutTerminators(FileKind::Callstack, callstackImage(calls)));

    load_profile_from_file();
    // Each expected length is the field's size less one. The 48-byte name arrives as 48 letters
    // without a zero, and the loader overwrites the last of them, leaving 47.
    EXPECT_EQ(std::strlen(get_profile_name(0)), 47u);
    EXPECT_EQ(std::strlen(get_hash_code(0, 0)), 70u);
    EXPECT_EQ(std::strlen(get_first_name(0, 0)), 160u);
    EXPECT_EQ(std::strlen(get_last_name(0, 0)), 263u);
    // Ann has two numbers and one address, so number 4 and address 1 lie past what her counts
    // cover. fillContactTexts fills every place of the record, and the loader has to terminate
    // those too, whatever the counts say.
    EXPECT_EQ(std::strlen(get_number(0, 0, 4)), 43u);
    EXPECT_EQ(std::strlen(get_addr_country(0, 0, 1)), 100u);
    EXPECT_EQ(std::strlen(get_addr_city(0, 0, 1)), 100u);
    EXPECT_EQ(std::strlen(get_addr_postal_code(0, 0, 1)), 10u);
    EXPECT_EQ(std::strlen(get_addr_state(0, 0, 1)), 100u);
    EXPECT_EQ(std::strlen(get_addr_street(0, 0, 1)), 321u);
    // The last entry of each image ends at the image's end (but for unread bytes).
    EXPECT_EQ(std::strlen(get_photo_hashcode(0, 4999)), 40u);
    EXPECT_EQ(std::strlen(get_photo_url(0, 4999)), 126u);
    EXPECT_EQ(std::strlen(get_first_name_received(0, 74)), 160u);
    EXPECT_EQ(std::strlen(get_last_name_received(0, 74)), 160u);
    EXPECT_EQ(std::strlen(get_number_received(0, 74)), 63u);
    EXPECT_EQ(std::strlen(get_time_stamp_received(0, 74)), 29u);
    EXPECT_EQ(std::strlen(get_time_stamp_combined(0, 74)), 29u);
    EXPECT_EQ(std::strlen(get_time_stamp_dial(0, 0)), 29u);
}

// Phonebook records taken through the exported operation are ended the same way.
TEST_F(LoaderTest, PhonebookBytesFromACallerAreEndedToo)
{
    // The bytes go in as they are: scrambling is applied by writeImage and belongs to the files,
    // while this operation takes a plain image. No base is loaded for slot 1 either, and the
    // phonebook is accepted all the same.
    const std::vector<uint8_t> image = withoutTerminators(FileKind::PhonebookData, phonebookImage(annPhonebook()));
    ASSERT_EQ(read_user_data_profile_phonebook_from_byte(1, image.data(), static_cast<int64_t>(image.size())), 1);
    EXPECT_EQ(std::strlen(get_last_name(1, 0)), 263u);
    // Taking another image frees the records of the first.
    ASSERT_EQ(read_user_data_profile_phonebook_from_byte(1, image.data(), static_cast<int64_t>(image.size())), 1);
    // Drops the phonebook of one slot without a full release, leaving null records and a count of
    // 0 just as release_data_profile does.
    reset_user_data_profile_phonebook(1);
    EXPECT_EQ(orglib_phonebook_data[1].records, nullptr);
    EXPECT_EQ(get_phonebook_count(1), 0);
}

// A second load without release frees what it replaces (the leak check at the program's end
// sees any that it did not) and keeps what it could not read again.
TEST_F(LoaderTest, LoadingTwiceReplacesWhatWasReadAndKeepsWhatVanished)
{
    // Both slots start out the same. Afterwards slot 0 gets new content and slot 1 loses its
    // files, so one second load shows replacing and keeping side by side.
    for (int slot : {0, 1}) {
        mWriter.writeBase(slot, pixelBase());
        mWriter.writePhonebook(slot, annPhonebook());
        mWriter.writePhotos(slot, {{0, "h", "http://a"}});
        mWriter.writeCallLists(slot, {});
    }
    load_profile_from_file();

    ProfileBase renamed = pixelBase();
    renamed.name = "Pixel 2";
    mWriter.writeBase(0, renamed);
    mWriter.writePhotos(0, {{0, "h", "http://b"}});
    Phonebook bob = annPhonebook();
    bob.contacts.front().firstName = "Bob";
    mWriter.writePhonebook(0, bob);
    for (FileKind kind : {FileKind::Base, FileKind::PhonebookData, FileKind::PhonebookPhoto, FileKind::Callstack}) {
        mWriter.remove(kind, 1);
    }
    load_profile_from_file();

    EXPECT_STREQ(get_profile_name(0), "Pixel 2");
    EXPECT_STREQ(get_photo_url(0, 0), "http://b");
    EXPECT_STREQ(get_first_name(0, 0), "Bob");
    EXPECT_STREQ(get_profile_name(1), "Pixel");
    EXPECT_STREQ(get_photo_url(1, 0), "http://a");
    EXPECT_STREQ(get_first_name(1, 0), "Ann");
    // 0 and not -1: the call lists of slot 1 are still in memory although their file is gone.
    EXPECT_EQ(get_cs_combined_count(1), 0);
    // Slot 1 still counts as a profile without its base file, since the count goes by what is
    // loaded and not by what is on disk.
    EXPECT_EQ(get_profile_count(), 2);
}

TEST_F(LoaderTest, PhonebookModificationSurvivesRelease)
{
    mWriter.writeBase(0, pixelBase());
    mWriter.writePhonebook(0, annPhonebook());
    load_profile_from_file();
    // The fixture writes the 8-byte value 0x0000000700000042, and the accessor answers with its
    // lower 32 bits, 0x42.
    EXPECT_EQ(get_phonebook_modified_info(0), 0x42u);
    release_data_profile();
    // Release clears the contacts but not this value, so it must not be taken as a sign that a
    // phonebook is loaded; the count of 0 below is.
    EXPECT_EQ(get_phonebook_modified_info(0), 0x42u);
    EXPECT_EQ(get_phonebook_count(0), 0);
    EXPECT_EQ(get_first_name(0, 0), nullptr);
}

// A directory setting so long that a file name does not fit its buffer: the name is refused,
// never cut short to the name of another file that exists.
TEST_F(LoaderTest, FileNameThatDoesNotFitIsRefused)
{
    std::string directory = mDir.path() + "/";
    const std::string name = ORGLIB_FILE_PROFILE_BASE;
    // "<directory><name>_0" is 128 characters: one too many; cut short it would be "<directory><name>_".
    directory += std::string(128 - directory.size() - name.size() - 2 - 1, 'd') + "/";
    // The padding leaves room for the "/" added after it and for "_0". With a directory of 20
    // characters and the 17 of user_profile_base, 128 - 20 - 17 - 2 - 1 = 88 letters are added,
    // and 20 + 88 + 1 + 17 + 2 = 128.
    ASSERT_EQ((directory + name + "_0").size(), 128u);
    std::filesystem::create_directories(directory);
    ProfileFixtureWriter writer(directory);
    writer.writeBase(0, pixelBase());
    // A decoy under the name that cutting off the last character would give. It is a valid base,
    // so a loader that shortened the name would fill slot 0 and fail the null check below.
    std::filesystem::copy_file(writer.path(FileKind::Base, 0), directory + name + "_");
    ::setenv("TAMBER_PROFILE_DIR", directory.c_str(), 1);

    load_profile_from_file();
    EXPECT_EQ(orglib_data_profile[0], nullptr);
    EXPECT_EQ(mLog.levelOf("BT#ORGLIB:load_profile_from_file:orgLib file name too long, name[user_profile_base] slot[0]\n"),
              192);
}

TEST_F(LoaderTest, DirectorySettingWithoutFinalSlashAndDefault)
{
    // The writer adds the "/" itself, so the file lies inside the directory. The library must add
    // it too, or it would look for a name glued to the end of the directory's own name.
    mWriter.writeBase(0, pixelBase());
    ::setenv("TAMBER_PROFILE_DIR", mDir.path().c_str(), 1);  // no final "/"
    load_profile_from_file();
    EXPECT_EQ(get_file_version(), 0x22u);
}

TEST_F(LoaderTest, ActiveIndexFile)
{
    struct Case {
        const char* name;
        bool present;
        std::vector<uint8_t> bytes;
        int32_t expected;
        const char* errorLine;
    };
    // The file holds a 4-byte integer in host byte order, so {2, 0, 0, 0} is slot 2 on a
    // little-endian machine. {3, 0} is refused although its bytes could be read as 3. An absent
    // file gives -1 without an error line, a file that is too short gives -1 with one.
    const Case cases[] = {
        {"missing", false, {}, -1, nullptr},
        {"slot 2", true, {2, 0, 0, 0}, 2, nullptr},
        {"empty", true, {}, -1, "BT#ORGLIB:get_profile_actived_index:read err size[0]\n"},
        {"two bytes", true, {3, 0}, -1, "BT#ORGLIB:get_profile_actived_index:read err size[2]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mWriter.remove(FileKind::ActiveIndex, -1);
        if (c.present) {
            mWriter.writeImage(FileKind::ActiveIndex, -1, c.bytes);
        }
        mLog.clear();
        EXPECT_EQ(get_profile_actived_index(), c.expected);
        // The result is logged in every case, the failures included, where the line reads
        // active_index[-1].
        EXPECT_EQ(mLog.levelOf("BT#ORGLIB:get_profile_actived_index:IME active_index[" + std::to_string(c.expected) +
                               "]\n"),
                  128);
        if (c.errorLine != nullptr) {
            EXPECT_EQ(mLog.levelOf(c.errorLine), 192);
        } else {
            EXPECT_THAT(errorLines(), IsEmpty());
        }
    }
}

// Files scrambled with another phrase are read with that phrase as the setting; the phrase
// never reaches the log.
TEST_F(LoaderTest, KeyPhraseSettingUnscramblesAndIsNeverLogged)
{
    const std::string phrase = "seven blue cranes";
    ProfileFixtureWriter writer(mDir.path(), phrase);
    writer.writeBase(0, pixelBase());
    writer.writePhonebook(0, annPhonebook());
    CallLists calls;
    // Index 0 is the combined list, which is why the name is read back through
    // get_first_name_combined.
    calls.calls[0] = {{"Cy", "", "+44", "t"}};
    writer.writeCallLists(0, calls);

    load_profile_from_file();
    // The base is not scrambled, so the slot loads under either phrase. The phonebook's count,
    // however, comes out wrong under another mask and no longer matches the file's size, so no
    // contact is taken.
    EXPECT_EQ(get_first_name(0, 0), nullptr) << "read with the default phrase";
    // Released so that nothing from the first load can answer for the second.
    release_data_profile();

    ::setenv("TAMBER_KEY_PHRASE", phrase.c_str(), 1);
    load_profile_from_file();
    EXPECT_STREQ(get_first_name(0, 0), "Ann");
    EXPECT_STREQ(get_first_name_combined(0, 0), "Cy");
    // The log has not been cleared since the test began, so this covers the load with the default
    // phrase as well as the one with the setting.
    for (const std::string& line : mLog.texts()) {
        EXPECT_THAT(line, ::testing::Not(HasSubstr(phrase)));
    }
}

} // namespace
} // namespace tamber::test
