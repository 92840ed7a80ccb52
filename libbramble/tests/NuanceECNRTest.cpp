// Tests of the CarPlay echo canceller over the SSE module.

#include "libbramble/Sources/Sorrel2022/NuanceECNR.h"
#include "libpavane/tests/FrameworkLogRoute.h"
#include "platform/plumex/LogCapture.h"
#include "platform/sse/SseStandIn.h"
#include "testsupport/TempDir.h"
#include "testsupport/WaitFor.h"

#include "testsupport/FreePort.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/ScopedSetting.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <netinet/in.h>
#include <unistd.h>
#include <vector>

namespace {

// Drives the echo canceller through its set-up, its microphone and downlink buffers and its two
// outputs, and checks results by return value, log text and the shared SSE record. A case sets the
// configuration first, calls prepare, then inserts audio and calls process itself, so blocks are
// worked on in the test's own thread. Each microphone channel carries a constant of its own, so a
// sample that lands in the wrong place shows which channel it came from.
constexpr int16_t kChannelValue[8] = {100, 101, 102, 103, 104, 105, 106, 107};

// `frames` frames of the 8 microphone channels, each channel a constant of its own.
std::vector<uint8_t> microphoneFrames(size_t frames)
{
    // Samples are interleaved, 16 bytes to a frame: 264 frames make 2112 samples or 4224 bytes,
    // and i % 8 is the channel.
    std::vector<int16_t> samples(frames * 8);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = kChannelValue[i % 8];
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(samples.data());
    return std::vector<uint8_t>(bytes, bytes + samples.size() * 2);
}

// Mono 16-bit audio of one constant value. The byte count must be even, because bytes / 2 samples
// are made and then copied out as that many bytes.
std::vector<uint8_t> downlink(size_t bytes, int16_t value)
{
    std::vector<int16_t> samples(bytes / 2, value);
    const auto* data = reinterpret_cast<const uint8_t*>(samples.data());
    return std::vector<uint8_t>(data, data + bytes);
}

// The canceller on the SSE module and the SSE stand-in, with the datasets of the CarPlay use
// cases in a folder of the test. The module's debug link (one per process) listens on a free
// loopback port.
class NuanceECNRTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Static, so the port is picked once and every later case in the process names the same
        // one.
        static const uint16_t port = zorv::test::freeLoopbackPort();
        mSettings.set("SSE_DEBUG_PORT_BASE", std::to_string(port));
        mSettings.set("SSE_DATASET_DIR", mDir.path());
        mSettings.set("SSE_DATASET_DEFAULT_DIR", mDir.file("none"));
        mSettings.set("BRAMBLE_DEBUG_CONFIG", mDir.file("no.conf"));
        for (const char* name :
             {"RTK52V_HF_CARPLAY_TEL-WB.scd", "RTK52V_HF_CARPLAY_FT-SWB.scd", "RTK52V_VR_CARPLAY_SIRI-SWB.scd"}) {
            std::ofstream(mDir.file(name)) << "dataset";
        }
        sse::testing::reset();
    }

    // Leaves prepare to the caller, so a case can still change mIsVocoder before the mode is
    // chosen. A block is 256 frames, 512 bytes of mono.
    void configure(NuanceECNR& ecnr, uint64_t rate, bool siri = false)
    {
        ecnr.setSampleFrames(256);
        ecnr.setSampleRate(rate);
        ecnr.setBytesPerFrame(2);
        ecnr.setMicChannels(8);
        ecnr.setSiri(siri);
        ecnr.setEnable(true);
    }

    // One capture period (264 frames at 24 kHz) and the downlink of the same span.
    void feed(NuanceECNR& ecnr, uint64_t rate, int16_t downlinkValue = 7)
    {
        const auto mic = microphoneFrames(264);
        ecnr.insertMicInBuffer(mic.data(), mic.size());
        // Multiplying before dividing keeps the span exact: 264 frames give 528 bytes at 24 kHz
        // and 352 at 16 kHz.
        const auto recv = downlink(264 * rate / 24000 * 2, downlinkValue);
        ecnr.insertRecvInBuffer(recv.data(), recv.size());
        ecnr.process();
    }

    // Declared before the settings that point into it, so it is destroyed after they have been put
    // back.
    zorv::test::TempDir mDir;
    // This case's settings, put back as they were when it ends.
    zorv::test::ScopedSettings mSettings;
    pavanetest::FrameworkLogRoute mRoute;
    plumex::LogCapture mLog;
};

TEST_F(NuanceECNRTest, UserModeFollowsRateVocoderAndSiri)
{
    struct Case {
        uint64_t rate;
        bool vocoder, siri;
        int mode;
    };
    // Siri gives mode 4 at both rates. Without it 24 kHz gives 3, unless the vocoder brings it
    // down to 2, the mode of 16 kHz.
    const Case cases[] = {{24000, false, false, 3}, {24000, true, false, 2}, {16000, false, false, 2},
                          {16000, false, true, 4}, {24000, false, true, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + (c.vocoder ? " vocoder" : "") + (c.siri ? " siri" : ""));
        NuanceECNR ecnr;
        configure(ecnr, c.rate, c.siri);
        ecnr.mIsVocoder = c.vocoder;
        ASSERT_EQ(ecnr.prepare(), kNoErr);
        EXPECT_EQ(ecnr.userMode(), c.mode);
        EXPECT_EQ(GetSSEMode(), c.mode);
        // prepare alone takes the handle and stop gives it back, even though start was never
        // called.
        EXPECT_EQ(sse::testing::liveHandles(), 1);
        ecnr.stop();
        EXPECT_EQ(sse::testing::liveHandles(), 0);
    }
}

TEST_F(NuanceECNRTest, ConfigurationMissingFailsThePrepare)
{
    struct Case {
        uint64_t rate, frames, bytes;
        uint32_t channels;
        const char* text;
    };
    // Each row has just one zero, so the logged text must name that very value.
    const Case cases[] = {{0, 256, 2, 8, "mSampleRate == 0"},
                          {24000, 0, 2, 8, "mSampleFrames == 0"},
                          {24000, 256, 0, 8, "mBytesPerFrame == 0"},
                          {24000, 256, 2, 0, "mMicChannels == 0"}};
    for (const Case& c : cases) {
        NuanceECNR ecnr;
        ecnr.setSampleRate(c.rate);
        ecnr.setSampleFrames(c.frames);
        ecnr.setBytesPerFrame(c.bytes);
        ecnr.setMicChannels(c.channels);
        mLog.clear();
        EXPECT_EQ(ecnr.prepare(), kNoResourcesErr) << c.text;
        EXPECT_THAT(mLog, zorv::test::Logged(c.text)) << c.text;
    }
}

TEST_F(NuanceECNRTest, MicrophoneChannelsAreDeinterleavedAndTheCleanedSignalComesOut)
{
    NuanceECNR ecnr;
    configure(ecnr, 24000);
    ASSERT_EQ(ecnr.prepare(), kNoErr);
    ASSERT_EQ(ecnr.start(), kNoErr);
    // Six periods are 1584 frames, enough for six blocks of 256 with 48 frames left over.
    for (int period = 0; period < 6; ++period) {
        feed(ecnr, 24000);
    }
    EXPECT_TRUE(ecnr.isProcessed());
    SSEProcessData& record = sShared.process;
    // The first and last sample of a block; a slip in the deinterleaving would show at one end or
    // the other.
    for (int i : {0, 255}) {
        EXPECT_EQ(record.micIn[0][i], kChannelValue[0]);
        EXPECT_EQ(record.micIn[1][i], kChannelValue[1]);
        EXPECT_EQ(record.micIn[2][i], kChannelValue[2]);
        EXPECT_EQ(record.refIn[0][i], kChannelValue[4]);
        EXPECT_EQ(record.refIn[1][i], kChannelValue[5]);
        EXPECT_EQ(record.recvIn[0][i], 7);
    }
    // The pass-through library hands microphone 0 back, mono as the phone takes it, once the
    // delay line's first samples are through.
    std::vector<int16_t> out(264 * 8);
    int16_t newest = 0;
    size_t taken = 0;
    size_t bytes = 0;
    // The size asked for counts all eight channels while the answer is mono: 4224 / 8 = 528 bytes,
    // or 264 samples, the last at out[263]. The loop ends when too little is left for a full read.
    while ((bytes = ecnr.extractMicOutBuffer(out.data(), 4224)) > 0) {
        EXPECT_EQ(bytes, 528u);
        newest = out[263];
        taken += bytes;
    }
    // 2032 bytes at least, so four reads of 528 (2112) pass and three (1584) do not.
    EXPECT_GE(taken, 5 * 512u - 528u);
    EXPECT_EQ(newest, kChannelValue[0]);
    ecnr.stop();
}

TEST_F(NuanceECNRTest, AFullMicrophoneRingDropsWholeFrames)
{
    NuanceECNR ecnr;
    configure(ecnr, 24000);
    ASSERT_EQ(ecnr.prepare(), kNoErr);
    // Fill with capture periods without processing until one does not fit: the oldest data
    // go in whole frames (a period's shortfall here is 4096 bytes).
    const auto period = microphoneFrames(264);
    // The bound of 100 ends the loop should the message never come; the assertion after it then
    // fails.
    for (int i = 0; i < 100 && !mLog.contains("Mic-in buffer is full"); ++i) {
        ecnr.insertMicInBuffer(period.data(), period.size());
    }
    // 4096 bytes are 256 frames of 16 bytes. Dropping part of a frame would shift the channels,
    // and the reference checks below would see another channel's value.
    ASSERT_THAT(mLog, zorv::test::Logged("Mic-in buffer is full. Dropping 4096 bytes"));
    const auto recv = downlink(512, 7);
    ecnr.insertRecvInBuffer(recv.data(), recv.size());
    ecnr.process();
    EXPECT_EQ(sShared.process.refIn[0][0], kChannelValue[4]);
    EXPECT_EQ(sShared.process.refIn[1][255], kChannelValue[5]);
    ecnr.stop();
}

TEST_F(NuanceECNRTest, AnotherRateIsConvertedOnTheWayInAndOut)
{
    NuanceECNR ecnr;
    configure(ecnr, 16000);
    ASSERT_EQ(ecnr.prepare(), kNoErr);
    // Microphone data stay at 24 kHz whatever the configured rate; 512 frames are the two blocks
    // that the downlink below also fills.
    const auto mic = microphoneFrames(512);
    ecnr.insertMicInBuffer(mic.data(), mic.size());
    // Three 10 ms blocks of downlink at 16 kHz: 960 bytes, 1440 at 24 kHz, two SSE blocks.
    for (int i = 0; i < 3; ++i) {
        const auto recv = downlink(320, 9);
        ecnr.insertRecvInBuffer(recv.data(), recv.size());
    }
    ecnr.process();
    std::vector<uint8_t> out(7680);
    // 7680 / 8 = 960 bytes are 480 samples at 24 kHz, which become 320 samples or 640 bytes at 16
    // kHz. Two blocks gave 1024 bytes, hence the 64 left for the next call.
    EXPECT_EQ(ecnr.extractMicOutBuffer(out.data(), out.size()), 640u) << "960 bytes taken at 24 kHz";
    EXPECT_EQ(ecnr.extractMicOutBuffer(out.data(), out.size()), 0u) << "only 64 bytes left";
    ecnr.stop();
}

TEST_F(NuanceECNRTest, ReceiveOutputWaitsForMoreThanItTakes)
{
    NuanceECNR ecnr;
    configure(ecnr, 24000);
    ASSERT_EQ(ecnr.prepare(), kNoErr);
    feed(ecnr, 24000, 5); // 264 frames: one block processed, 512 bytes held
    std::vector<int16_t> out(256);
    // Runs on a thread of its own because the call blocks until enough is held.
    auto taken = std::async(std::launch::async, [&] { return ecnr.extractRecvOutBuffer(out.data(), 512); });
    EXPECT_EQ(taken.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout)
        << "exactly the bytes held is not enough";
    // Two more blocks raise what is held from 512 to 1536 bytes, which lets the waiting call
    // finish.
    feed(ecnr, 24000, 5);
    feed(ecnr, 24000, 5);
    ASSERT_EQ(taken.get(), 512u);
    EXPECT_EQ(out[0], 5);

    // A reset lets a waiting consumer go with nothing.
    ecnr.resetBuffer();
    // Cleared so that the line awaited below can only come from the second consumer, not from the
    // earlier call.
    mLog.clear();
    auto waiting = std::async(std::launch::async, [&] { return ecnr.extractRecvOutBuffer(out.data(), 4096); });
    // Shows that the other thread has entered the call before the reset meant to release it.
    ASSERT_THAT(mLog, zorv::test::EventuallyLogged("extractRecvOutBuffer called first"));
    ecnr.resetBuffer();
    EXPECT_EQ(waiting.get(), 0u);
    ecnr.stop();
}

TEST_F(NuanceECNRTest, DisabledByTheDebugConfiguration)
{
    // Written to the path that SetUp gave as the debug configuration, before the canceller is
    // made; its ecnrDisable outweighs setEnable(true).
    std::ofstream(mDir.file("no.conf")) << "debug = 1\necnrDisable = 1\n";
    NuanceECNR ecnr;
    ecnr.setEnable(true);
    EXPECT_FALSE(ecnr.isEnabled());
    mLog.clear();
    EXPECT_EQ(ecnr.start(), kNoResourcesErr);
    EXPECT_THAT(mLog, zorv::test::Logged("mIsEnabled != true"));
    // The file goes first and the configuration is read again after it, since DebugUtils is shared
    // by the process and the other order would read ecnrDisable once more. The checks above are
    // all EXPECTs, so a failed one still gets here.
    std::remove(mDir.file("no.conf").c_str());
    DebugUtils::getInstance()->readConfig();
}

} // namespace
