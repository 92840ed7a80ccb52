// Tests of a screen stream: configuration records, frames and the device wait.

#include "libbramble/Sources/Sorrel2022/CarPlayScreen.h"
#include "libbramble/tests/ScreenFixture.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <iterator>

namespace {

using brambletest::ScreenFixture;

// Turns hex text into bytes, two digits at a time. Spaces may stand between bytes, so that the
// cases can set length fields apart from payloads. A single digit left at the end is dropped, and
// empty text gives no bytes.
std::vector<uint8_t> bytesOf(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        if (hex[i] == ' ') {
            // Together with the loop's step of two this moves on by one character, past the space.
            // At index 0 the unsigned value wraps round and the step brings it to 1.
            --i;
            continue;
        }
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// A configuration record with one sequence and one picture parameter set and length fields of
// `lengthSize` bytes; its Annex-B header is kHeader.
std::vector<uint8_t> avccRecord(uint8_t lengthSize)
{
    std::vector<uint8_t> record = bytesOf("01 42 C0 1F");
    // The low two bits hold the length field size minus one: 4 gives 0xFF, 2 gives 0xFD and 1
    // gives 0xFC.
    record.push_back(static_cast<uint8_t>(0xFC | (lengthSize - 1)));
    // E1 carries a count of one sequence set in its low five bits, and 01 counts one picture set.
    // Each set follows its own two-byte size, here 4. The same sets stand behind start codes in
    // kHeader, so the two must be changed together.
    const std::vector<uint8_t> sets = bytesOf("E1 0004 6742C01F 01 0004 68CE3C80");
    record.insert(record.end(), sets.begin(), sets.end());
    return record;
}
const std::string kHeader = "00000001 6742C01F 00000001 68CE3C80";

// Counted in a global because the callback ignores its context pointer; a test sets it to 0 before
// use.
int gCompletions = 0;
void countCompletion(void*)
{
    ++gCompletions;
}

class ScreenStream : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // Written after the base set-up, which points the plug-in at this configuration path, and
        // before the session starts. The dump goes to the case's own temporary folder, where
        // takeDump looks for it.
        writeDebugConfig("debug = 1\nh264Dump = 1\ndumpFileLocation = " + mDir.path() + "/\n");
        startSession();
        ASSERT_TRUE(mPlayer->isScreenSetup());
        // Drops what the session's start reported, so that a test sees only events of its own
        // stream.
        mScreen->clear();
    }

    // The dump of the stream that ended last, which is then removed.
    std::vector<uint8_t> takeDump()
    {
        // Takes the first matching file the directory yields, whose order is unspecified. Removing
        // it after reading keeps at most one dump there, so a later case can't pick up an earlier
        // one's bytes.
        for (const auto& entry : std::filesystem::directory_iterator(mDir.path())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("carplay_", 0) == 0 && entry.path().extension() == ".h264") {
                std::ifstream in(entry.path(), std::ios::binary);
                std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                in.close();
                std::filesystem::remove(entry.path());
                return bytes;
            }
        }
        ADD_FAILURE() << "no dump file";
        return {};
    }

    OSStatus startStream(uint8_t lengthSize)
    {
        // The start is tried only when the set-up succeeded, and the first failing status is
        // returned, so callers check one value for both steps.
        const OSStatus status = airplay::setUpScreenStream(mSession, 1280, 720, avccRecord(lengthSize));
        return status != kNoErr ? status : airplay::startScreenStream(mSession);
    }
};

TEST_F(ScreenStream, AccessUnitsBecomeTheAnnexBStreamThePlayerTakes)
{
    struct Case {
        const char* name;
        uint8_t lengthSize;
        std::vector<std::string> units;
        std::vector<OSStatus> statuses;
        std::string handedOver; // the dump: every unit as it reached the player
        uint64_t unitsPlayed;
    };
    // The dump shows each length field replaced by a four-byte start code. With 2-byte fields,
    // "0003 AABBCC" is 5 bytes in and 7 out, so the result can't always be written over the input.
    // In the failing case the field claims 9 bytes where 2 follow, and not even the header is
    // handed over.
    const Case cases[] = {
        {"4-byte length fields", 4, {"00000005 AABBCCDDEE"}, {kNoErr}, kHeader + "00000001 AABBCCDDEE", 1},
        {"2-byte length fields grow by the start code", 2, {"0003 AABBCC"}, {kNoErr}, kHeader + "00000001 AABBCC", 1},
        {"1-byte length fields, several NAL units in one unit",
         1,
         {"02AABB 01CC 03DDEEFF"},
         {kNoErr},
         kHeader + "00000001AABB 00000001CC 00000001DDEEFF",
         1},
        {"the header only before the first unit",
         4,
         {"00000002 AABB", "00000001 CC"},
         {kNoErr, kNoErr},
         kHeader + "00000001AABB 00000001CC",
         2},
        {"a zero length gives the start code alone",
         4,
         {"00000000", "00000002 AABB"},
         {kNoErr, kNoErr},
         kHeader + "00000001 00000001AABB",
         2},
        {"a length past the end reaches nobody", 4, {"00000009 AABB"}, {-6743}, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The unit count runs across streams, so it is reset for each case.
        mediasdk::resetVideoRecord();
        mScreen->clear();
        ASSERT_EQ(startStream(c.lengthSize), kNoErr);
        for (size_t i = 0; i < c.units.size(); ++i) {
            EXPECT_EQ(airplay::sendScreenFrame(mSession, bytesOf(c.units[i]), 0), c.statuses[i]);
        }
        // The stream is ended before its dump is read and compared.
        ASSERT_EQ(airplay::tearDownScreenStream(mSession), kNoErr);
        EXPECT_EQ(takeDump(), bytesOf(c.handedOver));
        EXPECT_EQ(mediasdk::videoCounts().units, c.unitsPlayed);
        const bool failed = c.statuses.back() != kNoErr;
        // For a case that ends well this asks that "error 34053 0" was not noted, so success must
        // not be reported as an error either.
        EXPECT_TRUE(mScreen->has("error 34053 " + std::to_string(c.statuses.back()), failed))
            << "a failed unit is reported to the host as a screen device error";
    }
}

TEST_F(ScreenStream, TheDecoderBufferingTestPlaysOnlyTheFirstUnits)
{
    // Replaces the configuration written in SetUp after the session began but before the stream
    // starts. Five units are then sent and all return kNoErr, while just three reach the player.
    writeDebugConfig("debug = 1\ndecoderBufferingTest = 3\n");
    ASSERT_EQ(startStream(4), kNoErr);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(airplay::sendScreenFrame(mSession, bytesOf("00000002 AABB"), 0), kNoErr) << "unit " << i + 1;
    }
    EXPECT_EQ(mediasdk::videoCounts().units, 3u);
    EXPECT_THAT(mScreen, ::testing::Not(brambletest::Heard("error 34053 0"))) << "dropped units are not device errors";
}

TEST_F(ScreenStream, WithoutTheScreenDeviceTheStartGivesUpAfterASecondOrAtOnceAfterStop)
{
    mScreen->available = false;
    ASSERT_EQ(airplay::setUpScreenStream(mSession, 1280, 720, avccRecord(4)), kNoErr);
    // The start blocks while it waits for the device, so it runs on a thread of its own and this
    // one moves the test clock.
    auto start = std::async(std::launch::async, [this] { return airplay::startScreenStream(mSession); });
    // The start looks once per frame time of the 60 fps display; the clock is stepped past it.
    while (start.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
        mClock->advanceMilliseconds(20);
    }
    EXPECT_EQ(start.get(), -6722);
    EXPECT_THAT(mScreen, brambletest::Heard("error 34053 -6722"));
    // Even a start that failed is torn down before the session's screen stream is set up again.
    ASSERT_EQ(airplay::tearDownScreenStream(mSession), kNoErr);

    ASSERT_EQ(airplay::setUpScreenStream(mSession, 1280, 720, avccRecord(4)), kNoErr);
    ScreenStreamRef stream = airplay::sessionScreenStream(mSession);
    auto stopped = std::async(std::launch::async, [this] { return airplay::startScreenStream(mSession); });
    // Without this wait the stop could come before the start has begun waiting, and the case would
    // test another order of events.
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return mClock->waiters(); }, ::testing::Gt(0)))
        << "the start waits for the device";
    ScreenStreamStop(stream);
    // The clock must keep moving after the stop, since the start may still be sleeping on it. The
    // different status, -6723 and not -6722, tells a stopped start from one that ran out of time.
    while (stopped.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
        mClock->advanceMilliseconds(20);
    }
    EXPECT_EQ(stopped.get(), -6723);
    EXPECT_THAT(mScreen, brambletest::Heard("error 34053 -6723"));
}

TEST_F(ScreenStream, EntryPointsRefuseWhatTheyCannotTake)
{
    ASSERT_EQ(startStream(4), kNoErr);
    ScreenStreamRef stream = airplay::sessionScreenStream(mSession);
    const uint8_t unit[] = {0, 0, 0, 1, 0xAA};
    gCompletions = 0;
    // An empty unit, null data and a null stream are refused with three different statuses. The
    // completion must run for each of them, the null stream included, or a caller waiting for it
    // to release the frame would wait on.
    EXPECT_EQ(ScreenStreamProcessData(stream, unit, 0, 0, nullptr, &countCompletion, nullptr), -6743);
    EXPECT_EQ(ScreenStreamProcessData(stream, nullptr, 5, 0, nullptr, &countCompletion, nullptr), -6737);
    EXPECT_EQ(ScreenStreamProcessData(nullptr, unit, 5, 0, nullptr, &countCompletion, nullptr), -6720);
    EXPECT_EQ(gCompletions, 3) << "the completion is called whatever happened";
    // The session's set-up has already initialised this stream, so a second initialisation is
    // refused.
    EXPECT_EQ(ScreenStreamInitialize(stream), -6719) << "a stream has one screen object";
    EXPECT_EQ(ScreenStreamStart(nullptr), -6720);
    EXPECT_EQ(ScreenStreamSetAVCC(stream, bytesOf("02").data(), 1), kFormatErr);
    EXPECT_THAT(mScreen, brambletest::Heard("error 34053 " + std::to_string(kFormatErr)));
}

TEST_F(ScreenStream, AUnitBeforeTheConfigurationRecordHasNoLengthSize)
{
    // A screen object used directly, without the framework's set-up, which would have given it a
    // configuration record.
    CarPlayScreen screen;
    ASSERT_EQ(screen.initialize(), kNoErr);
    ASSERT_EQ(screen.start(nullptr), kNoErr);
    // Read with 4-byte length fields this unit is well formed: a length of 2 and two bytes. The
    // refusal therefore comes from the missing length size and not from the data.
    const std::vector<uint8_t> unit = bytesOf("00000002 AABB");
    EXPECT_EQ(screen.processData(nullptr, unit.data(), unit.size(), 0), -6743);
    EXPECT_EQ(mediasdk::videoCounts().units, 0u);
    screen.stop(nullptr);
}

} // namespace
