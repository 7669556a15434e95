#pragma once

#include "morvelt/export.h"

#include <algorithm>
#include <cmath>

namespace Tollerwyn::Video {

/// What a host's job has set. The objects are borrowed.
struct ExportSettings {
    ExportObject container;
    ExportAudioBlock audio;
    ExportVideoBlock video;
    MediaTimeRange range{.scale = 60000};
    uint8_t reserved[16]{};
};
static_assert(sizeof(ExportSettings) == 256 && offsetof(ExportSettings, range) == 216);

/// A writer's clock counts units of 100 ns.
inline constexpr int64_t kWriterUnitsPerSecond = 10'000'000;

/// Halves are rounded away from zero. The limit, over 3000 years, leaves room to add and subtract the results.
inline int64_t toWriterUnits(int64_t value, int32_t scale)
{
    constexpr double kLimit = 1e18;
    return std::llround(std::clamp(static_cast<double>(value) / scale * kWriterUnitsPerSecond, -kLimit, kLimit));
}

inline int64_t fromWriterUnits(int64_t units, int32_t scale)
{
    return std::llround(scale * (static_cast<double>(units) / kWriterUnitsPerSecond));
}

} // namespace Tollerwyn::Video
