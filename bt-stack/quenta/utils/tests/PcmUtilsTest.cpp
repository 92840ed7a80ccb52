// The PCM toolbox: fades, volume ramps, conversions, byte-order repair and the rate monitor.

#include <quenta/qjpcmutils.h>

#include "bt-stack/testing/RuntimeFixture.h"

#include <cmath>
#include <vector>

namespace quenta::test {
namespace {

using Samples = std::vector<int16_t>;

class PcmUtils : public RuntimeFixture {
protected:
    // Broken preconditions are reported as lines instead of ending the process.
    void lowerAbortLevel() { QJLOG_SetAbortLevel(1); }
};

TEST_F(PcmUtils, CrossfadeAndFadesFollowTheirQ14Ramps)
{
    // Full-scale inputs of 16384 make the output equal to the weight used for each sample.
    const Samples ones(4, 16384);
    const Samples zeros(4, 0);
    Samples out(4, -1);
    // The first input fades out while the second fades in. With 4 samples the weight rises from 0
    // by 16384 / 4 = 4096, so it does not reach full scale inside the block.
    QJPCMUTIL_OverlapAndAdd(zeros.data(), ones.data(), out.data(), 4);
    EXPECT_EQ(out, (Samples{0, 4096, 8192, 12288}));
    QJPCMUTIL_OverlapAndAdd(ones.data(), zeros.data(), out.data(), 4);
    EXPECT_EQ(out, (Samples{16384, 12288, 8192, 4096}));
    QJPCMUTIL_FadeIn(ones.data(), out.data(), 4);
    EXPECT_EQ(out, (Samples{0, 4096, 8192, 12288}));
    QJPCMUTIL_FadeOut(ones.data(), out.data(), 4);
    EXPECT_EQ(out, (Samples{12288, 8192, 4096, 0}));

    // With a single sample both ramps have just the weight 0, so even 32767 becomes 0. The -7 put
    // there before shows that the sample is written.
    const Samples loud{32767};
    Samples one{-7};
    QJPCMUTIL_FadeOut(loud.data(), one.data(), 1);
    EXPECT_EQ(one[0], 0);
    one[0] = -7;
    QJPCMUTIL_FadeIn(loud.data(), one.data(), 1);
    EXPECT_EQ(one[0], 0);

    // Counts whose low 16 bits are not a positive number leave the output alone.
    Samples untouched(4, 99);
    for (uint32_t count : {0u, 0x8000u, 0x10000u}) {
        QJPCMUTIL_FadeIn(ones.data(), untouched.data(), count);
        QJPCMUTIL_OverlapAndAdd(ones.data(), ones.data(), untouched.data(), count);
    }
    EXPECT_EQ(untouched, Samples(4, 99));
}

TEST_F(PcmUtils, ScaleVolumeRampsOrScalesWithRoundingAndSaturation)
{
    struct Case {
        uint16_t current;
        uint16_t target;
        Samples in;
        Samples expected;
    };
    const Case cases[] = {
        // 1024 to 0 over 4 samples: the Q10 gains 768, 512, 256, 0.
        {1024, 0, {1024, 1024, 1024, 1024}, {768, 512, 256, 0}},
        // A difference too small for the block scales by the current gain.
        {1024, 1030, Samples(160, 1000), Samples(160, 1000)},
        // Half gain rounds half up: (3 * 512 + 512) >> 10 = 2, -3 gives -1.
        {512, 512, {3, -3, 1, -1}, {2, -1, 1, 0}},
        // Twice the gain saturates.
        {2048, 2048, {20000, -20000}, {32767, -32768}},
    };
    for (const auto& c : cases) {
        // Starts at 0, so the case 1024 -> 1030 shows that its 1000s were written, though the gain
        // used is unity. The pair 1024, 1024 below leaves the output alone instead.
        Samples out(c.in.size(), 0);
        QJPCMUTIL_ScaleVolume(c.current, c.target, c.in.data(), out.data(), static_cast<uint32_t>(c.in.size()));
        EXPECT_EQ(out, c.expected) << c.current << " -> " << c.target;
    }
    Samples out{5, 5};
    const Samples in{1, 2};
    QJPCMUTIL_ScaleVolume(1024, 1024, in.data(), out.data(), 2);
    EXPECT_EQ(out, (Samples{5, 5})) << "unity writes nothing";
}

TEST_F(PcmUtils, Log2AndCeil)
{
    // Rounds down: 3 gives 1, and 2^40 + 5 gives 40, which needs the upper 32 bits looked at. Zero
    // has no logarithm and answers -1.
    const std::pair<uint64_t, int32_t> logs[] = {
        {0, -1}, {1, 0}, {2, 1}, {3, 1}, {(1ull << 40) + 5, 40}, {~0ull, 63}};
    for (const auto& [value, expected] : logs) {
        EXPECT_EQ(QJLOG2(value), expected) << value;
    }
    // Rounds towards plus infinity, so -1.5 gives -1 and -0.2 gives 0; NAN, which has no integer
    // value, answers 0.
    const std::pair<float, int32_t> ceils[] = {{2.0f, 2}, {2.1f, 3}, {-1.5f, -1}, {0.0f, 0}, {-0.2f, 0}, {NAN, 0}};
    for (const auto& [value, expected] : ceils) {
        EXPECT_EQ(QJCEIL(value), expected) << value;
    }
}

TEST_F(PcmUtils, MonoAndStereoConversions)
{
    Samples buffer{1, 2, 3, 0, 0, 0};
    // Source and destination are the same buffer. The expansion has to go from the last sample
    // down: writing 1, 1 first would overwrite the 2 before it is read.
    QJPCMUTIL_InterleaveMonoToStereo16(buffer.data(), buffer.data(), 3);
    EXPECT_EQ(buffer, (Samples{1, 1, 2, 2, 3, 3})) << "in place";

    const Samples stereo{-3, 0, 30000, 30000, 5, -4};
    Samples mono(3);
    // Each pair is averaged and cut towards zero: -3 / 2 = -1 and 1 / 2 = 0. The sum of 60000
    // needs more than 16 bits.
    QJPCMUTIL_DeInterleaveStereoToMono16(stereo.data(), mono.data(), 3);
    EXPECT_EQ(mono, (Samples{-1, 30000, 0}));
    // The last two arguments act as a right shift and a saturation switch. Unshifted, 30000 +
    // 30000 = 60000 saturates to 32767 here and wraps to 60000 - 65536 = -5536 in the next call.
    QJPCMUTIL_DeInterleaveStereoToMono16Clipped(stereo.data(), mono.data(), 3, 0, 1);
    EXPECT_EQ(mono, (Samples{-3, 32767, 1}));
    QJPCMUTIL_DeInterleaveStereoToMono16Clipped(stereo.data(), mono.data(), 3, 0, 0);
    EXPECT_EQ(mono, (Samples{-3, -5536, 1}));
    // The shift by 1 rounds: (-3 + 1) >> 1 = -1 and (1 + 1) >> 1 = 1, where the plain average
    // above gave 0.
    QJPCMUTIL_DeInterleaveStereoToMono16Clipped(stereo.data(), mono.data(), 3, 1, 0);
    EXPECT_EQ(mono, (Samples{-1, 30000, 1}));
    QJPCMUTIL_DeInterleaveStereoCh0ToMono16(stereo.data(), mono.data(), 3);
    EXPECT_EQ(mono, (Samples{-3, 30000, 5}));

    Samples left{1, 2, 3, 0, 0, 0};
    const Samples right{-1, -2, -3};
    // The count of 6 is samples over both channels, three per side. As the output overlays left,
    // working from the front would put -1 over the left 2 before it is read.
    QJPCMUTIL_InterleaveStereoToStereo16(left.data(), right.data(), left.data(), 6);
    EXPECT_EQ(left, (Samples{1, -1, 2, -2, 3, -3})) << "into the left buffer itself";
    Samples l(3), r(3);
    QJPCMUTIL_DeinterleaveStereoToStereo16(left.data(), l.data(), r.data(), 6);
    EXPECT_EQ(l, (Samples{1, 2, 3}));
    EXPECT_EQ(r, (Samples{-1, -2, -3}));
}

TEST_F(PcmUtils, StereoSplitWithAnOddCountOrNoBufferReportsAndTouchesNothing)
{
    lowerAbortLevel();
    Samples out(4, 7);
    const Samples in{1, 2, 3, 4};
    QJPCMUTIL_InterleaveStereoToStereo16(in.data(), in.data(), out.data(), 3);
    QJPCMUTIL_DeinterleaveStereoToStereo16(in.data(), out.data(), out.data() + 2, -2);
    QJPCMUTIL_InterleaveStereoToStereo16(nullptr, in.data(), out.data(), 2);
    QJPCMUTIL_DeinterleaveStereoToStereo16(in.data(), out.data(), nullptr, 2);
    EXPECT_EQ(out, Samples(4, 7));
    EXPECT_TRUE(logged("Assert failed: ((nSamps & 1) == 0)"));
    EXPECT_TRUE(logged("Assert failed: (pLeft && pRight && pStereo)"));
}

TEST_F(PcmUtils, EndianSwapperFollowsTheEnergyAndFreezesOnceTheBudgetIsSpent)
{
    // Quiet audio stored big-endian: the small high byte comes first.
    std::vector<uint8_t> swapped;
    // Values stay within 999 either way. Read in the wrong order they turn loud: 97 is stored as
    // 00 61 and would read as 0x6100 = 24832. That gap in energy is what the detection goes by.
    for (int i = 0; i < 64; ++i) {
        const auto sample = static_cast<int16_t>((i % 2 ? 1 : -1) * (i * 97 % 1000));
        swapped.push_back(static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8));
        swapped.push_back(static_cast<uint8_t>(sample & 0xFF));
    }
    QJPCMUTIL_EndianSwapper_t state;
    QJPCMUTIL_EndianSwapperInit(&state);
    EXPECT_EQ(state.energyBudget, 10000000);
    std::vector<uint8_t> out(swapped.size());
    QJPCMUTIL_EndianCheckAndFix(&state, out.data(), swapped.data(), static_cast<uint32_t>(swapped.size()));
    EXPECT_EQ(state.swapActive, 1);
    EXPECT_EQ(state.decided, 0);
    EXPECT_EQ(state.samplesSeen, 64u);
    EXPECT_EQ(out[0], swapped[1]);
    EXPECT_EQ(out[1], swapped[0]);
    // Repeats the same block until the choice is final; the swap was already in force on the first
    // call, before decided was set.
    while (state.decided == 0) {
        QJPCMUTIL_EndianCheckAndFix(&state, out.data(), swapped.data(), static_cast<uint32_t>(swapped.size()));
    }
    EXPECT_TRUE(logged("iA USB Endian swap workaround is active"));
    // Frozen: little-endian data now is still swapped.
    std::vector<uint8_t> little(out);
    QJPCMUTIL_EndianCheckAndFix(&state, out.data(), little.data(), static_cast<uint32_t>(little.size()));
    EXPECT_EQ(out[0], little[1]);

    lowerAbortLevel();
    std::vector<uint8_t> guard(4, 0xEE);
    const uint8_t odd[3] = {1, 2, 3};
    QJPCMUTIL_EndianCheckAndFix(&state, guard.data(), odd, 3);
    QJPCMUTIL_EndianCheckAndFix(&state, guard.data(), nullptr, 2);
    EXPECT_EQ(guard, std::vector<uint8_t>(4, 0xEE));
}

TEST_F(PcmUtils, RateMonitorGrantsBlocksAtTheNominalRateOnlyWhileActive)
{
    QJPCMUTIL_RateMonitor_t mon;
    QJPCMUTIL_RateMonitorInit(&mon, 0, 48000, 480, 200, nullptr);
    // 48000 / 480 = 100 blocks a second, 10 ms each, so the 200 ms window holds 20.
    EXPECT_EQ(mon.maxBlocks, 20u);
    EXPECT_FLOAT_EQ(QJPCMUTIL_RateMonitorGetBlockPeriodMs(&mon), 10.0f);
    EXPECT_TRUE(logged("kBPS=48000, wordsPerBlock=480"));

    struct Step {
        const char* action; // "poll", "activity", "sent"
        uint32_t value;     // time for a poll, blocks for "sent"
        uint32_t expected;
    };
    // The watchdog reset takes no time argument, and its 200 ms count from the poll after it: 1600
    // still grants although 1150 was 450 ms ago, while 1800 does not. After re-enabling, earning
    // starts afresh from 1800, so 1805 gives 0 and 1810 gives 1.
    const Step steps[] = {
        {"poll", 1000, 0},      // the first poll only records the time
        {"poll", 1100, 0},      // disabled until activity is reported
        {"activity", 0, 0},
        {"poll", 1110, 1},      // 10 ms earn one block
        {"sent", 1, 0},
        {"poll", 1150, 4},
        {"sent", 2, 2},
        {"activity", 0, 0},
        {"poll", 1600, 20},     // the backlog is capped at the window
        {"poll", 1800, 0},      // 200 ms without activity: disabled again
        {"sent", 3, 0},
        {"activity", 0, 0},     // re-enabled; nothing earned while disabled is granted
        {"poll", 1805, 0},
        {"poll", 1810, 1},
    };
    for (const auto& step : steps) {
        const std::string action = step.action;
        if (action == "poll") {
            EXPECT_EQ(QJPCMUTIL_RateMonitorPoll(&mon, step.value), step.expected) << "poll at " << step.value;
        } else if (action == "sent") {
            EXPECT_EQ(QJPCMUTIL_RateMonitorIncBlocksSent(&mon, static_cast<int32_t>(step.value)), step.expected)
                << "sent " << step.value;
        } else {
            QJPCMUTIL_RateMonitorResetActivityWatchdog(&mon);
        }
    }
    EXPECT_TRUE(logged("Rate monitor disabled."));
    EXPECT_TRUE(logged("Rate monitor re-enabled."));
}

TEST_F(PcmUtils, RateMonitorTakesItsLockAndRefusesAZeroBlockSize)
{
    // A semaphore under test, guarding nothing of its own.
    QJOSAL_SemaHandle_t sema = nullptr;
    ASSERT_TRUE(QJOSAL_SemaCreate(&sema));
    QJPCMUTIL_RateMonitor_t mon;
    // A window of 0 falls back to 200 ms. 8000 / 80 again makes 10 ms blocks, so the 30 ms after
    // the first poll earn 3.
    QJPCMUTIL_RateMonitorInit(&mon, 0, 8000, 80, 0, sema);
    EXPECT_EQ(mon.backlogMs, 200u);
    EXPECT_EQ(mon.watchdogMs, 200u);
    QJPCMUTIL_RateMonitorPoll(&mon, 0);
    QJPCMUTIL_RateMonitorResetActivityWatchdog(&mon);
    EXPECT_EQ(QJPCMUTIL_RateMonitorPoll(&mon, 30), 3u);
    // The monitor was set up with this semaphore, so it must not be used again until the init
    // below replaces the handle with null.
    EXPECT_TRUE(QJOSAL_SemaDelete(sema));

    lowerAbortLevel();
    QJPCMUTIL_RateMonitorInit(&mon, 5, 48000, 0, 200, nullptr);
    EXPECT_TRUE(logged("Assert failed: (wordsPerBlock != 0)"));
    QJPCMUTIL_RateMonitorResetActivityWatchdog(&mon);
    // A zero block size leaves a monitor that grants nothing, even after activity and 5000 ms, so
    // a caller can go on polling it.
    for (uint32_t t : {0u, 100u, 5000u}) {
        EXPECT_EQ(QJPCMUTIL_RateMonitorPoll(&mon, t), 0u);
    }
    EXPECT_EQ(QJPCMUTIL_RateMonitorPoll(nullptr, 1), 0u);
    EXPECT_EQ(QJPCMUTIL_RateMonitorIncBlocksSent(nullptr, 1), 0u);
    EXPECT_EQ(QJPCMUTIL_RateMonitorGetBlockPeriodMs(nullptr), 0.0f);
}

} // namespace
} // namespace quenta::test
