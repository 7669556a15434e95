#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace Tollerwyn::Video::Mp4 {

/// The value that half of the weight reaches, of values each with its weight (as a run of samples weighs its
/// samples): the lower one of the two middle values where the weight splits evenly. None for no weight.
template <class Value>
std::optional<Value> weightedMedian(std::vector<std::pair<Value, uint64_t>> weighed)
{
    uint64_t total = 0;
    for (const auto& entry : weighed)
        total += entry.second;
    std::ranges::sort(weighed);
    uint64_t reached = 0;
    for (const auto& [value, weight] : weighed) {
        reached += weight;
        if (weight != 0 && 2 * reached >= total)
            return value;
    }
    return std::nullopt;
}

} // namespace Tollerwyn::Video::Mp4
