#pragma once

#include "bench/Median.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// The figures of a benchmark that measures our code against its bare counterpart in one run:
// the median of each side's samples, their ratio, the goal ratio, and a label that says whether
// the goal was met (`met`) or missed (`missed`).
namespace zorv::bench {

struct Side {
    std::string counter;
    const std::vector<double>& samples;
};

inline void reportAgainstBare(benchmark::State& state, const Side& ours, const Side& bare, double goalRatio,
                              const std::string& met, const std::string& missed)
{
    const double oursMedian = median(ours.samples);
    const double bareMedian = median(bare.samples);
    const double ratio = bareMedian > 0 ? oursMedian / bareMedian : 0;
    state.counters[ours.counter] = oursMedian;
    state.counters[bare.counter] = bareMedian;
    state.counters["ratio"] = ratio;
    state.counters["goal_ratio_max"] = goalRatio;
    state.SetLabel(ratio <= goalRatio ? "goal met: " + met : "goal MISSED: " + missed);
}

} // namespace zorv::bench
