#pragma once

#include "bench/Median.h"
#include "bench/SampleRules.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// The one result format of every benchmark case: our figure and the bare baseline's figure from
// the same run (counters `ours` and `bare`, in the unit the label names), their ratio (`ratio`),
// the highest ratio the case allows (`goal`) and whether it holds (`met`, 1 or 0). A stream case
// adds what was sent and what arrived on each side (`sent`, `arrived`, `bare_arrived`); a stream
// that lost anything fails, since an event dropped costs its receiver nothing and so makes the
// side that drops look fast. A case whose sample is one unit of work reports, in a loaded run,
// the figures of the samples no busy loop's round lifted, or `not_measured` (unitSamples); a goal
// that counts prescribed work reports the share it counts and its cap (reportShare).
// scripts/bench reads these counters into its table.
namespace zorv::bench {

// Whether scripts/bench asked for the short smoke run (ZORV_BENCH_QUICK=1).
inline bool quick()
{
    const char* value = std::getenv("ZORV_BENCH_QUICK");
    return value != nullptr && *value != '\0' && std::string(value) != "0";
}

// A case's sample count: as given, or a tenth of it (at least `least`) in the smoke run, where
// only whether the paths run matters.
inline benchmark::IterationCount iterations(benchmark::IterationCount full, benchmark::IterationCount least = 3)
{
    return quick() ? std::max(least, full / 10) : full;
}

// Whether a case of this program failed its run (lost events); its main answers failure then.
inline std::atomic<bool>& caseFailed()
{
    static std::atomic<bool> failed{false};
    return failed;
}

// Whether scripts/bench runs busy loops beside the cases (ZORV_BENCH_LOAD, their count).
inline bool loadedRun()
{
    const char* load = std::getenv("ZORV_BENCH_LOAD");
    return load != nullptr && *load != '\0' && std::string(load) != "0";
}

// Whether the third side of a case whose goal counts prescribed work is to do only the bare
// side's work (ZORV_BENCH_PLACEBO_THIRD_SIDE=1): the check that such a side's share is nought and
// the goal the plain factor.
inline bool placeboThirdSide()
{
    const char* placebo = std::getenv("ZORV_BENCH_PLACEBO_THIRD_SIDE");
    return placebo != nullptr && std::string(placebo) == "1";
}

// `ratio` as the case measured it, where it is not simply `ours` over `bare`. A figure that was
// not measured (`measured` false: too few samples of a one-unit case waited no round of the
// loops, see unliftedSamples) is reported with `not_measured` 1 and `met` 0: it is neither met
// nor missed, and the table counts it apart.
inline void reportFigures(benchmark::State& state, const std::string& unit, double ours, double bare, double ratio,
                          double goal, bool measured = true)
{
    const bool met = measured && bare > 0 && ratio <= goal;
    state.counters["ours"] = ours;
    state.counters["bare"] = bare;
    state.counters["ratio"] = ratio;
    state.counters["goal"] = goal;
    state.counters["met"] = met ? 1 : 0;
    state.counters["not_measured"] = measured ? 0 : 1;
    state.SetLabel(unit + (!measured ? "; goal NOT MEASURED" : met ? "; goal met" : "; goal MISSED"));
}

// Which samples a case whose sample is one unit of work measures: in a loaded run the ones that
// waited no round of the busy loops on any side (unliftedSamples), in a quiet run all. The
// samples are in a unit of `microsecondsPerUnit` us (1e-3 for nanoseconds, 1e3 for milliseconds).
// The counts go into the result (`unlifted` of `samples`), with the share of each side's samples
// that waited a round (`lifted_ours`, `lifted_bare`, `lifted_third`; sides in that order).
inline UnliftedSamples unitSamples(benchmark::State& state, const std::vector<const std::vector<double>*>& sides,
                                   double microsecondsPerUnit = 1)
{
    UnliftedSamples unlifted = unliftedSamples(sides, loadedRun(), microsecondsPerUnit);
    state.counters["samples"] = static_cast<double>(unlifted.total);
    state.counters["unlifted"] = static_cast<double>(unlifted.unlifted);
    const char* const names[] = {"lifted_ours", "lifted_bare", "lifted_third"};
    for (std::size_t side = 0; side < unlifted.lifted.size() && side < 3; ++side) {
        state.counters[names[side]] =
            unlifted.total > 0 ? static_cast<double>(unlifted.lifted[side]) / static_cast<double>(unlifted.total) : 0;
    }
    return unlifted;
}

// The share of prescribed work a goal counts (prescribedShare), reported as `share` (the one
// counted), `share_measured` and `share_cap`, so that every such goal can be checked as a number.
inline PrescribedShare reportShare(benchmark::State& state, const PrescribedShare& share)
{
    state.counters["share"] = share.counted;
    state.counters["share_measured"] = share.measured;
    state.counters["share_cap"] = share.cap;
    return share;
}

inline void reportFigures(benchmark::State& state, const std::string& unit, double ours, double bare, double goal)
{
    reportFigures(state, unit, ours, bare, bare > 0 ? ours / bare : 0, goal);
}

// Sample `sample` of both sides, in turns: ours first in even samples, the bare side first in
// odd ones, since the side that follows runs on the caches the first one warmed.
template <typename Ours, typename Bare>
void sideByTurns(size_t sample, Ours&& ours, Bare&& bare)
{
    if (sample % 2 == 0) {
        ours();
        bare();
    } else {
        bare();
        ours();
    }
}

// The medians of samples taken in turns on both sides.
template <typename Number>
void reportAgainstBare(benchmark::State& state, const std::string& unit, const std::vector<Number>& ours,
                       const std::vector<Number>& bare, double goal)
{
    reportFigures(state, unit, median(ours), median(bare), goal);
}

// A case whose sample is one unit of work: the medians of the samples unitSamples keeps, and
// their ratio, or "not measured" (with the medians of all samples) where too few are left.
template <typename Number>
void reportUnitsAgainstBare(benchmark::State& state, const std::string& unit, const std::vector<Number>& ours,
                            const std::vector<Number>& bare, double goal, double microsecondsPerUnit = 1)
{
    const std::vector<double> oursUs(ours.begin(), ours.end());
    const std::vector<double> bareUs(bare.begin(), bare.end());
    const UnliftedSamples unlifted = unitSamples(state, {&oursUs, &bareUs}, microsecondsPerUnit);
    const double oursFigure = median(keptOf(oursUs, unlifted));
    const double bareFigure = median(keptOf(bareUs, unlifted));
    reportFigures(state, unit, oursFigure, bareFigure, bareFigure > 0 ? oursFigure / bareFigure : 0, goal,
                  unlifted.measured);
}

// For samples long enough that the machine's speed moves between them (other programs' work on
// the shared caches: a sample of tens of milliseconds taking 1.6 times the time of the one
// before): the medians of both sides as the figures, and as the ratio the median of the pairs'
// own, `ours[i]` over `bare[i]`, each pair taken back to back. The two medians, each of its own
// side's samples, can fall on either side of such a step, so that their ratio read 1.02 in one
// run and 0.91 in the next where the pairs' read 1.01 and 1.00.
template <typename Number>
void reportPairsAgainstBare(benchmark::State& state, const std::string& unit, const std::vector<Number>& ours,
                            const std::vector<Number>& bare, double goal)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < ours.size() && i < bare.size(); ++i) {
        if (bare[i] > 0) {
            ratios.push_back(static_cast<double>(ours[i]) / static_cast<double>(bare[i]));
        }
    }
    reportFigures(state, unit, median(ours), median(bare), median(ratios), goal);
}

// With a cost added to our side at each unit the figures count (bench/InjectedCost.h), the
// change it should make in the pairs' ratio: the median of the cost over each pair's bare
// figure. Against the bare side's median alone, a run whose processor changed speed between
// samples expects too much or too little.
template <typename Number>
void reportExpectedCostChange(benchmark::State& state, double costPerUnit, const std::vector<Number>& bare)
{
    if (costPerUnit <= 0) {
        return;
    }
    std::vector<double> changes;
    for (const Number figure : bare) {
        if (figure > 0) {
            changes.push_back(costPerUnit / static_cast<double>(figure));
        }
    }
    state.counters["cost_expected_change"] = median(changes);
}

// What a stream sent to each side and what arrived there. Our side losing anything fails the
// case; the bare side is held to the same (its samples are repeated until none is lost, see
// the stream benchmarks), so a loss reported here for it fails the case as well.
inline void reportStream(benchmark::State& state, std::uint64_t sent, std::uint64_t arrived,
                         std::uint64_t bareArrived)
{
    state.counters["sent"] = static_cast<double>(sent);
    state.counters["arrived"] = static_cast<double>(arrived);
    state.counters["bare_arrived"] = static_cast<double>(bareArrived);
    if (arrived < sent || bareArrived < sent) {
        caseFailed() = true;
        state.SkipWithError(("events lost: " + std::to_string(sent - std::min(sent, arrived)) + " by ours, " +
                             std::to_string(sent - std::min(sent, bareArrived)) + " by the bare side, of " +
                             std::to_string(sent) + " each")
                                .c_str());
    }
}

// The main of a benchmark program: runs its cases and fails when one of them failed its run.
inline int runCases(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return caseFailed() ? 1 : 0;
}

} // namespace zorv::bench
