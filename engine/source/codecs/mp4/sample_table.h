#pragma once

#include "engine/source/codecs/mp4/box.h"
#include "engine/source/codecs/mp4/offset_repairs.h"

#include <optional>
#include <utility>
#include <vector>

namespace Tollerwyn::Video::Mp4 {

/// Where a sample lies and when it plays. Times are in units of the track's time scale.
struct Sample {
    uint64_t offset = 0;
    uint32_t size = 0;
    uint64_t decodeTime = 0;
    uint32_t duration = 0;
    int32_t compositionOffset = 0; ///< Presentation time minus decode time.
    bool isSync = false;
};

/// A sample's place in its chunk, whose samples lie back to back in the file.
struct ChunkPosition {
    uint64_t chunkOffset = 0;
    uint32_t samplesBefore = 0;
    uint32_t samplesLeft = 0; ///< Counts the sample itself.
};

/// The samples of a track, in decode order.
///
/// Runs stay runs, as the file has them: an hour of PCM is 173 million samples, but costs memory only per chunk.
/// Lookups are logarithmic. Offsets and sizes are the file's claims; check them before allocating.
class SampleTable {
public:
    /// Parses the children of 'stbl'. None if a table is missing or cut short.
    static std::optional<SampleTable> parse(Bytes boxes, uint64_t fileSize);

    uint32_t count() const { return count_; }
    /// The size that every sample has, or 0 if each has its own.
    uint32_t commonSize() const { return commonSize_; }

    /// Both answer none beyond count(), and for a sample that one of the tables leaves out.
    std::optional<Sample> sample(uint64_t index) const;
    std::optional<ChunkPosition> chunkPosition(uint64_t index) const;

    /// The longest duration of any sample, in the track's units. 0 without samples.
    uint32_t longestDuration() const;

    /// The earliest and the latest presentation time of any sample, in the track's units. None without samples.
    std::optional<std::pair<double, double>> presentationRange() const;

    /// The summed size of the samples before `index`, which is at most count().
    uint64_t bytesBefore(uint64_t index) const;
    /// The sample that holds a byte of the samples laid end to end; count() for a byte beyond them all.
    uint64_t sampleAtByte(uint64_t byte) const;

private:
    struct ChunkRun : SampleRun {
        uint32_t firstChunk;
        uint32_t samplesPerChunk;
    };

    bool parseSizes(Bytes boxes, uint64_t fileSize);
    bool parseChunkOffsets(Bytes boxes);
    bool parseChunkRuns(Bytes payload);
    bool parseTimes(Bytes payload);
    bool parseCompositionOffsets(Bytes payload);
    bool parseSyncSamples(Bytes payload);

    uint32_t count_ = 0;
    uint32_t commonSize_ = 0;
    std::vector<uint64_t> bytesBefore_; ///< count_ + 1 entries, unless there is a common size.
    std::vector<uint64_t> chunkOffsets_;
    std::vector<ChunkRun> chunkRuns_;
    std::vector<TimeRun> timeRuns_;
    std::vector<CompositionRun> compositionRuns_;
    std::optional<std::vector<uint32_t>> syncNumbers_; ///< Sorted, counted from 1. None: every sample is one.
};

} // namespace Tollerwyn::Video::Mp4
