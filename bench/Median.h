#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

// Figures shared by the benchmarks: the median of samples taken in turns with their bare
// counterparts (a sample that the scheduler or the disk delays says nothing about either side),
// and the time since a start in a unit of the caller's choice.
namespace zorv::bench {

template <typename Number>
double median(std::vector<Number> samples)
{
    if (samples.empty()) {
        return 0;
    }
    const auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
    std::nth_element(samples.begin(), middle, samples.end());
    return static_cast<double>(*middle);
}

template <typename Unit>
double elapsedSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, Unit>(std::chrono::steady_clock::now() - start).count();
}

} // namespace zorv::bench
