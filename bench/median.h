// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <vector>

namespace zel::bench {

// The middle of the figures (the mean of the two middle ones for an even
// count): what the benchmarks report, as the machines they run on are noisy.
inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace zel::bench
