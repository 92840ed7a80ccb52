#include "samplerate/SampleRateConverter.h"
#include "platform/plumex/LogCapture.h"
#include "testsupport/LogMatchers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <dlfcn.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

using zorv::SampleRateConverter;

constexpr int kLogContext = 3072;

// libsamplerate itself, with a step that fails when a test asks: this program's src_process
// stands before the library's, which it calls for every other step.
std::atomic<int> gStepsBeforeFailure{-1};  // -1: no failure asked for
std::atomic<int> gSteps{0};

class ScopedStepFailure {
public:
    explicit ScopedStepFailure(int stepsBefore)
    {
        gSteps = 0;
        gStepsBeforeFailure = stepsBefore;
    }
    ~ScopedStepFailure() { gStepsBeforeFailure = -1; }
    int steps() const { return gSteps; }
};

} // namespace

extern "C" int src_process(SRC_STATE* state, SRC_DATA* data)
{
    using Step = int (*)(SRC_STATE*, SRC_DATA*);
    static const Step library = reinterpret_cast<Step>(::dlsym(RTLD_NEXT, "src_process"));
    const int step = gSteps++;
    if (gStepsBeforeFailure >= 0 && step >= gStepsBeforeFailure) {
        return 2;  // SRC_ERR_BAD_DATA
    }
    return library(state, data);
}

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
    // the ratio gives, nor beyond the output area, and what is cut is logged.
    struct Case {
        const char* name;
        double from, to;
        size_t inputBytes;
        size_t highestBytes;
        const char* logged;
    };
    const Case cases[] = {
        {"up by half", 16000, 24000, 320, 480, nullptr},
        {"down by a third", 24000, 16000, 480, 320, nullptr},
        {"a downlink block halves", 48000, 24000, 1024, 512, nullptr},
        {"three times up", 8000, 24000, 160, 480, nullptr},
        {"six times up stops at the output's end", 8000, 48000, 16384, 8192, nullptr},
        {"a long input converts its first 16384 bytes", 48000, 24000, 20000, 8192, "size_in_short(10000) exceeds"},
        {"an odd input converts its whole samples", 48000, 24000, 1023, 512, "inSize is not even (1023)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plumex::LogCapture log;
        SampleRateConverter converter(kLogContext);
        ASSERT_EQ(converter.prepare(1, 2, c.to, c.from), 0);
        std::vector<int16_t> input = tone(c.inputBytes / 2 + 1, c.from, 440);
        const void* output = nullptr;
        size_t outputSize = 0;
        ASSERT_EQ(converter.convertSampleRate(input.data(), c.inputBytes, &output, &outputSize),
                  SampleRateConverter::kConverted);
        ASSERT_NE(output, nullptr);
        EXPECT_LE(outputSize, c.highestBytes);
        EXPECT_EQ(outputSize % 2, 0u);
        if (c.logged != nullptr) {
            EXPECT_THAT(log, zorv::test::Logged(c.logged));
        }
    }
}

TEST(SampleRateConverter, SteadyBlocksKeepTheRatio)
{
    SampleRateConverter converter(kLogContext);
    ASSERT_EQ(converter.prepare(1, 2, 24000, 16000), 0);
    const std::vector<int16_t> input = tone(160 * 100, 16000, 300);
    size_t total = 0;
    size_t last = 0;
    for (int block = 0; block < 100; ++block) {
        const void* output = nullptr;
        ASSERT_EQ(converter.convertSampleRate(input.data() + 160 * block, 320, &output, &last),
                  SampleRateConverter::kConverted);
        total += last;
    }
    // Once the converter's latency is filled, each 10 ms block gives 10 ms at 24 kHz.
    EXPECT_EQ(last, 480u);
    EXPECT_LE(total, 48000u);
    EXPECT_GT(total, 40000u);

    // A halving over many calls gives half of what went in, less what the converter holds back.
    SampleRateConverter halving(kLogContext);
    ASSERT_EQ(halving.prepare(1, 2, 24000, 48000), 0);
    const std::string block(1024, '\x02');
    size_t halved = 0;
    for (int i = 0; i < 100; ++i) {
        const void* output = nullptr;
        size_t outputBytes = 0;
        halving.convertSampleRate(block.data(), block.size(), &output, &outputBytes);
        EXPECT_LE(outputBytes, 512u);
        halved += outputBytes;
    }
    EXPECT_GT(halved, 100 * 512 - 1024u);
    EXPECT_LE(halved, 100 * 512u);
}

// Each owner hears a failure in its own status space: the HiCar engine libsamplerate's own
// codes, the CarPlay media plug-in its statuses, a conversion before the preparation quietly.
TEST(SampleRateConverter, FailuresAnswerTheOwnersCodes)
{
    constexpr SampleRateConverter::Codes kCarPlay{-6745, false, -6729, -6714};
    struct Case {
        const char* owner;
        SampleRateConverter::Codes codes;
        int notPrepared;
        bool notPreparedLogged;
        int prepareFailed;  // for a ratio libsamplerate refuses; 0: any failure
        int stepFailed;
    };
    const Case cases[] = {
        {"HiCar engine", SampleRateConverter::kLibsamplerateCodes, -1, true, 0, -2},
        {"CarPlay media plug-in", kCarPlay, -6745, false, -6729, -6714},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.owner);
        int16_t input[320] = {};
        const void* output = reinterpret_cast<const void*>(0x1);
        size_t outputSize = 77;
        {
            plumex::LogCapture log;
            SampleRateConverter unprepared(kLogContext, c.codes);
            EXPECT_EQ(unprepared.convertSampleRate(input, sizeof input, &output, &outputSize), c.notPrepared);
            EXPECT_EQ(output, reinterpret_cast<const void*>(0x1));
            EXPECT_EQ(outputSize, 77u);
            EXPECT_EQ(log.contains("not prepared"), c.notPreparedLogged);
        }

        SampleRateConverter converter(kLogContext, c.codes);
        ASSERT_EQ(converter.prepare(1, 2, 16000, 24000), 0);
        EXPECT_TRUE(converter.isPrepared());
        // A refused preparation leaves no converter behind.
        const int refused = converter.prepare(0, 2, 16000, 24000);
        EXPECT_NE(refused, 0);
        if (c.prepareFailed != 0) {
            EXPECT_EQ(refused, c.prepareFailed);
        }
        EXPECT_FALSE(converter.isPrepared());
        EXPECT_NE(converter.prepare(1, 2, 16000, 0), 0);
        EXPECT_EQ(converter.convertSampleRate(input, sizeof input, &output, &outputSize), c.notPrepared);

        // libsamplerate fails a step: the conversion ends there, with nothing converted.
        ASSERT_EQ(converter.prepare(1, 2, 24000, 48000), 0);
        const std::vector<int16_t> block = tone(512, 48000, 440);
        ScopedStepFailure failure(0);
        EXPECT_EQ(converter.convertSampleRate(block.data(), block.size() * 2, &output, &outputSize), c.stepFailed);
        EXPECT_EQ(failure.steps(), 1);
        EXPECT_NE(output, reinterpret_cast<const void*>(0x1));
        EXPECT_EQ(outputSize, 0u);
    }
}

} // namespace
