#include "libbramble/tests/FileBytes.h"
#include "libbramble/tests/HostFixture.h"
#include "platform/airplay/testing/MediaFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

using brambletest::fileBytes;

// The Annex-B stream the player must have been handed for a screen stream file.
std::vector<uint8_t> annexBOf(const airplay::testing::ScreenStreamFile& file)
{
    std::vector<uint8_t> stream;
    for (const std::vector<uint8_t>& unit : airplay::testing::annexBUnits(file)) {
        stream.insert(stream.end(), unit.begin(), unit.end());
    }
    return stream;
}

// The screen of a wireless session as the head unit shows it, and its compressed audio.
class HostScreen : public brambletest::HostFixture {
protected:
    void SetUp() override
    {
        std::ofstream(mDir.file("carplay.conf")) << "debug = 1\nh264Dump = 1\ndumpFileLocation = " << mDir.path() << "/\n";
        startHost({});
    }
};

TEST_F(HostScreen, AWirelessSessionsScreenStreamIsDecodedFrameByFrameAndDumped)
{
    const std::string file = BRAMBLE_TEST_DATA "/screen.h264";
    airplay::testing::ScreenStreamFile stream;
    ASSERT_TRUE(airplay::testing::readScreenStreamFile(file, stream));
    ASSERT_EQ(stream.units.size(), 60u) << "the committed stream: 2 seconds at 30 frames per second";

    startSession();
    ASSERT_TRUE(mHost->waitForLine("onSurfaceCreated 59"));
    ASSERT_EQ(phone({"screen", "feed", "1280", "720", file}), "0 ok units=60");
    ASSERT_EQ(phone({"screen", "stop"}), "0 ok");
    EXPECT_EQ(sdk({"video"}), "0 ok units=60 frames=60 refused=0 size=1280x720");
    ASSERT_EQ(sdk({"video", "png", mDir.file("last.png")}), "0 ok");
    const std::vector<uint8_t> png = fileBytes(mDir.file("last.png"));
    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ(std::vector<uint8_t>(png.begin(), png.begin() + 8),
              (std::vector<uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));

    std::string dump;
    for (const auto& entry : std::filesystem::directory_iterator(mDir.path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("carplay_", 0) == 0 && entry.path().extension() == ".h264") {
            dump = entry.path().string();
        }
    }
    ASSERT_FALSE(dump.empty()) << "carplay_<Y-M-D-HhMmSs>.h264 in the dump folder";
    EXPECT_EQ(fileBytes(dump), annexBOf(stream));

    ASSERT_EQ(phone({"screen", "teardown"}), "0 ok");
    endSession();
}

TEST_F(HostScreen, AnAACConverterTurnsTheCommittedStreamIntoBlocksOf1024Frames)
{
    EXPECT_EQ(phone({"convert", "aac", "44100", "2", BRAMBLE_TEST_DATA "/audio.aac"}),
              "0 ok packets=88 blocks=88 frames=1024 bytes=360448");
}

} // namespace
