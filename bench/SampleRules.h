#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// The rules behind the goals' figures, apart from Google Benchmark so that they can be tested on
// fixed samples: which samples of a case whose sample is one unit of work a loaded run measures,
// and what share of prescribed work, measured on a third side, a goal counts.
namespace zorv::bench {

// The sample at fraction `fraction` of the sorted samples (0: the least, 1: the greatest), the
// nearest rank below it; 0 for none.
template <typename Number>
double quantile(std::vector<Number> samples, double fraction)
{
    if (samples.empty()) {
        return 0;
    }
    const double clamped = std::clamp(fraction, 0.0, 1.0);
    const auto at = static_cast<std::ptrdiff_t>(clamped * static_cast<double>(samples.size() - 1));
    std::nth_element(samples.begin(), samples.begin() + at, samples.end());
    return static_cast<double>(samples[static_cast<std::size_t>(at)]);
}

// A sample of one unit of work (one arrival, one session, one request) lasts less than a busy
// loop's time slice: beside the loops it either waited a round of theirs or it did not, and the
// median of each side falls among one heap or the other, so that two medians say which side's fell
// where, not what either side's work costs. A sample waited a round when it took more than its
// own side's tenth quantile by more than the lift's margin: half that quantile, and at least
// kLeastLiftUs. A slice (0.75 ms and more) lifts a sample by more than that, where the spread of
// the work itself stays within it: a margin of the sample's own size alone cut off, in a write of
// 0.3 ms, the samples in which a thread of ours did its share of the work.
constexpr double kLowQuantile = 0.1;
constexpr double kLiftOverLowQuantile = 0.5;
constexpr double kLeastLiftUs = 500;
// The figure is measured when at least this share of the samples, and at least kLeastUnlifted
// of them, waited no round on any side; else it is "not measured", never met.
constexpr double kLeastUnliftedShare = 0.25;
constexpr std::size_t kLeastUnlifted = 10;

struct UnliftedSamples {
    // The samples (their indices, the same on every side) the figures are of: those that waited
    // no round on any side, or, where too few did (not measured), all of them, so that the figures
    // shown are the plain medians.
    std::vector<std::size_t> kept;
    // How many waited no round on any side.
    std::size_t unlifted = 0;
    // By side, how many of its samples waited a round: a side whose work waits for a turn more
    // often than the other's (more hand-offs between threads) shows there, not in the figures.
    std::vector<std::size_t> lifted;
    std::size_t total = 0;
    bool measured = true;
};

// Of samples taken in turns on every side (`sides[s][i]`, sample i of side s, in a unit of
// `microsecondsPerUnit` us), the ones no round of the loops lifted on any side. In a run without
// loops every sample is kept: there the case holds its threads at a real-time priority and no
// loop takes their processor.
inline UnliftedSamples unliftedSamples(const std::vector<const std::vector<double>*>& sides, bool loaded,
                                       double microsecondsPerUnit = 1)
{
    UnliftedSamples result;
    result.total = sides.empty() ? 0 : sides.front()->size();
    for (const std::vector<double>* side : sides) {
        result.total = std::min(result.total, side->size());
    }
    std::vector<double> limits;
    for (const std::vector<double>* side : sides) {
        const double low = quantile(*side, kLowQuantile);
        limits.push_back(low + std::max(kLiftOverLowQuantile * low, kLeastLiftUs / microsecondsPerUnit));
    }
    result.lifted.assign(sides.size(), 0);
    for (std::size_t i = 0; i < result.total; ++i) {
        bool clean = true;
        for (std::size_t s = 0; s < sides.size(); ++s) {
            const bool lifted = loaded && (*sides[s])[i] > limits[s];
            result.lifted[s] += lifted ? 1 : 0;
            clean = clean && !lifted;
        }
        if (clean) {
            result.kept.push_back(i);
        }
    }
    const auto least = std::max(kLeastUnlifted, static_cast<std::size_t>(kLeastUnliftedShare *
                                                                          static_cast<double>(result.total)));
    result.unlifted = result.kept.size();
    result.measured = !loaded || (result.total > 0 && result.unlifted >= std::min(least, result.total));
    if (!result.measured) {
        result.kept.clear();
        for (std::size_t i = 0; i < result.total; ++i) {
            result.kept.push_back(i);
        }
    }
    return result;
}

// The samples of one side at the kept indices.
inline std::vector<double> keptOf(const std::vector<double>& side, const UnliftedSamples& unlifted)
{
    std::vector<double> kept;
    for (const std::size_t i : unlifted.kept) {
        kept.push_back(side[i]);
    }
    return kept;
}

// A goal that counts prescribed work (a crossing of threads, a hand-over, the C++ runtime's
// loading) counts what that work cost in the same run, as a share of the bare side's figure:
// the third side's own extra time in each pair (`third[i] - base[i]`, taken back to back) at a
// low quantile, over `over` (the bare side's figure), never below nought and never above the
// case's cap, the share the benchmarks page records for that work in quiet runs. One noisy median
// of the third side cannot lift it then, and a third side doing only the bare side's work counts
// nought: half its pairs' differences are below nought, a quarter well below.
constexpr double kShareQuantile = 0.25;

struct PrescribedShare {
    double measured = 0; // the pairs' extra at kShareQuantile over `over`
    double cap = 0;
    double counted = 0;  // measured, within [0, cap]
};

inline PrescribedShare prescribedShare(const std::vector<double>& third, const std::vector<double>& base, double over,
                                       double cap)
{
    PrescribedShare share;
    share.cap = cap;
    std::vector<double> extra;
    for (std::size_t i = 0; i < third.size() && i < base.size(); ++i) {
        extra.push_back(third[i] - base[i]);
    }
    share.measured = over > 0 && !extra.empty() ? quantile(extra, kShareQuantile) / over : 0;
    share.counted = std::clamp(share.measured, 0.0, std::max(0.0, cap));
    return share;
}

} // namespace zorv::bench
