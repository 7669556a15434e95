#pragma once

#include <cstdint>
#include <vector>

namespace Tollerwyn::Video::Mp4 {

/// Samples counted in decode order, from `firstSample` up to `endSample`, that a table describes alike.
struct SampleRun {
    uint64_t firstSample;
    uint64_t endSample;
};

/// Their decode times step by `duration` from `decodeTime`, in units of the track's time scale.
struct TimeRun : SampleRun {
    uint64_t decodeTime;
    uint32_t duration;
};

/// Each shows its picture `offset` units after its decode time; one run for each entry of the table.
struct CompositionRun : SampleRun {
    int32_t offset;
};

/// Mends the composition offsets, once the tables are read, where a rule says that what they state cannot be shown.
/// Times are otherwise what the file states: where a sample is shown is for the edit list to say, and no measure taken
/// over the file decides what is damaged. Each rule that changes an offset says so in the log. `sampleCount` is the
/// number of samples in the table.
void repairCompositionOffsets(const std::vector<TimeRun>& times, std::vector<CompositionRun>& offsets,
                              uint64_t sampleCount);

} // namespace Tollerwyn::Video::Mp4
