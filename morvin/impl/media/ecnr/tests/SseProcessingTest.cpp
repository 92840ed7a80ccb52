// Tests of the SSE module's processing side.

#include "morvin/impl/media/ecnr/sse_integration_rtk52.h"
#include "platform/plumex/LogCapture.h"
#include "platform/sse/SseStandIn.h"
#include "testsupport/TempDir.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/ScopedSetting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void writeFile(const std::string& path, const std::string& content)
{
    // An ofstream creates the file but not its folders, and a failed open would go unnoticed here.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Stream-buffer iterators copy raw bytes, whitespace included; a file that cannot be opened
    // reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The processing side of the module, set up on the record of a test (the debug link is not
// involved). Each case starts from the module's initial state.
class SseProcessingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mSettings.set("SSE_DATASET_DIR", mData.file("data"));
        mSettings.set("SSE_DATASET_DEFAULT_DIR", mData.file("ro"));
        mSettings.set("SSE_EXT_AMP_MARKER", mData.file("extAmpAvailable"));
        sse::testing::reset();
        // These globals are shared by all cases in the process, so a value changed by one would
        // otherwise leak into the next.
        ampType = 1;
        enableABE = 1;
        enableMultiChannelProcessing = 1;
        for (uint32_t& zone : zoneinfo) {
            zone = 3;
        }
        initAudioBuffer(&mRecord, 2);
    }
    void TearDown() override
    {
        destroySSE(&mRecord);
        sse::testing::reset();
    }

    void writeDataset(const std::string& folder, const std::string& name, const std::string& bytes)
    {
        writeFile(mData.file(folder) + "/" + name, bytes);
    }

    // Values come in call order, and an id that was never set gives an empty list. Comparing with
    // a one-element list therefore also checks that the value was sent exactly once.
    std::vector<uint32_t> valuesSet(uint32_t id)
    {
        std::vector<uint32_t> values;
        for (const auto& call : sse::testing::callsOf("sseSetData")) {
            if (call.id == id) {
                values.push_back(call.value);
            }
        }
        return values;
    }

    zorv::test::TempDir mData;
    // This case's settings, put back as they were when it ends.
    zorv::test::ScopedSettings mSettings;
    SSEProcessData mRecord{};
    plumex::LogCapture mLog;
};

// No setupSSE has run on the record, so the frame must be turned away before any library call is
// made.
TEST_F(SseProcessingTest, FramesBeforeASuccessfulSetUpAreRefused)
{
    EXPECT_EQ(frameProcessSSE(&mRecord, nullptr), -1);
    EXPECT_THAT(mLog, zorv::test::Logged("SSE is not ready"));
    EXPECT_TRUE(sse::testing::callsOf("sseProcess").empty());
}

TEST_F(SseProcessingTest, DatasetComesFromTheWritableFolderElseTheReadOnlyOne)
{
    struct Case {
        bool writable, readOnly;
        int result;
        std::string given;
        std::size_t fallbackLines;
    };
    // With both files present the writable one wins and nothing is logged. With neither, the
    // fallback is still tried and logged once, and setupSSE returns 2 without creating a library
    // instance.
    const Case cases[] = {
        {true, true, 0, "writable", 0},
        {false, true, 0, "read-only", 1},
        {false, false, 2, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        // Files left by the previous row would otherwise satisfy a row that expects them to be
        // missing.
        std::filesystem::remove_all(mData.file("data"));
        std::filesystem::remove_all(mData.file("ro"));
        if (c.writable) {
            writeDataset("data", "RTK52V_HF_CARPLAY_TEL-WB.scd", "writable");
        }
        if (c.readOnly) {
            writeDataset("ro", "RTK52V_HF_CARPLAY_TEL-WB.scd", "read-only");
        }
        sse::testing::reset();
        mLog.clear();
        EXPECT_EQ(setupSSE(&mRecord, 2), c.result);
        EXPECT_THAT(mLog, zorv::test::LoggedTimes("Load dataset failed. re-open default dataset : 2", c.fallbackLines));
        const auto configs = sse::testing::callsOf("sseSetConfigData");
        if (c.result == 0) {
            // An assertion rather than an expectation, because the next line indexes the first
            // entry.
            ASSERT_EQ(configs.size(), 1u);
            EXPECT_EQ(std::string(configs[0].data.begin(), configs[0].data.end()), c.given);
            EXPECT_EQ(IsSseinitialized, 1);
        } else {
            EXPECT_TRUE(configs.empty());
            EXPECT_TRUE(sse::testing::callsOf("sseCreate").empty());
        }
        destroySSE(&mRecord);
    }
}

// Only the two dataset errors make validation return -1. Library error 5 gives 0 while
// IsSseinitialized stays 0, so a result of 0 does not mean that the library is running.
TEST_F(SseProcessingTest, ARejectedDatasetIsReportedByValidation)
{
    writeDataset("data", "RTK52V_HF_CARPLAY_TEL-WB.scd", "x");
    struct Case {
        int libraryError;
        int result;
    };
    for (const Case c : {Case{0, 0}, Case{kSseErrorDatasetInvalid, -1}, Case{kSseErrorDatasetVersion, -1}, Case{5, 0}}) {
        SCOPED_TRACE(c.libraryError);
        sse::testing::reset();
        if (c.libraryError != 0) {
            sse::testing::failCall("sseInitialize", c.libraryError, 1);
        }
        EXPECT_EQ(ValidateSSEDataset(2), c.result);
        EXPECT_EQ(IsSseinitialized, c.libraryError == 0 ? 1 : 0);
    }
    // The last row ended in a failed initialisation, so this checks that closing after one leaves
    // no handle behind.
    closeSSE();
    EXPECT_EQ(sse::testing::liveHandles(), 0);
}

// Feeds a rising count that starts at 1, so each output sample shows which input it came from and
// a 0 can only be the silence of the delay.
TEST_F(SseProcessingTest, MicrophonesLagByTheDelayOfTheAmplifier)
{
    writeDataset("data", "RTK52V_HF_CARPLAY_TEL-WB.scd", "x");
    struct Case {
        bool externalAmplifier;
        uint32_t delay;
    };
    // The external amplifier's marker is never forgotten once seen, so it comes last.
    for (const Case c : {Case{false, 288}, Case{true, 180}}) {
        SCOPED_TRACE(c.delay);
        if (c.externalAmplifier) {
            writeFile(mData.file("extAmpAvailable"), "");
        }
        ASSERT_EQ(setupSSE(&mRecord, 2), 0);
        std::vector<int16_t> heard;
        // The count runs on across the four frames, so samples lost or repeated at a frame
        // boundary would break the sequence.
        int16_t next = 1;
        for (int frame = 0; frame < 4; ++frame) {
            for (uint32_t i = 0; i < kSseFrameSamples; ++i) {
                mRecord.micIn[0][i] = next++;
                mRecord.refIn[0][i] = static_cast<int16_t>(-1);
            }
            ASSERT_EQ(frameProcessSSE(&mRecord, nullptr), 0);
            heard.insert(heard.end(), mRecord.micOut[0], mRecord.micOut[0] + kSseFrameSamples);
            EXPECT_EQ(mRecord.refIn[0][0], -1); // references are not delayed
        }
        for (uint32_t i = 0; i < heard.size(); ++i) {
            // With a delay of 180, heard[179] is 0, heard[180] is 1 and heard[300] is 121.
            ASSERT_EQ(heard[i], i < c.delay ? 0 : static_cast<int16_t>(i - c.delay + 1)) << i;
        }
        EXPECT_THAT(mLog, zorv::test::Logged("delay[" + std::to_string(c.delay) + "]"));
        destroySSE(&mRecord);
    }
}

TEST_F(SseProcessingTest, LookbackWindowIsBoundedBeforeTheLibrarySeesIt)
{
    writeDataset("data", "RTK52V_HF_CARPLAY_TEL-WB.scd", "x");
    ASSERT_EQ(setupSSE(&mRecord, 2), 0);
    struct Case {
        unsigned length, endTime;
        uint32_t libraryLength;
        int32_t libraryEndTime;
    };
    // A length of 100 is too short and 5001 too long; both bring the pair 1000 and -800. 5000 is
    // still accepted, and an accepted end time is passed on negated, as 250 becomes -250.
    const Case cases[] = {{100, 0, 1000, -800}, {300, 250, 300, -250}, {5000, 5000, 5000, -5000}, {5001, 5001, 1000, -800}};
    for (const Case& c : cases) {
        sse::testing::reset();
        unsigned window[2] = {c.length, c.endTime};
        SetLookbackWindow(&mRecord, window);
        EXPECT_EQ(valuesSet(kSseIdLookbackLength), std::vector<uint32_t>{c.libraryLength});
        EXPECT_EQ(valuesSet(kSseIdLookbackEndTime), std::vector<uint32_t>{static_cast<uint32_t>(c.libraryEndTime)});
    }
}

// Set-up 2 uses the telephony dataset and set-up 5 the voice recognition one. A request made under
// the first must survive destroySSE and be sent once by the second.
TEST_F(SseProcessingTest, ZoneRequestedBeforeVoiceRecognitionIsAppliedAtItsSetUp)
{
    writeDataset("data", "RTK52V_HF_CARPLAY_TEL-WB.scd", "x");
    writeDataset("data", "RTK52V_VR_VOCON_EXT.scd", "y");
    ASSERT_EQ(setupSSE(&mRecord, 2), 0);
    // Drops what the set-up itself sent, so that the empty list below speaks for the request
    // alone.
    sse::testing::reset();
    mLog.clear();
    SetActiveZoneByRequest(&mRecord, 1);
    EXPECT_THAT(mLog, zorv::test::Logged("Zone : ECNR parameter for VR is not loaded yet [0x01]"));
    EXPECT_TRUE(valuesSet(kSseIdActiveZone).empty());

    destroySSE(&mRecord);
    ASSERT_EQ(setupSSE(&mRecord, 5), 0);
    EXPECT_EQ(valuesSet(kSseIdActiveZone), std::vector<uint32_t>{1});
    EXPECT_EQ(zoneinfo[1], 3u);

    // During voice recognition a request is applied at once and read back.
    sse::testing::reset();
    mLog.clear();
    SetActiveZoneByRequest(&mRecord, 2);
    EXPECT_EQ(valuesSet(kSseIdActiveZone), std::vector<uint32_t>{2});
    EXPECT_THAT(mLog, zorv::test::Logged("Zone : set Active zone by ASR [0x02]"));
}

TEST_F(SseProcessingTest, LookBackInformationAndStatisticsArePassedThrough)
{
    writeDataset("data", "RTK52V_VR_VOCON_EXT.scd", "y");
    ASSERT_EQ(setupSSE(&mRecord, 5), 0);
    sse::testing::setLookBackInfo(0x2A);
    EXPECT_EQ(GetActiveSpeaker(&mRecord), 0x2Au);

    uint32_t statistics[3][10] = {};
    getMicInStatistics(&mRecord, statistics);
    for (uint32_t channel = 0; channel < 3; ++channel) {
        EXPECT_EQ(statistics[channel][0], kSseIdMicInStatistics);
        // The library's channels count from 1 while the array rows count from 0, so row 0 must
        // have been asked for as channel 1.
        EXPECT_EQ(statistics[channel][1], channel + 1);
    }
    uint32_t bargeIn[10] = {};
    // Starts at a value the call must overwrite; the expected 40 is the byte size of ten 32-bit
    // words.
    int size = -1;
    GetAudioTypeForASR(&mRecord, &size, bargeIn);
    EXPECT_EQ(size, 40);
    EXPECT_EQ(bargeIn[0], kSseIdAsrAudioInfo);
}

// Covers an overwritten file, a dot file and a file in a subfolder, which a plain listing of the
// folder could miss.
TEST_F(SseProcessingTest, DatasetCopyReplacesTheWritableFilesAndWritesTheVersion)
{
    writeDataset("ro", "RTK52V_HF_CARPLAY_TEL-WB.scd", "new");
    writeDataset("ro", ".hidden", "h");
    writeDataset("ro", "sub/deep.scd", "d");
    writeDataset("data", "RTK52V_HF_CARPLAY_TEL-WB.scd", "old");
    const std::string versionFile = mData.file("data") + "/sse_dataset_version";
    // The global holds a bare pointer into versionFile's buffer, so it is put back before that
    // string goes away.
    const char* previous = file_sse_dataset_version;
    file_sse_dataset_version = versionFile.c_str();
    writeSSEDatasetVersion();
    file_sse_dataset_version = previous;
    EXPECT_EQ(readFile(mData.file("data") + "/RTK52V_HF_CARPLAY_TEL-WB.scd"), "new");
    EXPECT_EQ(readFile(mData.file("data") + "/.hidden"), "h");
    EXPECT_EQ(readFile(mData.file("data") + "/sub/deep.scd"), "d");
    // The version is stored as one raw byte of value 7, not as the digit character.
    EXPECT_EQ(readFile(versionFile), std::string(1, '\x07'));
}

} // namespace
