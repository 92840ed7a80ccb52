// Process tests: the host program's screen streams driven by the phone tool.

#include "libbramble/tests/FileBytes.h"
#include "libbramble/tests/HostFixture.h"
#include "platform/airplay/testing/MediaFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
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
    // Each unit as the decoder was given it: its Annex-B size, 1/30 second apart in the SDK's
    // 70,560,000 ticks per second.
    const std::vector<std::vector<uint8_t>> units = airplay::testing::annexBUnits(stream);
    const std::string data = sdk({"data", "ProjectionSource.WriteVideo"});
    // The tool's answer holds the lines joined by "|".
    std::istringstream lines(data);
    std::string line;
    std::getline(lines, line, '|');
    EXPECT_EQ(line, "0 ok forgotten=0");
    std::vector<int64_t> times;
    for (size_t i = 0; std::getline(lines, line, '|'); ++i) {
        ASSERT_LT(i, units.size()) << data;
        const size_t sizeAt = line.find(" size=");
        ASSERT_EQ(line.rfind("t=", 0), 0u) << line;
        ASSERT_NE(sizeAt, std::string::npos) << line;
        times.push_back(std::stoll(line.substr(2, sizeAt - 2)));
        EXPECT_EQ(std::stoull(line.substr(sizeAt + 6)), units[i].size()) << "unit " << i;
    }
    ASSERT_EQ(times.size(), units.size());
    for (size_t i = 1; i < times.size(); ++i) {
        EXPECT_NEAR(static_cast<double>(times[i] - times[i - 1]), 70560000.0 / 30, 70560000.0 / 300) << "unit " << i;
    }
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
    // The codec was given each access unit once, behind the 7-byte ADTS header the plug-in
    // writes for it.
    std::vector<std::vector<uint8_t>> units;
    ASSERT_TRUE(airplay::testing::readAdtsAccessUnits(BRAMBLE_TEST_DATA "/audio.aac", units));
    std::string expected = "0 ok forgotten=0";
    for (const std::vector<uint8_t>& unit : units) {
        expected += "|t=0 size=" + std::to_string(unit.size() + 7);
    }
    EXPECT_EQ(sdk({"data", "AudioCodec.Decode"}), expected);
}

// Opus packet files (each packet a 16-bit big-endian length and its bytes) through the
// plug-in's decoder, and files no command can use.
TEST_F(HostScreen, OpusPacketsDecodeAndBrokenOrEndlessFilesAreRefused)
{
    const auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(mDir.file(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return mDir.file(name);
    };
    // 0xF8: a 20 ms packet whose one frame is empty, which the decoder conceals as 960 frames.
    const std::string empty = write("empty.opus", {0, 1, 0xF8, 0, 1, 0xF8, 0, 1, 0xF8});
    EXPECT_EQ(phone({"convert", "opus", "48000", "2", empty}), "0 ok packets=3 blocks=3 frames=960 bytes=11520");
    // Code 3 with a frame count of 0 is no Opus packet: the decode fails with its status.
    const std::string garbage = write("garbage.opus", {0, 1, 0xF8, 0, 2, 0x03, 0x00});
    EXPECT_EQ(phone({"convert", "opus", "48000", "2", garbage}), "1 error -6714");
    const std::string cut = write("cut.opus", {0, 9, 0xF8});
    EXPECT_EQ(phone({"convert", "opus", "48000", "2", cut}), "1 error -6705");
    // A file that never ends is read up to the bound and refused; the next command is served.
    EXPECT_EQ(phone({"convert", "aac", "44100", "2", "/dev/zero"}), "1 error -6717");
    EXPECT_EQ(phone({"convert", "opus", "48000", "2", empty}), "0 ok packets=3 blocks=3 frames=960 bytes=11520");
}

} // namespace
