#include "platform/sound/SoundStandIn.h"
#include "testsupport/TempDir.h"
#include "testsupport/ScopedSetting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace {

// A file that can't be opened reads as empty, because the iterator over a stream that failed to
// open is at its end at once. An empty result therefore doesn't prove that the file exists; a case
// that cares about this has to ask the file system.
std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Samples are 16 bits wide unless the caller changes bitsPerSample afterwards, as the cases on
// frame sizes do.
SlPcmParams pcmParams(uint32_t rate, uint32_t channels)
{
    SlPcmParams params{};
    params.sampleRate = rate;
    params.channels = channels;
    params.bitsPerSample = 16;
    return params;
}

class SoundLibraryTest : public ::testing::Test {
protected:
    // The folder is set before the case opens a device or asks for a file path, since both follow
    // the current setting. The reset drops calls, scripts and devices that earlier code in the
    // process may have left.
    void SetUp() override
    {
        mSettings.set("PLATFORM_SOUND_DIR", mDir.path());
        sound::testing::reset();
    }
    // Closes devices a case left open, such as capture device 168 below, while the folder and its
    // setting still exist: the members are destroyed only after TearDown.
    void TearDown() override { sound::testing::reset(); }

    // Declared before mSettings so that it is destroyed after it; the setting doesn't outlast the
    // folder it names.
    zorv::test::TempDir mDir;
    // The stand-in's folder of this case, for this case only.
    zorv::test::ScopedSettings mSettings;
};

TEST_F(SoundLibraryTest, OpenRecordsItsArgumentsAndGivesAConfiguredDevice)
{
    struct Case {
        uint32_t appId;
        int mode;
        uint32_t rate, channels, buffer, period;
    };
    // Each buffer is a whole number of periods: 1920 / 480 and 960 / 240 are 4, 2112 / 264 and
    // 1280 / 160 are 8.
    const Case cases[] = {
        {160, kSlModePlayback, 48000, 2, 1920, 480},
        {161, kSlModePlayback, 24000, 1, 960, 240},
        {167, kSlModeCapture, 24000, 8, 2112, 264},
        {168, kSlModeCapture, 16000, 1, 1280, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appId);
        SlPcmParams params = pcmParams(c.rate, c.channels);
        snd_pcm_t* pcm = sl_open_pcm(c.appId, &params, c.mode, c.buffer, c.period);
        ASSERT_NE(pcm, nullptr);
        snd_pcm_uframes_t buffer = 0, period = 0;
        // Asks ALSA itself for the sizes in force, so a device that was only recorded with the
        // right arguments but configured differently fails here.
        ASSERT_EQ(snd_pcm_get_params(pcm, &buffer, &period), 0);
        EXPECT_EQ(buffer, c.buffer);
        EXPECT_EQ(period, c.period);
        EXPECT_EQ(snd_pcm_stream(pcm), c.mode == kSlModePlayback ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE);
        const auto opens = sound::testing::callsOf("sl_open_pcm", c.appId);
        // Read before the second open below, so the one record is that of the successful open.
        ASSERT_EQ(opens.size(), 1u);
        EXPECT_EQ(opens[0].params.sampleRate, c.rate);
        EXPECT_EQ(opens[0].params.channels, c.channels);
        EXPECT_EQ(opens[0].params.bitsPerSample, 16u);
        EXPECT_EQ(opens[0].mode, c.mode);
        EXPECT_EQ(opens[0].bufferFrames, c.buffer);
        EXPECT_EQ(opens[0].periodFrames, c.period);
        // One device per id.
        EXPECT_EQ(sl_open_pcm(c.appId, &params, c.mode, c.buffer, c.period), nullptr);
        EXPECT_EQ(sl_close_pcm(c.appId), 0);
    }
    // Device 160 was closed inside the loop, so closing it once more has to answer a negative
    // error.
    EXPECT_LT(sl_close_pcm(160), 0);
}

TEST_F(SoundLibraryTest, PlaybackAppendsEveryFrameToTheFileOfTheIdAcrossReopens)
{
    SlPcmParams params = pcmParams(48000, 2);
    std::vector<uint8_t> played;
    for (int round = 0; round < 2; ++round) {
        ASSERT_NE(sl_open_pcm(160, &params, kSlModePlayback, 1920, 480), nullptr);
        for (int chunk = 0; chunk < 5; ++chunk) {
            // A frame is 2 channels of 2 bytes, so 1200 bytes are 300 frames. Five chunks make
            // 1500 frames, which is three periods of 480 and 60 frames over: the comparison at the
            // end also covers the part period still pending at the close.
            std::vector<uint8_t> data(4 * 300);
            for (std::size_t i = 0; i < data.size(); ++i) {
                // Chunk and round shift the pattern: the chunks start with 0 to 4 in the first
                // round and 50 to 54 in the second, so a lost, repeated or swapped chunk shows up.
                data[i] = static_cast<uint8_t>(i * 7 + chunk + round * 50);
            }
            // The count goes both ways: bytes offered on entry, bytes taken on return. It has to
            // be set again before each call.
            uint32_t bytes = static_cast<uint32_t>(data.size());
            ASSERT_EQ(sl_playback(160, data.data(), &bytes), 0);
            EXPECT_EQ(bytes, data.size());
            played.insert(played.end(), data.begin(), data.end());
        }
        ASSERT_EQ(sl_close_pcm(160), 0);
    }
    // Both rounds have to be there, 2 * 5 * 1200 = 12000 bytes; an open that emptied the file
    // would leave only the last 6000.
    EXPECT_EQ(readFile(sound::testing::playbackFile(160)), played);
}

// A playback takes whole frames of the device's format: the bytes of a part frame at the end are
// neither played nor counted.
TEST_F(SoundLibraryTest, PlaybackTakesTheWholeFramesOfEachFormat)
{
    const zorv::test::ScopedSetting discard("PLATFORM_SOUND_PLAYBACK", "null");
    struct Case {
        uint32_t channels;
        uint32_t bits;
    };
    for (const Case& format : {Case{2, 8}, Case{1, 16}, Case{2, 16}, Case{2, 32}}) {
        SCOPED_TRACE(std::to_string(format.channels) + " channels of " + std::to_string(format.bits) + " bits");
        // The count of bytes played adds up across reopens of an id, so without this reset the
        // second format would also see the bytes of the first.
        sound::testing::reset();
        SlPcmParams params = pcmParams(48000, format.channels);
        params.bitsPerSample = format.bits;
        ASSERT_NE(sl_open_pcm(160, &params, kSlModePlayback, 1920, 480), nullptr);
        const uint32_t frameBytes = format.channels * format.bits / 8;
        // Seven frames and one byte. The smallest frame here has 2 bytes, so the extra byte is a
        // part frame in every format: with 2 channels of 32 bits, 57 bytes are offered and 56
        // taken.
        std::vector<uint8_t> data(7 * frameBytes + 1, 0x5a);
        uint32_t bytes = static_cast<uint32_t>(data.size());
        ASSERT_EQ(sl_playback(160, data.data(), &bytes), 0);
        EXPECT_EQ(bytes, 7 * frameBytes);
        EXPECT_EQ(sound::testing::playedBytes(160), 7 * frameBytes);
        ASSERT_EQ(sl_close_pcm(160), 0);
    }
}

// A device of 24-bit samples takes them packed, three bytes each, as its frame size says: the
// file holds the bytes played, no more.
TEST_F(SoundLibraryTest, TwentyFourBitSamplesArePlayedPackedInThreeBytes)
{
    SlPcmParams params = pcmParams(48000, 2);
    params.bitsPerSample = 24;
    ASSERT_NE(sl_open_pcm(160, &params, kSlModePlayback, 1920, 480), nullptr);
    // Ten frames of 2 channels with 3 bytes each, 60 bytes. Were samples held in four bytes, a
    // frame would have 8 bytes and 60 would not be a whole number of frames.
    std::vector<uint8_t> data(10 * 6);
    for (std::size_t i = 0; i < data.size(); ++i) {
        // The values run from 1 to 60, so a zero byte put in as padding can't pass for data.
        data[i] = static_cast<uint8_t>(i + 1);
    }
    uint32_t bytes = static_cast<uint32_t>(data.size());
    ASSERT_EQ(sl_playback(160, data.data(), &bytes), 0);
    EXPECT_EQ(bytes, data.size());
    ASSERT_EQ(sl_close_pcm(160), 0);
    EXPECT_EQ(readFile(sound::testing::playbackFile(160)), data);
}

// The setting read at each open: a playback device keeps its file, or discards what it plays
// and leaves no file; the bytes taken are counted either way, across reopens, until a reset.
TEST_F(SoundLibraryTest, PlaybackDevicesKeepTheirFileOrDiscardAsTheSettingSays)
{
    struct Case {
        const char* setting; // null: not set
        bool keepsFile;
    };
    const Case cases[] = {{nullptr, true}, {"file", true}, {"null", false}, {"", true}};
    SlPcmParams params = pcmParams(48000, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting != nullptr ? c.setting : "(unset)");
        // Lives for one turn of the loop and is made before the opens, which are what read it.
        const zorv::test::ScopedSetting playback("PLATFORM_SOUND_PLAYBACK", c.setting);
        std::vector<uint8_t> data(4 * 480, 3);
        for (int round = 0; round < 2; ++round) {
            ASSERT_NE(sl_open_pcm(160, &params, kSlModePlayback, 1920, 480), nullptr);
            for (int chunk = 0; chunk < 3; ++chunk) {
                uint32_t bytes = static_cast<uint32_t>(data.size());
                ASSERT_EQ(sl_playback(160, data.data(), &bytes), 0);
                EXPECT_EQ(bytes, data.size());
            }
            ASSERT_EQ(sl_close_pcm(160), 0);
        }
        // Two rounds of three chunks of 1920 bytes give 11520; the close between the rounds must
        // not clear the count.
        EXPECT_EQ(sound::testing::playedBytes(160), 6 * data.size());
        EXPECT_TRUE(sound::testing::waitForPlayed(160, 6 * data.size(), std::chrono::milliseconds(0)));
        EXPECT_EQ(sound::testing::playedBytes(161), 0u);
        if (c.keepsFile) {
            EXPECT_EQ(readFile(sound::testing::playbackFile(160)).size(), 6 * data.size());
        } else {
            EXPECT_FALSE(std::filesystem::exists(sound::testing::playbackFile(160)));
        }
        // Each setting uses the same path and playback appends, so a file left here would double
        // the size seen by the next case that keeps its file, and would make the discarding case
        // find one.
        std::filesystem::remove(sound::testing::playbackFile(160));
        sound::testing::reset();
        EXPECT_EQ(sound::testing::playedBytes(160), 0u);
    }
}

// The span of what the devices of an id took begins with the first call that played since the
// reset (a call that played nothing does not begin it) and holds until the bytes waited for.
TEST_F(SoundLibraryTest, ThePlayedSpanBeginsAtTheFirstCallThatPlayed)
{
    const zorv::test::ScopedSetting discard("PLATFORM_SOUND_PLAYBACK", "null");
    SlPcmParams params = pcmParams(48000, 2);
    std::vector<uint8_t> data(4 * 480, 3);
    uint32_t none = 0;
    // No device is open yet, so the call is refused. It comes before beforeFirst is taken: if a
    // refused call began the span, span.first would be earlier than beforeFirst and the check
    // below would fail.
    EXPECT_EQ(sl_playback(160, data.data(), &none), -ENODEV);
    ASSERT_NE(sl_open_pcm(160, &params, kSlModePlayback, 1920, 480), nullptr);
    const auto beforeFirst = std::chrono::steady_clock::now();
    uint32_t bytes = static_cast<uint32_t>(data.size());
    ASSERT_EQ(sl_playback(160, data.data(), &bytes), 0);
    const auto afterFirst = std::chrono::steady_clock::now();
    // Set anew because the call before wrote the bytes it took into the same variable.
    bytes = static_cast<uint32_t>(data.size());
    ASSERT_EQ(sl_playback(160, data.data(), &bytes), 0);
    const auto afterLast = std::chrono::steady_clock::now();

    sound::testing::PlayedSpan span;
    ASSERT_TRUE(sound::testing::waitForPlayed(160, 2 * data.size(), std::chrono::milliseconds(0), span));
    EXPECT_LE(beforeFirst, span.first);
    EXPECT_LE(span.first, afterFirst);
    EXPECT_LE(afterLast, span.reached);
    // One byte more than was played can't be reached, and with no time to wait the answer is false
    // at once.
    EXPECT_FALSE(sound::testing::waitForPlayed(160, 2 * data.size() + 1, std::chrono::milliseconds(0), span));

    // After a reset the span begins again.
    sound::testing::reset();
    ASSERT_NE(sl_open_pcm(160, &params, kSlModePlayback, 1920, 480), nullptr);
    // Taken after the reset, so a start time kept from the first part of the case would be too
    // early for the last check.
    const auto beforeAgain = std::chrono::steady_clock::now();
    bytes = static_cast<uint32_t>(data.size());
    ASSERT_EQ(sl_playback(160, data.data(), &bytes), 0);
    ASSERT_TRUE(sound::testing::waitForPlayed(160, data.size(), std::chrono::milliseconds(0), span));
    EXPECT_LE(beforeAgain, span.first);
}

// The calls of a stream find their device without a look-up; each id still plays into its own
// device, and one that was closed is not played into, until it is opened again.
TEST_F(SoundLibraryTest, PlaybackFindsTheDeviceOfItsIdAsDevicesOpenAndClose)
{
    const zorv::test::ScopedSetting discard("PLATFORM_SOUND_PLAYBACK", "null");
    SlPcmParams params = pcmParams(48000, 2);
    std::vector<uint8_t> data(4 * 480, 1);
    // Gives each call its own byte count, so one call's result can't become the next call's
    // request; only the answer is passed on.
    const auto play = [&](uint32_t appId) {
        uint32_t bytes = static_cast<uint32_t>(data.size());
        return sl_playback(appId, data.data(), &bytes);
    };
    ASSERT_NE(sl_open_pcm(160, &params, kSlModePlayback, 1920, 480), nullptr);
    ASSERT_NE(sl_open_pcm(161, &params, kSlModePlayback, 1920, 480), nullptr);
    // The ids alternate, with the unopened 162 in between, so a device remembered from the
    // previous call has to be matched against the id each time. Using it unchecked would send the
    // bytes of 161 to 160, or accept 162.
    EXPECT_EQ(play(160), 0);
    EXPECT_EQ(play(161), 0);
    EXPECT_EQ(play(160), 0);
    EXPECT_EQ(play(162), -ENODEV);
    EXPECT_EQ(play(160), 0);
    ASSERT_EQ(sl_close_pcm(160), 0);
    // The close has to drop whatever shortcut led to the device, or this call would reach one that
    // is gone. Device 161 is unaffected and plays on.
    EXPECT_EQ(play(160), -ENODEV);
    EXPECT_EQ(play(161), 0);
    // Three calls of 160 and two of 161 were accepted, 5760 and 3840 bytes; the refused calls add
    // nothing.
    EXPECT_EQ(sound::testing::playedBytes(160), 3 * data.size());
    EXPECT_EQ(sound::testing::playedBytes(161), 2 * data.size());
    ASSERT_NE(sl_open_pcm(160, &params, kSlModePlayback, 1920, 480), nullptr);
    EXPECT_EQ(play(160), 0);
    EXPECT_EQ(sound::testing::playedBytes(160), 4 * data.size());
    sound::testing::reset();
    // Device 161 was still open before the reset, so the refusal shows that the reset closed it.
    EXPECT_EQ(play(161), -ENODEV);
}

// A caller may begin to wait before the device is opened (or across a reset): the playback that
// takes the last of its bytes answers it, whichever of the two comes first.
TEST_F(SoundLibraryTest, AWaiterFromBeforeTheOpenIsAnsweredByThePlaybackThatTakesItsBytes)
{
    const zorv::test::ScopedSetting discard("PLATFORM_SOUND_PLAYBACK", "null");
    SlPcmParams params = pcmParams(48000, 2);
    std::vector<uint8_t> data(4 * 480, 2);
    // The second round starts from a reset rather than from a fresh process, which covers a waiter
    // that begins just after the old counts were dropped.
    for (int round = 0; round < 2; ++round) {
        std::atomic<bool> answered{false};
        // Thread and open run in no fixed order, so the wait may begin before the open, between
        // the chunks or after the last one; it has to succeed in each case. The 60 seconds only
        // bound a failing run.
        std::thread waiter(
            [&] { answered = sound::testing::waitForPlayed(161, 2 * data.size(), std::chrono::seconds(60)); });
        ASSERT_NE(sl_open_pcm(161, &params, kSlModePlayback, 1920, 480), nullptr);
        for (int chunk = 0; chunk < 2; ++chunk) {
            uint32_t bytes = static_cast<uint32_t>(data.size());
            ASSERT_EQ(sl_playback(161, data.data(), &bytes), 0);
        }
        // Joined before the result is read and before the reset, which would otherwise take away
        // the bytes the waiter is counting.
        waiter.join();
        EXPECT_TRUE(answered);
        sound::testing::reset();
    }
}

TEST_F(SoundLibraryTest, CaptureReadsOnePeriodOfTheFileThenSilence)
{
    // One period is 264 frames of 8 channels with 2 bytes each, 4224 bytes; the 100 bytes more
    // show that a read stops at the period and not at the end of the file.
    std::vector<uint8_t> input(8 * 2 * 264 + 100);
    for (std::size_t i = 0; i < input.size(); ++i) {
        // The values run from 1 to 251, so no input byte looks like silence.
        input[i] = static_cast<uint8_t>(i % 251 + 1);
    }
    // The stream is a temporary that is closed at the end of this statement, so the file is
    // complete before the device opens it.
    std::ofstream(sound::testing::captureFile(167), std::ios::binary)
        .write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
    SlPcmParams params = pcmParams(24000, 8);
    ASSERT_NE(sl_open_pcm(167, &params, kSlModeCapture, 2112, 264), nullptr);
    // Room for the whole device buffer, 2112 frames of 16 bytes, though one capture fills just the
    // first 4224.
    std::vector<uint8_t> buffer(33792, 0xEE);
    uint32_t bytes = 0;
    ASSERT_EQ(sl_capture(167, buffer.data(), &bytes), 0);
    ASSERT_EQ(bytes, 4224u);
    EXPECT_TRUE(std::equal(input.begin(), input.begin() + 4224, buffer.begin()));
    sl_close_pcm(167);

    // Without a file the device captures silence.
    ASSERT_NE(sl_open_pcm(168, &params, kSlModeCapture, 2112, 264), nullptr);
    // Overwrites the samples of the first capture, so the zeros checked below have to come from
    // this call.
    std::fill(buffer.begin(), buffer.end(), 0xEE);
    ASSERT_EQ(sl_capture(168, buffer.data(), &bytes), 0);
    ASSERT_EQ(bytes, 4224u);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.begin() + 4224, [](uint8_t b) { return b == 0; }));
}

TEST_F(SoundLibraryTest, TheSoundManagersCaptureTakesTheSizesSetBeforeItsOpen)
{
    // Two periods of 256 mono frames with 2 bytes each, 1024 bytes.
    std::vector<uint8_t> input(2 * 256 * 2);
    for (std::size_t i = 0; i < input.size(); ++i) {
        input[i] = static_cast<uint8_t>(i % 199 + 1);
    }
    std::ofstream(sound::testing::captureFile(267), std::ios::binary)
        .write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
    SlPcmParams params = pcmParams(16000, 1);
    // This open takes no sizes of its own and is refused until they are set. The refused try is
    // recorded as well, which is why the good open is entry 1 further down.
    EXPECT_EQ(sm_open_pcm(267, &params, kSlModeCapture), -EINVAL) << "no sizes set yet";
    EXPECT_EQ(sm_set_buffer_period_size(267, 256, 2048), -EINVAL) << "a period longer than the buffer";
    // The buffer comes first and the period second, both in frames.
    ASSERT_EQ(sm_set_buffer_period_size(267, 2048, 256), 0);
    ASSERT_EQ(sm_open_pcm(267, &params, kSlModeCapture), 0);
    const auto opens = sound::testing::callsOf("sm_open_pcm", 267);
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_EQ(opens[1].bufferFrames, 2048u);
    EXPECT_EQ(opens[1].periodFrames, 256u);
    EXPECT_EQ(opens[1].params.sampleRate, 16000u);

    std::vector<uint8_t> buffer(8192, 0xEE);
    for (int period = 0; period < 2; ++period) {
        uint32_t bytes = 0;
        ASSERT_EQ(sm_capture(267, buffer.data(), &bytes, 0), 0);
        ASSERT_EQ(bytes, 512u);
        // The second read has to go on where the first ended: period 1 is compared with the input
        // from byte 512.
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 512, input.begin() + period * 512));
    }
    EXPECT_EQ(sm_drain_pcm(267), 0);
    EXPECT_EQ(sm_close_pcm(267), 0);
    // Once closed, the id has no device, so a second close and a drain both answer -ENODEV, unlike
    // the drain made before the close.
    EXPECT_EQ(sm_close_pcm(267), -ENODEV);
    EXPECT_EQ(sm_drain_pcm(267), -ENODEV);
    EXPECT_EQ(sound::testing::callsOf("sm_capture", 267).size(), 2u);
}

// A stream's equal calls are kept as a run, yet every call is given back in its order with its
// own arguments and answer, and counted by the waits.
TEST_F(SoundLibraryTest, EveryCallIsGivenBackInOrderThoughEqualOnesAreKeptAsARun)
{
    const zorv::test::ScopedSetting discard("PLATFORM_SOUND_PLAYBACK", "null");
    SlPcmParams params = pcmParams(48000, 2);
    ASSERT_NE(sl_open_pcm(160, &params, kSlModePlayback, 1920, 480), nullptr);
    ASSERT_NE(sl_open_pcm(161, &params, kSlModePlayback, 1920, 480), nullptr);
    std::vector<uint8_t> data(7680, 1);
    struct Play {
        uint32_t appId;
        uint32_t bytes;
    };
    // Neighbouring calls differ in turn by id, by size and by answer: three equal calls of 160,
    // one of 161, one more of 160, two of 400 bytes, a full one, then two refused calls of 162. A
    // run that joined calls across such a change would give back wrong arguments.
    const Play plays[] = {{160, 7680}, {160, 7680}, {160, 7680}, {161, 7680}, {160, 7680},
                          {160, 400},  {160, 400},  {160, 7680}, {162, 7680}, {162, 7680}};
    for (const Play& play : plays) {
        uint32_t bytes = play.bytes;
        // The answer is ignored here, since the calls of 162 are meant to fail; the recorded
        // results are checked below.
        sl_playback(play.appId, data.data(), &bytes);
    }
    const std::vector<sound::testing::Call> calls = sound::testing::callsOf("sl_playback");
    ASSERT_EQ(calls.size(), std::size(plays));
    for (std::size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].appId, plays[i].appId);
        // The record holds the bytes asked for, so the refused calls of 162 show 7680 too.
        EXPECT_EQ(calls[i].bytes, plays[i].bytes);
        EXPECT_EQ(calls[i].result, plays[i].appId == 162 ? -ENODEV : 0);
    }
    EXPECT_EQ(sound::testing::calls().size(), 2 + std::size(plays)) << "the two opens come first";
    EXPECT_EQ(sound::testing::calls()[2].name, "sl_playback");
    // Id 160 made 3 + 1 + 2 + 1 = 7 calls, so seven are found and eight are not. With any id
    // allowed, all ten count, the refused ones included.
    EXPECT_TRUE(sound::testing::waitForCalls("sl_playback", 7, 160, std::chrono::milliseconds(0)));
    EXPECT_FALSE(sound::testing::waitForCalls("sl_playback", 8, 160, std::chrono::milliseconds(0)));
    EXPECT_TRUE(sound::testing::waitForCalls("sl_playback", 10, sound::testing::kAnyApp, std::chrono::milliseconds(0)));
    // Five full plays and two short ones: 38400 + 800 = 39200 bytes.
    EXPECT_EQ(sound::testing::playedBytes(160), 5 * 7680u + 2 * 400u);
}

TEST_F(SoundLibraryTest, ScriptedAnswersReplaceTheWorkForTheirCount)
{
    // The first two scripts are used up by one matching call. The third gives no count and so
    // holds for every later open of 164.
    sound::testing::script("sm_request_service", 5, 161, 1);
    sound::testing::script("sl_playback", kSlTimeout, 160, 1);
    sound::testing::script("sl_open_pcm", -1, 164);
    EXPECT_EQ(sm_request_service(161), 5);
    // The single scripted answer is spent, so the same call is back to its normal 0; id 160 was
    // not touched by the script.
    EXPECT_EQ(sm_request_service(161), 0);
    EXPECT_EQ(sm_request_service(160), 0);

    SlPcmParams params = pcmParams(48000, 2);
    ASSERT_NE(sl_open_pcm(160, &params, kSlModePlayback, 1920, 480), nullptr);
    std::vector<uint8_t> data(400, 1);
    uint32_t bytes = 400;
    EXPECT_EQ(sl_playback(160, data.data(), &bytes), kSlTimeout);
    EXPECT_EQ(bytes, 0u);
    // The scripted call set the count to 0, so it has to be filled in again.
    bytes = 400;
    EXPECT_EQ(sl_playback(160, data.data(), &bytes), 0);
    EXPECT_EQ(bytes, 400u);
    EXPECT_EQ(sl_open_pcm(164, &params, kSlModePlayback, 1920, 480), nullptr);
    EXPECT_EQ(sl_open_pcm(164, &params, kSlModePlayback, 1920, 480), nullptr);

    const auto plays = sound::testing::callsOf("sl_playback", 160);
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0].result, kSlTimeout);
    // The record keeps the 400 bytes asked for, although the caller was told that 0 were taken.
    EXPECT_EQ(plays[0].bytes, 400u);
    EXPECT_EQ(sl_close_pcm(160), 0);
    // Only the second play reached the device; had the scripted one done its work as well, the
    // file would hold 800 bytes.
    EXPECT_EQ(readFile(sound::testing::playbackFile(160)).size(), 400u);
}

} // namespace
