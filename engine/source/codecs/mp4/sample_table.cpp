#include "engine/source/codecs/mp4/sample_table.h"

#include "engine/source/codecs/mp4/median.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace Tollerwyn::Video::Mp4 {

namespace {

/// Damaged offsets for which a place among their neighbours is looked for; each look costs a few hundred samples.
constexpr int64_t kMostPlaced = 256;
/// How far in decode order the neighbours of a sample lie that say where it may be shown. A picture is reordered
/// across at most a few dozen others.
constexpr uint64_t kNeighbours = 128;

template <class Run>
const Run* findRun(const std::vector<Run>& runs, uint64_t index)
{
    const auto run = std::ranges::upper_bound(runs, index, {}, &Run::endSample);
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

/// The value that half the samples of the runs reach, each run weighing its samples.
template <class Run, class Value>
std::optional<int64_t> medianOf(const std::vector<Run>& runs, Value value)
{
    std::vector<std::pair<int64_t, uint64_t>> weighed;
    weighed.reserve(runs.size());
    for (const Run& run : runs)
        weighed.emplace_back(value(run), run.endSample - run.firstSample);
    return weightedMedian(std::move(weighed));
}

} // namespace

std::optional<SampleTable> SampleTable::parse(Bytes boxes, uint64_t fileSize)
{
    SampleTable table;
    if (table.parseSizes(boxes, fileSize) && table.parseChunkOffsets(boxes) &&
        table.parseChunkRuns(findBox(boxes, "stsc")) && table.parseTimes(findBox(boxes, "stts")) &&
        table.parseCompositionOffsets(findBox(boxes, "ctts")) && table.parseSyncSamples(findBox(boxes, "stss")))
        return table;
    return std::nullopt;
}

bool SampleTable::parseSizes(Bytes boxes, uint64_t fileSize)
{
    const Bytes plain = findBox(boxes, "stsz");
    ByteReader reader(plain.empty() ? findBox(boxes, "stz2") : plain);
    readVersion(reader);
    const uint32_t field = reader.u32();
    if (!plain.empty() && field != 0) {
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
    bytesBefore_.reserve(size_t{count_} + 1);
    bytesBefore_.push_back(0);
    uint8_t nibbles = 0;
    for (uint32_t i = 0; i < count_; ++i) {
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
        entries.push_back({reader.u32() - 1, reader.u32()});
        reader.skip(4); // The description; only the first is ever used.
    });
    const auto chunkCount = static_cast<uint32_t>(chunkOffsets_.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto [firstChunk, samplesPerChunk] = entries[i];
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
    boundCompositionOffsets();
    separateSharedTimes();
    return complete;
}

std::optional<uint64_t> SampleTable::decodeTimeOf(uint64_t index) const
{
    const TimeRun* time = findRun(timeRuns_, index);
    return time ? std::optional(time->decodeTime + (index - time->firstSample) * time->duration) : std::nullopt;
}

bool SampleTable::isWithinSpan(double presentationTime) const
{
    return presentationTime >= -decodeSpan_ && presentationTime <= 2 * decodeSpan_;
}

void SampleTable::boundCompositionOffsets()
{
    // A damaged offset shows its picture hours away and stretches the track's span to there. No valid file shows a
    // picture further from the decode times than they span: a picture is shown a few frames from where it is decoded,
    // and however the steps between the decode times vary, together they reach from the first picture to the last.
    // So only a presentation time more than the whole decode span before the first decode time or after the last is
    // damage, and no median step or offset of the file is a measure. Tried against the valid shapes that come near:
    // a recording that pauses with B-pictures, 60 frames a second then 1, decode times bunched in fours with offsets
    // of a whole group, 16 B-pictures in a pyramid, 1 frame a second in time scales of 600 and 90,000, edits and
    // stream-copy cuts, HEVC with 8 B-pictures, negative offsets.
    const uint64_t last = std::min<uint64_t>(count_, endOf(timeRuns_));
    const std::optional<uint64_t> lastDecoded = last > 0 ? decodeTimeOf(last - 1) : std::nullopt;
    if (compositionRuns_.empty() || !lastDecoded)
        return;
    decodeSpan_ = static_cast<double>(*lastDecoded) + findRun(timeRuns_, last - 1)->duration;
    // Durations that are all 0 span nothing, and leave nothing to judge by.
    if (decodeSpan_ <= 0)
        return;
    // Within a run the presentation times rise with the decode times.
    const auto isShownWithin = [&](const CompositionRun& run) {
        if (run.firstSample >= std::min(run.endSample, last))
            return true;
        const std::optional<uint64_t> first = decodeTimeOf(run.firstSample);
        const std::optional<uint64_t> end = decodeTimeOf(std::min(run.endSample, last) - 1);
        return !first || !end ||
               (isWithinSpan(static_cast<double>(*first) + run.offset) &&
                isWithinSpan(static_cast<double>(*end) + run.offset));
    };
    std::vector<std::pair<int64_t, uint64_t>> kept;
    for (const CompositionRun& run : compositionRuns_) {
        if (isShownWithin(run))
            kept.emplace_back(run.offset, run.endSample - run.firstSample);
    }
    // Where no offset is kept, the pictures are shown as they are decoded.
    const auto usual = static_cast<int32_t>(weightedMedian(std::move(kept)).value_or(0));
    // A run of one sample is a picture that its neighbours leave a place for; a longer run takes the usual offset, and
    // so do all beyond the first few, where the table is more damage than not.
    int64_t placed = 0;
    for (CompositionRun& run : compositionRuns_) {
        if (isShownWithin(run))
            continue;
        const bool isPlaced = run.endSample - run.firstSample == 1 && placed++ < kMostPlaced;
        run.offset = isPlaced ? freeOffset(run.firstSample).value_or(usual) : usual;
    }
}

void SampleTable::separateSharedTimes()
{
    // No valid file shows two samples at one time, but ffmpeg writes such: where its rounding of the times of a
    // recording that pauses puts two frames on one tick, its decoder shows both, one after the other. Given one time,
    // two pictures are one frame of the track and the other cannot be found by it. So the later of them in decode
    // order is shown between that time and the next one, as it was meant; the order of the pictures stays. Tried
    // against the valid shapes that the repair of offsets was tried against, where no two times agree and nothing
    // moves, and against ffmpeg's paused recording with B-pictures, whose every frame is then ffmpeg's.
    // A longer track, as a damaged count makes one, would cost too much memory for its times.
    constexpr uint64_t kMostSorted = uint64_t{1} << 22;
    const uint64_t last = std::min<uint64_t>(count_, endOf(timeRuns_));
    if (compositionRuns_.empty() || last < 2 || last > kMostSorted)
        return;
    struct Shown {
        int64_t time;
        uint32_t index;
        int32_t offset;
    };
    std::vector<Shown> shown;
    shown.reserve(last);
    auto composition = compositionRuns_.begin();
    for (const TimeRun& time : timeRuns_) {
        for (uint64_t index = time.firstSample; index < std::min(time.endSample, last); ++index) {
            while (composition != compositionRuns_.end() && composition->endSample <= index)
                ++composition;
            const int32_t offset =
                composition != compositionRuns_.end() && composition->firstSample <= index ? composition->offset : 0;
            // The times wrap as the file's do, past 64 bits, which costs a damaged file no more than the repair.
            const uint64_t decoded = time.decodeTime + (index - time.firstSample) * time.duration;
            shown.push_back({static_cast<int64_t>(decoded + static_cast<uint64_t>(int64_t{offset})),
                             static_cast<uint32_t>(index), offset});
        }
    }
    // By time, and samples of one time in decode order.
    std::ranges::sort(shown, {}, [](const Shown& sample) { return std::pair(sample.time, sample.index); });
    // Beyond this the moved offsets would not fit their 32 bits; below that many sharing, no room overflows.
    constexpr uint64_t kWidestRoom = uint64_t{1} << 33, kMostSharing = uint64_t{1} << 30;
    std::vector<std::pair<uint64_t, int32_t>> moved; // Sample, offset.
    for (size_t first = 0, end = 1; first < shown.size(); first = end, end = first + 1) {
        while (end < shown.size() && shown[end].time == shown[first].time)
            ++end;
        const uint64_t sharing = end - first;
        if (sharing == 1)
            continue;
        // Where nothing follows, the samples' durations give the room.
        const uint64_t room = end < shown.size()
                                  ? static_cast<uint64_t>(shown[end].time) - static_cast<uint64_t>(shown[first].time)
                                  : sharing * findRun(timeRuns_, shown[first].index)->duration;
        if (room < sharing || room > kWidestRoom || sharing > kMostSharing)
            continue;
        for (uint64_t place = 1; place < sharing; ++place) {
            const Shown& sample = shown[first + place];
            const int64_t offset = sample.offset + static_cast<int64_t>(place * room / sharing);
            if (offset <= INT32_MAX)
                moved.emplace_back(sample.index, static_cast<int32_t>(offset));
        }
    }
    if (moved.empty())
        return;
    // A moved sample becomes a run of its own.
    std::ranges::sort(moved);
    std::vector<CompositionRun> runs;
    auto next = moved.begin();
    for (const CompositionRun& run : compositionRuns_) {
        uint64_t from = run.firstSample;
        for (; next != moved.end() && next->first < run.endSample; ++next) {
            if (next->first < from)
                continue;
            if (next->first > from)
                runs.push_back({{from, next->first}, run.offset});
            runs.push_back({{next->first, next->first + 1}, next->second});
            from = next->first + 1;
        }
        if (from < run.endSample)
            runs.push_back({{from, run.endSample}, run.offset});
    }
    compositionRuns_ = std::move(runs);
}

std::optional<int32_t> SampleTable::freeOffset(uint64_t index) const
{
    // The pictures reordered with it lie close by in decode order, and leave its time free among theirs. Their usual
    // offset and step say where to look: a track's rate and reordering may change along it. The times wrap as the
    // file's do, past 64 bits, which costs a damaged file no more than the repair.
    const std::optional<uint64_t> decoded = decodeTimeOf(index);
    if (!decoded)
        return std::nullopt;
    std::vector<uint64_t> near;
    std::vector<std::pair<int64_t, uint64_t>> offsets, durations;
    const uint64_t first = index - std::min(index, kNeighbours);
    for (uint64_t sample = first; sample <= index + kNeighbours && sample < count_; ++sample) {
        const TimeRun* time = findRun(timeRuns_, sample);
        const CompositionRun* composition = findRun(compositionRuns_, sample);
        if (!time || sample == index)
            continue;
        const uint64_t decodedAt = time->decodeTime + (sample - time->firstSample) * time->duration;
        const int32_t offset = composition ? composition->offset : 0;
        durations.emplace_back(time->duration, 1);
        if (!isWithinSpan(static_cast<double>(decodedAt) + offset))
            continue;
        near.push_back(decodedAt + static_cast<uint64_t>(int64_t{offset}));
        offsets.emplace_back(offset, 1);
    }
    const std::optional<int64_t> usual = weightedMedian(std::move(offsets));
    const int64_t step = std::max<int64_t>(weightedMedian(std::move(durations)).value_or(1), 1);
    if (!usual)
        return std::nullopt;
    std::ranges::sort(near);
    const auto unsignedStep = static_cast<uint64_t>(step);
    for (uint64_t away = 0; away <= kNeighbours; ++away) {
        for (const int64_t offset :
             {*usual + static_cast<int64_t>(away) * step, *usual - static_cast<int64_t>(away) * step}) {
            const uint64_t time = *decoded + static_cast<uint64_t>(offset);
            if (offset >= INT32_MIN && offset <= INT32_MAX && time + unsignedStep >= near.front() &&
                time <= near.back() + unsignedStep && !std::ranges::binary_search(near, time))
                return static_cast<int32_t>(offset);
        }
    }
    return static_cast<int32_t>(*usual);
}

uint32_t SampleTable::usualDuration() const
{
    return static_cast<uint32_t>(
        medianOf(timeRuns_, [](const TimeRun& run) { return int64_t{run.duration}; }).value_or(0));
}

bool SampleTable::parseSyncSamples(Bytes payload)
{
    if (payload.empty())
        return true;
    auto& numbers = syncNumbers_.emplace();
    const bool complete = readTable(payload, 1, [&](ByteReader& reader) { numbers.push_back(reader.u32()); });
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
    const auto after = std::ranges::upper_bound(bytesBefore_, byte);
    return std::min<uint64_t>(static_cast<uint64_t>(after - bytesBefore_.begin()) - 1, count_);
}

std::optional<ChunkPosition> SampleTable::chunkPosition(uint64_t index) const
{
    const ChunkRun* run = index < count_ ? findRun(chunkRuns_, index) : nullptr;
    if (!run)
        return std::nullopt;
    const auto indexInRun = static_cast<uint32_t>(index - run->firstSample);
    const uint32_t before = indexInRun % run->samplesPerChunk;
    return ChunkPosition{chunkOffsets_[run->firstChunk + indexInRun / run->samplesPerChunk], before,
                         std::min(run->samplesPerChunk - before, static_cast<uint32_t>(count_ - index))};
}

std::optional<std::pair<double, double>> SampleTable::presentationRange() const
{
    std::optional<std::pair<double, double>> range;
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
