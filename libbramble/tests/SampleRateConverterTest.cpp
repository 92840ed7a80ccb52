/*
 * Feeds generated 16-bit tones through a sample rate converter and checks the sizes and statuses
 * that come back, not the waveform. A converter has to be prepared with its format and two rates
 * before it takes blocks; a successful call then hands back a pointer to the output and its size
 * in bytes. Most size checks are upper bounds because latency shortens the first output, and an
 * exact size is asked only of a block sent after many others.
 */
#include "libbramble/Sources/Sorrel2022/SampleRateConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

std::vector<int16_t> tone(size_t samples, double rate, double frequency)
{
    std::vector<int16_t> out(samples);
    for (size_t i = 0; i < samples; ++i) {
        out[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * frequency * static_cast<double>(i) / rate));
    }
    return out;
}

TEST(SampleRateConverter, BlocksComeOutAtTheOtherRateAndNeverBeyondTheOutputArea)
{
    // A first block comes out short by the converter's latency; it never comes out longer than
    // the ratio gives, nor beyond the output area.
    struct Case {
        double from, to;
        size_t inputBytes;
        // The ratio applied to the input: 320 bytes are 160 samples, which at 16000 to 24000
        // become 240 samples, or 480 bytes.
        size_t highestBytes;
    };
    const Case cases[] = {
        {16000, 24000, 320, 480},
        {24000, 16000, 480, 320},
        {8000, 24000, 160, 480},
        {8000, 48000, 16384, 8192}, // six times 8192 samples: the area's 4096 samples, no more
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + "->" + std::to_string(c.to));
        SampleRateConverter converter;
        // The target rate goes before the source rate; swapping them would turn every case round.
        ASSERT_EQ(converter.prepare(1, 2, c.to, c.from), kNoErr);
        const std::vector<int16_t> input = tone(c.inputBytes / 2, c.from, 440);
        const void* output = nullptr;
        size_t outputSize = 0;
        ASSERT_EQ(converter.convertSampleRate(input.data(), c.inputBytes, &output, &outputSize), kNoErr);
        EXPECT_LE(outputSize, c.highestBytes);
        EXPECT_EQ(outputSize % 2, 0u);
    }
}

TEST(SampleRateConverter, SteadyBlocksKeepTheRatio)
{
    SampleRateConverter converter;
    ASSERT_EQ(converter.prepare(1, 2, 24000, 16000), kNoErr);
    const std::vector<int16_t> input = tone(160 * 100, 16000, 300);
    size_t total = 0;
    size_t last = 0;
    for (int block = 0; block < 100; ++block) {
        const void* output = nullptr;
        // One converter takes consecutive slices of one tone, so its latency is paid once, not per
        // block.
        ASSERT_EQ(converter.convertSampleRate(input.data() + 160 * block, 320, &output, &last), kNoErr);
        total += last;
    }
    // Once the converter's latency is filled, each 10 ms block gives 10 ms at 24 kHz.
    EXPECT_EQ(last, 480u);
    // 100 blocks of 160 samples are 16000 in, so at most 24000 samples or 48000 bytes out.
    EXPECT_LE(total, 48000u);
    EXPECT_GT(total, 40000u);
}

TEST(SampleRateConverter, OversizedBlocksAreCutAndUnpreparedConvertersRefuse)
{
    SampleRateConverter unprepared;
    int16_t input[16] = {};
    // Marker values, never dereferenced: a refused call must leave both outputs as they were.
    const void* output = reinterpret_cast<const void*>(0x1);
    size_t outputSize = 77;
    EXPECT_EQ(unprepared.convertSampleRate(input, sizeof input, &output, &outputSize), kNoResourcesErr);
    EXPECT_EQ(output, reinterpret_cast<const void*>(0x1));
    EXPECT_EQ(outputSize, 77u);

    SampleRateConverter converter;
    ASSERT_EQ(converter.prepare(1, 2, 16000, 24000), kNoErr);
    const std::vector<int16_t> big = tone(8193, 24000, 440);
    ASSERT_EQ(converter.convertSampleRate(big.data(), 16386, &output, &outputSize), kNoErr);
    // In whole numbers 8192 * 2 / 3 is 5461 samples, or 10922 bytes; one spare sample makes the
    // bound 10924.
    EXPECT_LE(outputSize, 8192u * 2 / 3 * 2 + 2);

    EXPECT_EQ(converter.prepare(0, 2, 16000, 24000), -6729);
}

} // namespace
