// The host's audio side with the real library: an SBC file made by sbcenc plays through an
// adaptation instance into the ALSA file PCM, and the file holds what sbcdec decodes.

#include "bt-stack/host/AudioPump.h"

#include <quenta/qjlog.h>
#include <quenta/qjpcm.h>

#include "testsupport/TempDir.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace quenta::host {
namespace {

using Bytes = std::vector<uint8_t>;

AudioLibrary linkedLibrary()
{
    AudioLibrary l;
    l.pcmbufInit = &QJPCMBUF_Init;
    l.pcmbufDeInit = &QJPCMBUF_DeInit;
    l.pcmbufGetDefaults = &QJPCMBUF_GetDefaults;
    l.pcmbufSetup = &QJPCMBUF_SetupStreamParams;
    l.pcmbufRead = &QJPCMBUF_ReadInterleaved;
    l.pcmbufWrite = &QJPCMBUF_WriteInterleaved;
    l.pcmbufReadReady = &QJPCMBUF_GetReadSampsReady;
    l.pcmbufWriteReady = &QJPCMBUF_GetWriteSampsReady;
    l.pcmbufDestroy = &QJPCMBUF_Destroy;
    l.avaalInit = &QJAVAAL_Init;
    l.avaalDeInit = &QJAVAAL_DeInit;
    l.avaalCreate = &QJAVAAL_Create;
    l.avaalConfigure = &QJAVAAL_Configure;
    l.avaalStart = &QJAVAAL_Start;
    l.avaalPlay = &QJAVAAL_Play;
    l.avaalStop = &QJAVAAL_Stop;
    l.avaalDelete = &QJAVAAL_Delete;
    return l;
}

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void putBE32(Bytes& b, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        b.push_back(static_cast<uint8_t>(v >> shift));
    }
}

// A Sun audio file of a stereo tone, 16-bit big-endian, as sbcenc reads it.
void writeTone(const std::string& path, uint32_t rate, uint32_t frames)
{
    Bytes au{'.', 's', 'n', 'd'};
    putBE32(au, 24);
    putBE32(au, frames * 4);
    putBE32(au, 3);
    putBE32(au, rate);
    putBE32(au, 2);
    for (uint32_t i = 0; i < frames; ++i) {
        for (double hz : {440.0, 660.0}) {
            const auto s = static_cast<int16_t>(9000 * std::sin(2 * M_PI * hz * i / rate));
            au.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
            au.push_back(static_cast<uint8_t>(s & 0xFF));
        }
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(au.data()), au.size());
}

class AudioPumpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The library's log stays quiet; its lines are not what this test looks at.
        QJLOG_SetOutputMask(0);
    }
    void TearDown() override { QJLOG_SetOutputMask(3); }

    zorv::test::TempDir dir_;
};

TEST_F(AudioPumpTest, SbcFilePlaysIntoTheAlsaFileAsSbcdecDecodesIt)
{
    const std::string au = dir_.file("tone.au");
    const std::string sbc = dir_.file("tone.sbc");
    const std::string reference = dir_.file("reference.au");
    writeTone(au, 48000, 48000 / 2);
    ASSERT_EQ(std::system(("sbcenc -s 8 -b 35 -B 16 -j '" + au + "' > '" + sbc + "'").c_str()), 0);
    ASSERT_EQ(std::system(("sbcdec -f '" + reference + "' '" + sbc + "'").c_str()), 0);

    AudioSettings settings;
    settings.file = dir_.file("out.raw");
    settings.realtime = false;
    AudioPump pump(linkedLibrary(), settings);
    const long frames = pump.playSbcFile(sbc);
    EXPECT_GT(frames, 150);
    pump.stop();
    ASSERT_EQ(pump.outputs(), std::vector<std::string>{settings.file});

    // sbcdec writes Sun audio: a 24-byte header, then big-endian samples.
    const Bytes ref = readFile(reference);
    ASSERT_GT(ref.size(), 24u);
    Bytes expected;
    for (size_t i = 24; i + 1 < ref.size(); i += 2) {
        expected.push_back(ref[i + 1]);
        expected.push_back(ref[i]);
    }
    const Bytes out = readFile(settings.file);
    ASSERT_EQ(out.size(), expected.size());
    EXPECT_TRUE(out == expected);
}

TEST_F(AudioPumpTest, FileThatIsNoSbcIsRefused)
{
    const std::string junk = dir_.file("junk.sbc");
    std::ofstream(junk) << "not sbc";
    AudioSettings settings;
    settings.file = dir_.file("none.raw");
    settings.realtime = false;
    AudioPump pump(linkedLibrary(), settings);
    EXPECT_EQ(pump.playSbcFile(junk), -1);
    EXPECT_EQ(pump.playSbcFile(dir_.file("missing.sbc")), -1);
    EXPECT_TRUE(pump.outputs().empty());
}

// The media service opens a stream each time the phone plays and closes it when it stops; the
// pump ends each stream's worker and must not keep it: a host that plays for hours would hold
// every ended worker's thread (its stack) and record. The next open joins what ended.
TEST_F(AudioPumpTest, AnEndedStreamsWorkerIsJoinedWhenTheNextStreamOpens)
{
    AudioSettings settings;
    settings.file = dir_.file("media.raw");
    settings.realtime = false;
    AudioPump pump(linkedLibrary(), settings);
    ASSERT_TRUE(pump.start());
    for (size_t stream = 1; stream <= 3; ++stream) {
        SCOPED_TRACE(stream);
        const QJPCM_StreamId_t pcm = QJPCMPriv_OpenBtToHw(1, QJPCM_SOURCE_MEDIA, 2, 44100, 16, 0);
        ASSERT_NE(pcm, nullptr);
        ASSERT_TRUE(zorv::test::waitFor([&] { return pump.outputs().size() == stream; })) << "the pump took it";
        EXPECT_EQ(pump.endedStreamsHeld(), 0u) << "the stream before it was joined and forgotten";
        ASSERT_EQ(QJPCMPriv_CloseBtToHw(pcm), QJSTATUS_OK);
        ASSERT_TRUE(zorv::test::waitFor([&] { return pump.endedStreamsHeld() == 1; })) << "its worker ended";
    }
    pump.waitIdle();
    EXPECT_EQ(pump.endedStreamsHeld(), 0u);
    pump.stop();
}

// A host that quits while the library still holds its streams open (their service not gone yet,
// or its deletion refused) stops the pump: the workers end without the close, which may never
// come, and their handles are destroyed; on either pace, for streams of both directions.
TEST_F(AudioPumpTest, StopEndsTheWorkersOfStreamsThatStayOpen)
{
    for (const bool realtime : {true, false}) {
        SCOPED_TRACE(realtime ? "realtime" : "available");
        AudioSettings settings;
        settings.file = dir_.file(realtime ? "realtime.raw" : "available.raw");
        settings.realtime = realtime;
        AudioPump pump(linkedLibrary(), settings);
        ASSERT_TRUE(pump.start());
        const QJPCM_StreamId_t toBluetooth = QJPCMPriv_OpenHwToBt(1, QJPCM_SOURCE_SCO, 1, 16000, 16, 0);
        const QJPCM_StreamId_t toHardware = QJPCMPriv_OpenBtToHw(1, QJPCM_SOURCE_MEDIA, 2, 44100, 16, 0);
        ASSERT_NE(toBluetooth, nullptr);
        ASSERT_NE(toHardware, nullptr);
        // Both opens are announced on one queue, in order: the second taken means both were.
        ASSERT_TRUE(zorv::test::waitFor([&] { return pump.outputs().size() == 1; })) << "the pump took them";

        std::atomic<bool> stopped{false};
        std::thread stopper([&] {
            pump.stop();
            stopped = true;
        });
        const bool ended = zorv::test::waitFor([&] { return stopped.load(); });
        if (!ended) {
            // The closes a stopping pump waited for, so that the test itself ends.
            QJPCMPriv_CloseHwToBt(toBluetooth);
            QJPCMPriv_CloseBtToHw(toHardware);
        }
        stopper.join();
        EXPECT_TRUE(ended) << "stop ended with the streams still open";
        EXPECT_EQ(pump.endedStreamsHeld(), 0u) << "every worker was joined";
    }
}

} // namespace
} // namespace quenta::host
