// What the benchmarks print: the median, least and greatest of a set of
// timings, and a goal met or missed.
#pragma once

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {

struct Figures
{
    double medianMs = 0;
    double minMs = 0;
    double maxMs = 0;
};

// Nothing (all zero) for no samples.
inline Figures Summarise(std::vector<double> samples)
{
    if (samples.empty())
        return {};
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples.front(), samples.back()};
}

inline void Print(const char *what, const Figures &f)
{
    std::printf("%-44s median %8.2f ms   min %8.2f ms   max %8.2f ms\n", what, f.medianMs, f.minMs, f.maxMs);
}

// Prints the factor next to its goal; whether it is met.
inline bool Report(const char *what, double factor, double goal)
{
    const bool met = factor <= goal;
    std::printf("%s: %.3f (goal <= %.2f): %s\n", what, factor, goal, met ? "met" : "MISSED");
    return met;
}

} // namespace bench
