/*
 * Turns the boxes of a sample table into compact runs, and answers from them where a sample lies,
 * how large it is and when it is decoded and shown. Parsing follows a fixed order, as later steps
 * need the sample count and the chunk offsets that earlier ones store, and a failed step discards
 * the whole table. Runs follow one another from sample 0, each starting where the one before it
 * ends, so a lookup only has to search their ends. Runs may reach past the sample count, so the
 * queries bound the index themselves.
 */
#include "engine/source/codecs/mp4/sample_table.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace Tollerwyn::Video::Mp4 {

namespace {

template <class Run>
const Run* findRun(const std::vector<Run>& runs, uint64_t index)
{
    // The first run that ends after the index holds it, which passes over empty runs: of runs that
    // end at 10, 10 and 25, sample 10 is in the third.
    const auto run = std::ranges::upper_bound(runs, index, {}, &SampleRun::endSample);
    return run == runs.end() ? nullptr : &*run;
}

template <class Run>
uint64_t endOf(const std::vector<Run>& runs)
{
    return runs.empty() ? 0 : runs.back().endSample;
}

/// Calls `readEntry(reader)` for each entry of a box that holds a version, a count and that many 32-bit words each.
template <class ReadEntry>
bool readTable(Bytes payload, uint32_t wordsPerEntry, ReadEntry readEntry)
{
    ByteReader reader(payload);
    readVersion(reader);
    const auto count = readEntryCount(reader, 32 * wordsPerEntry);
    for (uint32_t i = 0; i < count.value_or(0); ++i)
        readEntry(reader);
    return count.has_value();
}

} // namespace

std::optional<SampleTable> SampleTable::parse(Bytes boxes, uint64_t fileSize)
{
    SampleTable table;
    if (table.parseSizes(boxes, fileSize) && table.parseChunkOffsets(boxes) &&
        table.parseChunkRuns(findBox(boxes, "stsc")) && table.parseTimes(findBox(boxes, "stts")) &&
        table.parseCompositionOffsets(findBox(boxes, "ctts")) && table.parseSyncSamples(findBox(boxes, "stss"))) {
        repairCompositionOffsets(table.timeRuns_, table.compositionRuns_, table.count_);
        return table;
    }
    return std::nullopt;
}

bool SampleTable::parseSizes(Bytes boxes, uint64_t fileSize)
{
    const Bytes plain = findBox(boxes, "stsz");
    ByteReader reader(plain.empty() ? findBox(boxes, "stz2") : plain);
    readVersion(reader);
    const uint32_t field = reader.u32();
    if (!plain.empty() && field != 0) {
        // A common size leaves bytesBefore_ empty, so whatever needs byte positions has to test
        // commonSize_ first.
        commonSize_ = field;
        // No table backs this count, and callers allocate by it. A sample takes at least one byte of the file.
        count_ = static_cast<uint32_t>(std::min<uint64_t>(reader.u32(), fileSize));
        return reader.ok();
    }

    const uint32_t bits = plain.empty() ? field & 0xFF : 32;
    const auto count = readEntryCount(reader, bits);
    if (!count || (bits != 4 && bits != 8 && bits != 16 && bits != 32))
        return false;
    count_ = *count;
    // Running totals, one more than there are samples: sizes 5, 7 and 4 give 0, 5, 12 and 16. A
    // sample's size is the difference of two neighbours.
    bytesBefore_.reserve(size_t{count_} + 1);
    bytesBefore_.push_back(0);
    uint8_t nibbles = 0;
    for (uint32_t i = 0; i < count_; ++i) {
        // Two 4-bit sizes share a byte, the high half first: 0x5A gives 5, then its low half is
        // shifted up and gives 10.
        nibbles = bits == 4 && i % 2 == 0 ? reader.u8() : static_cast<uint8_t>(nibbles << 4);
        bytesBefore_.push_back(bytesBefore_.back() + (bits == 4 ? nibbles >> 4 : reader.number(bits / 8)));
    }
    return true;
}

bool SampleTable::parseChunkOffsets(Bytes boxes)
{
    const Bytes narrow = findBox(boxes, "stco");
    const uint32_t words = narrow.empty() ? 2 : 1;
    return readTable(narrow.empty() ? findBox(boxes, "co64") : narrow, words,
                     [&](ByteReader& reader) { chunkOffsets_.push_back(reader.number(4 * words)); });
}

bool SampleTable::parseChunkRuns(Bytes payload)
{
    struct Entry {
        uint32_t firstChunk;
        uint32_t samplesPerChunk;
    };
    std::vector<Entry> entries;
    const bool complete = readTable(payload, 3, [&](ByteReader& reader) {
        // Chunks are numbered from 1 in the file and from 0 here.
        entries.push_back({reader.u32() - 1, reader.u32()});
        reader.skip(4); // The description; only the first is ever used.
    });
    const auto chunkCount = static_cast<uint32_t>(chunkOffsets_.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto [firstChunk, samplesPerChunk] = entries[i];
        // An entry holds until the next one's first chunk, the last until the final chunk. With 5
        // chunks, 3 samples each from chunk 0 and 1 each from chunk 2 give runs of samples 0 to 6
        // and 6 to 9. The bound by `chunkCount` keeps lookups within chunkOffsets_.
        const uint32_t endChunk = i + 1 < entries.size() ? std::min(entries[i + 1].firstChunk, chunkCount) : chunkCount;
        if (endChunk < firstChunk)
            break;
        const uint64_t first = endOf(chunkRuns_);
        chunkRuns_.push_back(
            {{first, first + uint64_t{endChunk - firstChunk} * samplesPerChunk}, firstChunk, samplesPerChunk});
    }
    return complete;
}

bool SampleTable::parseTimes(Bytes payload)
{
    uint64_t time = 0;
    return readTable(payload, 2, [&](ByteReader& reader) {
        const uint64_t first = endOf(timeRuns_);
        const uint64_t samples = reader.u32();
        const uint32_t duration = reader.u32();
        timeRuns_.push_back({{first, first + samples}, time, duration});
        // Both factors fit 32 bits, so their product fits 64. Entries of 3 samples at 100 and 2 at
        // 50 start their runs at the times 0 and 300.
        time += samples * duration;
    });
}

bool SampleTable::parseCompositionOffsets(Bytes payload)
{
    // Signed in either version: writers put negative offsets into version 0 as well.
    const bool complete = payload.empty() || readTable(payload, 2, [&](ByteReader& reader) {
                              const uint64_t first = endOf(compositionRuns_);
                              compositionRuns_.push_back({{first, first + reader.u32()}, reader.i32()});
                          });
    return complete;
}

uint32_t SampleTable::longestDuration() const
{
    uint32_t longest = 0;
    for (const TimeRun& run : timeRuns_) {
        // Leaves out empty runs and those that start past the last sample, as no sample has their
        // duration.
        if (run.firstSample < std::min<uint64_t>(run.endSample, count_))
            longest = std::max(longest, run.duration);
    }
    return longest;
}

bool SampleTable::parseSyncSamples(Bytes payload)
{
    // Without the box every sample is a sync sample, while a box with no entries makes none of
    // them one.
    if (payload.empty())
        return true;
    auto& numbers = syncNumbers_.emplace();
    const bool complete = readTable(payload, 1, [&](ByteReader& reader) { numbers.push_back(reader.u32()); });
    // sample() finds these by binary search, which needs them in order.
    std::ranges::sort(numbers);
    return complete;
}

uint64_t SampleTable::bytesBefore(uint64_t index) const
{
    return commonSize_ != 0 ? index * commonSize_ : bytesBefore_[index];
}

uint64_t SampleTable::sampleAtByte(uint64_t byte) const
{
    if (commonSize_ != 0)
        return std::min<uint64_t>(byte / commonSize_, count_);
    // The first total is 0, so the subtraction below cannot wrap. With totals 0, 5, 12 and 16,
    // byte 5 is in sample 1, and byte 16 or any later one gives the count, 3.
    const auto after = std::ranges::upper_bound(bytesBefore_, byte);
    return std::min<uint64_t>(static_cast<uint64_t>(after - bytesBefore_.begin()) - 1, count_);
}

std::optional<ChunkPosition> SampleTable::chunkPosition(uint64_t index) const
{
    const ChunkRun* run = index < count_ ? findRun(chunkRuns_, index) : nullptr;
    if (!run)
        return std::nullopt;
    // A run that holds the index is not empty, so `samplesPerChunk` is not 0 here. In a run from
    // sample 0 with 3 a chunk, sample 4 is in the second chunk, with 1 before it and 2 left
    // including itself, or fewer where the table ends.
    const auto indexInRun = static_cast<uint32_t>(index - run->firstSample);
    const uint32_t before = indexInRun % run->samplesPerChunk;
    return ChunkPosition{chunkOffsets_[run->firstChunk + indexInRun / run->samplesPerChunk], before,
                         std::min(run->samplesPerChunk - before, static_cast<uint32_t>(count_ - index))};
}

std::optional<std::pair<double, double>> SampleTable::presentationRange() const
{
    std::optional<std::pair<double, double>> range;
    // Both lists are in sample order, so this position only moves forward and one pass is enough.
    auto composition = compositionRuns_.begin();
    for (const TimeRun& time : timeRuns_) {
        for (uint64_t index = time.firstSample; index < std::min<uint64_t>(time.endSample, count_); ++index) {
            while (composition != compositionRuns_.end() && composition->endSample <= index)
                ++composition;
            const bool hasOffset = composition != compositionRuns_.end() && composition->firstSample <= index;
            const double presented = static_cast<double>(time.decodeTime) +
                                     static_cast<double>(index - time.firstSample) * time.duration +
                                     (hasOffset ? composition->offset : 0);
            range = range ? std::pair(std::min(range->first, presented), std::max(range->second, presented))
                          : std::pair(presented, presented);
        }
    }
    return range;
}

std::optional<Sample> SampleTable::sample(uint64_t index) const
{
    const auto position = chunkPosition(index);
    const TimeRun* time = findRun(timeRuns_, index);
    if (!position || !time)
        return std::nullopt;
    const CompositionRun* composition = findRun(compositionRuns_, index);
    // The offset adds the sizes of the samples before this one in its chunk: sizes 5, 7 and 4 in a
    // chunk at 1000 put the third at 1012. Sync numbers count from 1, hence the search for index +
    // 1.
    return Sample{
        .offset = position->chunkOffset + bytesBefore(index) - bytesBefore(index - position->samplesBefore),
        .size = static_cast<uint32_t>(bytesBefore(index + 1) - bytesBefore(index)),
        .decodeTime = time->decodeTime + (index - time->firstSample) * time->duration,
        .duration = time->duration,
        .compositionOffset = composition ? composition->offset : 0,
        .isSync = !syncNumbers_ || std::ranges::binary_search(*syncNumbers_, index + 1),
    };
}

} // namespace Tollerwyn::Video::Mp4
