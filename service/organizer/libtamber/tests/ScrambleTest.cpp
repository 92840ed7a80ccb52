// The scrambling mask and the unscrambling read.
#include "service/organizer/libtamber/tests/TamberTestFixture.h"

#include "tamber_lib.h"

#include <gmock/gmock.h>

#include <array>
#include <unistd.h>

namespace tamber::test {
namespace {

using ScrambleTest = TamberTest;

TEST_F(ScrambleTest, MaskIsTheXorOfThePhrase)
{
    struct Case {
        const char* phrase;
        uint8_t mask;
    };
    const Case cases[] = {{"amber fox rivers", 0x01}, {"", 0x00}, {"A", 0x41}, {"AB", 0x03}, {nullptr, 0x00}};
    for (const Case& c : cases) {
        uint8_t mask = 0xEE;
        xor_construct(&mask, c.phrase);
        EXPECT_EQ(mask, c.mask) << (c.phrase != nullptr ? c.phrase : "(null)");
    }
    xor_construct(nullptr, "ignored");
}

// Reads from a pipe that holds `written` bytes and is then closed by its writer.
class PipeSource {
public:
    explicit PipeSource(const std::vector<uint8_t>& bytes)
    {
        EXPECT_EQ(::pipe(mFds), 0);
        EXPECT_EQ(::write(mFds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(mFds[1]);
    }
    ~PipeSource() { ::close(mFds[0]); }
    int fd() const { return mFds[0]; }

private:
    int mFds[2] = {-1, -1};
};

TEST_F(ScrambleTest, ReadStoresOnlyWhatWasRead)
{
    const std::vector<uint8_t> scrambled = {0x10 ^ 0x5A, 0x20 ^ 0x5A, 0x30 ^ 0x5A, 0x40 ^ 0x5A};
    {
        SCOPED_TRACE("whole");
        PipeSource source(scrambled);
        std::array<uint8_t, 4> out{};
        EXPECT_EQ(xor_read(0x5A, source.fd(), out.data(), out.size()), 4);
        EXPECT_EQ(out, (std::array<uint8_t, 4>{0x10, 0x20, 0x30, 0x40}));
    }
    {
        SCOPED_TRACE("short: the bytes that never came are not stored");
        PipeSource source({scrambled.begin(), scrambled.begin() + 2});
        std::array<uint8_t, 4> out{0xAA, 0xAA, 0xAA, 0xAA};
        EXPECT_EQ(xor_read(0x5A, source.fd(), out.data(), out.size()), 2);
        EXPECT_EQ(out, (std::array<uint8_t, 4>{0x10, 0x20, 0xAA, 0xAA}));
    }
    {
        SCOPED_TRACE("read fails");
        std::array<uint8_t, 4> out{0xAA, 0xAA, 0xAA, 0xAA};
        EXPECT_EQ(xor_read(0x5A, -1, out.data(), out.size()), -1);
        EXPECT_EQ(out, (std::array<uint8_t, 4>{0xAA, 0xAA, 0xAA, 0xAA}));
    }
}

// A scrambled file that is not what the writer wrote with the shared phrase does not load as
// if it were: with the default phrase "amber fox rivers" the mask is 0x01.
TEST_F(ScrambleTest, PhonebookFileIsReadUnscrambled)
{
    mWriter.writeBase(0, pixelBase());
    std::vector<uint8_t> image = phonebookImage(annPhonebook());
    for (uint8_t& byte : image) {
        byte ^= 0x01;
    }
    ProfileFixtureWriter plainWriter(mDir.path(), "");
    plainWriter.writeImage(FileKind::PhonebookData, 0, image);
    load_profile_from_file();
    EXPECT_STREQ(get_first_name(0, 0), "Ann");
}

} // namespace
} // namespace tamber::test
