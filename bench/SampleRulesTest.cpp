#include "bench/SampleRules.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace zorv::bench {
namespace {

TEST(Quantile, TakesTheNearestRankBelowTheFraction)
{
    const std::vector<double> samples{9, 1, 8, 2, 7, 3, 6, 4, 5, 10, 0};
    EXPECT_EQ(quantile(samples, 0.0), 0);
    EXPECT_EQ(quantile(samples, 0.1), 1);
    EXPECT_EQ(quantile(samples, 0.25), 2);
    EXPECT_EQ(quantile(samples, 0.5), 5);
    EXPECT_EQ(quantile(samples, 1.0), 10);
    EXPECT_EQ(quantile(std::vector<double>{}, 0.5), 0);
}

// Twenty samples a side of some 100 us; `lifted` of them (at the given indices) waited a slice.
std::vector<double> side(double base, const std::vector<std::size_t>& lifted)
{
    std::vector<double> samples;
    for (std::size_t i = 0; i < 20; ++i) {
        samples.push_back(base + static_cast<double>(i % 5));
    }
    for (const std::size_t i : lifted) {
        samples[i] += 3000;
    }
    return samples;
}

struct UnliftedCase {
    const char* name;
    std::vector<std::size_t> oursLifted;
    std::vector<std::size_t> bareLifted;
    bool loaded;
    std::size_t kept;
    bool measured;
};

class Unlifted : public testing::TestWithParam<UnliftedCase> {};

TEST_P(Unlifted, KeepsThePairsNoSliceLiftedAndMeasuresOnlyWithEnoughOfThem)
{
    const UnliftedCase& c = GetParam();
    const std::vector<double> ours = side(150, c.oursLifted);
    const std::vector<double> bare = side(100, c.bareLifted);
    const UnliftedSamples unlifted = unliftedSamples({&ours, &bare}, c.loaded);
    EXPECT_EQ(unlifted.total, 20u);
    EXPECT_EQ(unlifted.unlifted, c.kept);
    EXPECT_EQ(unlifted.measured, c.measured);
    // Not measured, the figures are of every sample.
    EXPECT_EQ(unlifted.kept.size(), c.measured ? c.kept : 20u);
    EXPECT_EQ(unlifted.lifted, (std::vector<std::size_t>{c.loaded ? c.oursLifted.size() : 0,
                                                          c.loaded ? c.bareLifted.size() : 0}));
    // Measured loaded, no sample a slice lifted is among those kept; else every one is.
    const double highest = c.loaded && c.measured ? 1000 : 4000;
    for (const double figure : keptOf(ours, unlifted)) {
        EXPECT_LT(figure, highest);
    }
    for (const double figure : keptOf(bare, unlifted)) {
        EXPECT_LT(figure, highest);
    }
}

void PrintTo(const UnliftedCase& c, std::ostream* out)
{
    *out << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Samples, Unlifted,
    testing::Values(UnliftedCase{"quietKeepsEverySample", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {11, 12}, false, 20, true},
                    UnliftedCase{"loadedDropsEachSideLiftedPairs", {1, 3}, {3, 8, 9}, true, 16, true},
                    UnliftedCase{"loadedWithTenLeftIsMeasured", {0, 1, 2, 3, 4}, {5, 6, 7, 8, 9}, true, 10, true},
                    UnliftedCase{"loadedWithNineLeftIsNotMeasured", {0, 1, 2, 3, 4}, {5, 6, 7, 8, 9, 10}, true, 9,
                                 false}),
    [](const testing::TestParamInfo<UnliftedCase>& info) { return std::string(info.param.name); });

TEST(Unlifted, KeepsTheWorksOwnSpreadWithinTheLeastLiftAndScalesItToTheUnit)
{
    // Writes of 300 us, a third of them with 200 us of a thread of ours in them (1.67 times the
    // low quantile, within 500 us of it), and one lifted by a slice of 800 us.
    std::vector<double> ours(30, 300);
    for (std::size_t i = 0; i < 30; i += 3) {
        ours[i] = 500;
    }
    ours[1] = 1100;
    const std::vector<double> bare(30, 280);
    EXPECT_EQ(unliftedSamples({&ours, &bare}, true).unlifted, 29u);
    // The same in milliseconds and in nanoseconds.
    std::vector<double> oursMs;
    std::vector<double> oursNs;
    for (const double us : ours) {
        oursMs.push_back(us / 1000);
        oursNs.push_back(us * 1000);
    }
    const std::vector<double> bareMs(30, 0.28);
    const std::vector<double> bareNs(30, 280000);
    EXPECT_EQ(unliftedSamples({&oursMs, &bareMs}, true, 1e3).unlifted, 29u);
    EXPECT_EQ(unliftedSamples({&oursNs, &bareNs}, true, 1e-3).unlifted, 29u);
}

struct ShareCase {
    const char* name;
    double extra;   // what the third side adds to each pair's bare figure
    double cap;
    double counted; // the share of the bare side's 100 counted
};

void PrintTo(const ShareCase& c, std::ostream* out)
{
    *out << c.name;
}

class Share : public testing::TestWithParam<ShareCase> {};

TEST_P(Share, CountsThePairsLowQuantileExtraWithinTheCap)
{
    const ShareCase& c = GetParam();
    // Pairs whose bare figures swing from 80 to 119; the third side's noise, -4 to 4, sits on
    // its own work, so its lowest quarter lies 3 below `extra`.
    std::vector<double> bare;
    std::vector<double> third;
    for (int i = 0; i < 40; ++i) {
        bare.push_back(80 + i);
        third.push_back(80 + i + c.extra + (i % 9) - 4);
    }
    const PrescribedShare share = prescribedShare(third, bare, 100, c.cap);
    EXPECT_NEAR(share.counted, c.counted, 1e-9);
    EXPECT_EQ(share.cap, c.cap);
}

INSTANTIATE_TEST_SUITE_P(Pairs, Share,
                         testing::Values(ShareCase{"placeboCountsNought", 0, 0.09, 0},
                                         ShareCase{"realWorkCountsItsLowQuarter", 7, 0.09, 0.04},
                                         ShareCase{"largeWorkStopsAtTheCap", 40, 0.09, 0.09},
                                         ShareCase{"quickerThirdSideCountsNought", -20, 0.09, 0}),
                         [](const testing::TestParamInfo<ShareCase>& info) { return std::string(info.param.name); });

TEST(Share, OneLiftedMedianOfTheThirdSideDoesNotMoveIt)
{
    // Half the third side's samples waited a slice: its median moves by thousands, its pairs'
    // lowest quarter not at all.
    std::vector<double> bare(40, 100);
    std::vector<double> third(40, 103);
    for (std::size_t i = 0; i < 20; ++i) {
        third[2 * i] += 3000;
    }
    const PrescribedShare share = prescribedShare(third, bare, 100, 0.2);
    EXPECT_NEAR(share.measured, 0.03, 1e-9);
    EXPECT_NEAR(share.counted, 0.03, 1e-9);
}

} // namespace
} // namespace zorv::bench
