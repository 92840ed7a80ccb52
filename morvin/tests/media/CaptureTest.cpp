// Tests of the microphone captures.

#include "morvin/impl/media/HiCarAudioEcnrRecord.h"
#include "morvin/impl/media/HiCarAudioRecord.h"
#include "morvin/impl/media/ecnr/HiCarNuanceECNR.h"
#include "morvin/tests/media/MediaRig.h"
#include "platform/plumex/LogCapture.h"
#include "platform/sound/SoundStandIn.h"
#include "platform/sse/SseStandIn.h"
#include "testsupport/WaitFor.h"
#include "testsupport/LogMatchers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace morvin::test {
namespace {

// What the captures hand their sinks.
struct Sinks {
    static Sinks& get()
    {
        static Sinks* sinks = new Sinks;
        return *sinks;
    }
    static AudioDataListener* listener()
    {
        static AudioDataListener entries{
            [](unsigned char* data, unsigned long length) {
                std::lock_guard<std::mutex> lock(get().mutex);
                get().microphone.append(reinterpret_cast<const char*>(data), length);
                return 0;
            },
            [](unsigned char* data, unsigned long length) {
                std::lock_guard<std::mutex> lock(get().mutex);
                get().speaker.append(reinterpret_cast<const char*>(data), length);
                return 0;
            }};
        return &entries;
    }
    std::string take(std::string& member)
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::string taken;
        taken.swap(member);
        return taken;
    }
    std::size_t size(const std::string& member)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return member.size();
    }
    // Guards the texts below: the capture threads append, the test's thread reads; a leaf.
    std::mutex mutex;
    std::string microphone;
    std::string speaker;
};

const micFomat kCallFormat{24000, 1, 16, 0};

class Captures : public ::testing::Test {
protected:
    void SetUp() override
    {
        MediaFolders::get();
        sharedClock();
        sound::testing::reset();
        sse::testing::reset();
        HiCarAudioRecord::getInstance().setCallback(Sinks::listener());
        HiCarAudioEcnrRecord::getInstance().setCallback(Sinks::listener());
        Sinks::get().take(Sinks::get().microphone);
        Sinks::get().take(Sinks::get().speaker);
    }
    void TearDown() override
    {
        HiCarAudioRecord::getInstance().close();
        HiCarAudioEcnrRecord::getInstance().close();
        sound::testing::reset();
    }
    static HiCarAudioEcnrRecord& array() { return HiCarAudioEcnrRecord::getInstance(); }
    static void writeCapture(std::uint32_t channel, const std::string& bytes)
    {
        std::ofstream(sound::testing::captureFile(channel), std::ios::binary) << bytes;
    }
};

TEST_F(Captures, EachCaptureKeepsItsOwnChannel)
{
    HiCarAudioRecord& plain = HiCarAudioRecord::getInstance();
    const std::pair<int, int> plainRows[] = {{267, 267}, {268, 268}, {300, 267}};
    for (const auto& row : plainRows) {
        EXPECT_EQ(plain.open(row.first, 1), 1);
        EXPECT_EQ(plain.channel(), row.second) << row.first;
        plain.close();
    }
    array().configMicProperty(kCallFormat);
    const std::pair<int, int> arrayRows[] = {{267, 267}, {268, 268}, {300, 268}};
    for (const auto& row : arrayRows) {
        EXPECT_EQ(array().open(row.first, 1), 1);  // a second open starts no second thread
        EXPECT_EQ(array().channel(), row.second) << row.first;
        array().close();
    }
}

TEST_F(Captures, ThePlainCaptureSendsWhatTheSoundManagerCaptures)
{
    const std::string spoken = pcm({1, 2, 3, 4, 5, 6, 7, 8});
    writeCapture(267, spoken);
    HiCarAudioRecord& plain = HiCarAudioRecord::getInstance();
    plain.configMicProperty(micFomat{16000, 1, 16, 0});
    ASSERT_EQ(plain.open(267, 1), 1);
    ASSERT_TRUE(
        zorv::test::eventuallyMatches([] { return Sinks::get().size(Sinks::get().microphone); }, ::testing::Ge(16)));
    plain.close();
    EXPECT_EQ(Sinks::get().take(Sinks::get().microphone).substr(0, 16), spoken);
    ASSERT_TRUE(sound::testing::waitForCalls("sm_close_pcm", 1, 267));
    const std::vector<sound::testing::Call> sizes = sound::testing::callsOf("sm_set_buffer_period_size", 267);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes[0].bufferFrames, 2048u);
    EXPECT_EQ(sizes[0].periodFrames, 256u);
    const std::vector<sound::testing::Call> opens = sound::testing::callsOf("sm_open_pcm", 267);
    ASSERT_FALSE(opens.empty());
    EXPECT_EQ(opens[0].params.reserved, 1u);
    EXPECT_EQ(opens[0].params.sampleRate, 16000u);
    EXPECT_EQ(opens[0].mode, kSlModeCapture);
    EXPECT_EQ(sound::testing::callsOf("sm_drain_pcm", 267).size(), 1u);
}

TEST_F(Captures, DownlinkTakesTheBypassBeforeTheFirstBlockAndAfterAFailure)
{
    array().configMicProperty(kCallFormat);
    std::string downlink(1920, '\0');
    array().setSpeakerBuffer(reinterpret_cast<unsigned char*>(downlink.data()), downlink.size());
    array().setSpeakerBuffer(reinterpret_cast<unsigned char*>(downlink.data()), downlink.size());
    EXPECT_GT(Sinks::get().size(Sinks::get().speaker), 0u);
    EXPECT_EQ(array().cachedSpeakerBytes(), 0u);
    // A capture that fails in the middle of the call.
    sound::testing::script("sl_capture", -5, 268, 1);
    ASSERT_EQ(array().open(268, 1), 1);
    ASSERT_TRUE(sound::testing::waitForCalls("sl_close_pcm", 1, 268));
    ASSERT_TRUE(zorv::test::waitFor([] { return !array().capturing(); }));
    Sinks::get().take(Sinks::get().speaker);
    array().setSpeakerBuffer(reinterpret_cast<unsigned char*>(downlink.data()), downlink.size());
    EXPECT_GT(Sinks::get().size(Sinks::get().speaker), 0u);
    EXPECT_EQ(array().cachedSpeakerBytes(), 0u);
}

TEST_F(Captures, TheSpeakerCacheIsTrimmedAtItsFrontAndPadsWithWhatIsThere)
{
    array().configMicProperty(kCallFormat);
    // Captures that bring no bytes: the run goes on and takes no downlink from the cache.
    sound::testing::script("sl_capture", 0, 268, -1);
    ASSERT_EQ(array().open(268, 1), 1);
    ASSERT_TRUE(zorv::test::waitFor([] { return array().capturing(); }));
    std::string frame(5000, '\0');
    for (int i = 0; i < 20; ++i) {
        frame.assign(frame.size(), static_cast<char>('a' + i));
        array().setSpeakerBuffer(reinterpret_cast<unsigned char*>(frame.data()), frame.size());
    }
    std::string one(1, '!');
    array().setSpeakerBuffer(reinterpret_cast<unsigned char*>(one.data()), 1);
    ASSERT_EQ(array().cachedSpeakerBytes(), 100001u);
    plumex::LogCapture log;
    frame.assign(frame.size(), 'z');
    array().setSpeakerBuffer(reinterpret_cast<unsigned char*>(frame.data()), frame.size());
    EXPECT_EQ(array().cachedSpeakerBytes(), 100001u);
    EXPECT_THAT(log, zorv::test::LoggedTimes("speaker buffer cache full. delete first frame", 1u));
    std::string head(5000, '\0');
    array().fillRecvInBuffer(reinterpret_cast<unsigned char*>(head.data()), head.size());
    EXPECT_EQ(head, std::string(5000, 'b'));  // the oldest frame went
    // A share larger than the cache: the cache's bytes, then the destination as it was.
    std::string rest(100001, '\0');
    array().fillRecvInBuffer(reinterpret_cast<unsigned char*>(rest.data()), 95001);
    std::string padded(1024, '\xee');
    std::string small(400, 's');
    array().setSpeakerBuffer(reinterpret_cast<unsigned char*>(small.data()), small.size());
    array().fillRecvInBuffer(reinterpret_cast<unsigned char*>(padded.data()), padded.size());
    EXPECT_EQ(padded, small + std::string(624, '\xee'));
    EXPECT_EQ(array().cachedSpeakerBytes(), 0u);
}

// A call's microphone record: the array's capture through the canceller (the SSE stand-in
// passes microphone 0 through) gives the phone the cleaned mono signal of the captured file.
TEST_F(Captures, TheCallRecordSendsTheCleanedMonoSignal)
{
    writeCapture(268, arrayCapture(24000, kConstants));  // one second
    array().configMicProperty(kCallFormat);
    ASSERT_EQ(array().open(268, 1), 1);
    ASSERT_TRUE(
        zorv::test::eventuallyMatches([] { return Sinks::get().size(Sinks::get().microphone); }, ::testing::Ge(48000)));
    array().close();
    const std::vector<std::int16_t> samples = samplesOf(Sinks::get().take(Sinks::get().microphone));
    std::size_t signal = 0;
    for (std::int16_t sample : samples) {
        ASSERT_TRUE(sample == 0 || sample == kConstants[0]) << sample;  // the delay line starts silent
        signal += sample == kConstants[0] ? 1 : 0;
    }
    EXPECT_GT(signal, samples.size() / 2);
    const std::vector<sound::testing::Call> opens = sound::testing::callsOf("sl_open_pcm", 268);
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].params.channels, 8u);
    EXPECT_EQ(opens[0].params.sampleRate, 24000u);
    EXPECT_EQ(opens[0].bufferFrames, 2048u);
    EXPECT_EQ(opens[0].periodFrames, 256u);
}

class EchoCanceller : public ::testing::Test {
protected:
    void SetUp() override
    {
        MediaFolders::get();
        sse::testing::reset();
        mEcnr.setSampleFrames(256);
        mEcnr.setMicChannels(8);
        mEcnr.setSampleRate(48000);
        mEcnr.setBytesPerFrame(2);
        mEcnr.setEnable(true);
    }
    HiCarNuanceECNR mEcnr;
};

TEST_F(EchoCanceller, EachArrayChannelLandsInItsInput)
{
    ASSERT_EQ(mEcnr.prepare(), 0);
    ASSERT_EQ(mEcnr.start(), 0);
    const std::string block = arrayCapture(256, kConstants);
    const std::string downlink(1024, '\0');
    unsigned char out[4096];
    for (int i = 0; i < 30; ++i) {  // past the delay line
        mEcnr.insertMicInBuffer(reinterpret_cast<const unsigned char*>(block.data()), block.size());
        mEcnr.insertRecvInBuffer(reinterpret_cast<const unsigned char*>(downlink.data()), downlink.size());
        mEcnr.process();
    }
    EXPECT_TRUE(mEcnr.isProcessed());
    const SSEProcessData& record = sShared.process;
    const std::pair<const std::int16_t*, std::int16_t> inputs[] = {
        {record.micIn[0], kConstants[0]}, {record.micIn[1], kConstants[1]}, {record.micIn[2], kConstants[2]},
        {record.refIn[0], kConstants[4]}, {record.refIn[1], kConstants[5]}};
    for (const auto& input : inputs) {
        for (int sample = 0; sample < 256; ++sample) {
            ASSERT_EQ(input.first[sample], input.second) << "sample " << sample;
        }
    }
    EXPECT_EQ(mEcnr.extractMicOutBuffer(out, 4096), 512u);
    EXPECT_EQ(samplesOf(std::string(reinterpret_cast<char*>(out), 512)), std::vector<std::int16_t>(256, kConstants[0]));
    EXPECT_EQ(mEcnr.extractRecvOutBuffer(out, 1024), 512u);
    mEcnr.stop();
    mEcnr.release();
}

TEST_F(EchoCanceller, BlockSizesDecideWhatIsProcessed)
{
    plumex::LogCapture log;
    HiCarNuanceECNR unconfigured;
    EXPECT_EQ(unconfigured.prepare(), 255);
    EXPECT_THAT(log, zorv::test::Logged("parameter error, mSampleRate == 0"));
    unconfigured.setSampleRate(48000);
    EXPECT_EQ(unconfigured.prepare(), 255);
    EXPECT_THAT(log, zorv::test::Logged("parameter error, mSampleFrames == 0"));
    unsigned char out[4096];
    EXPECT_EQ(unconfigured.extractMicOutBuffer(out, 4096), 0u);  // not prepared

    ASSERT_EQ(mEcnr.prepare(), 0);
    ASSERT_EQ(mEcnr.start(), 0);
    const std::string shortBlock(511, '\x01');
    mEcnr.insertMicInBuffer(reinterpret_cast<const unsigned char*>(shortBlock.data()), shortBlock.size());
    mEcnr.process();
    EXPECT_EQ(mEcnr.extractRecvOutBuffer(out, 1024), 0u);
    EXPECT_FALSE(mEcnr.isProcessed());
    mEcnr.stop();
    mEcnr.insertMicInBuffer(reinterpret_cast<const unsigned char*>(shortBlock.data()), shortBlock.size());
    EXPECT_THAT(log, zorv::test::Logged("mIsPrepared != true"));
    mEcnr.release();
}

} // namespace
} // namespace morvin::test
