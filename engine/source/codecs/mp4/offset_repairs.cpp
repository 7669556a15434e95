#include "engine/source/codecs/mp4/offset_repairs.h"

#include "base/log.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace Tollerwyn::Video::Mp4 {

namespace {

/// The time at which a sample is shown, in the track's units, its place in decode order and its offset.
struct Shown {
    int64_t time;
    uint32_t index;
    int32_t offset;
};

/// Drops every offset where one of them is beyond any reordering, so that the pictures are shown as they are decoded.
/// This is the only bound on an offset, and it is absolute: 2^28 units are three days at 1,000 a second and 50 minutes
/// at 90,000, where a picture is reordered across a few frames. The last two entries are not judged, as the reference
/// decoder does not judge them. Any smaller offset stands as the file states it: a picture shown outside the track's
/// edit is left out by the edit, not moved. Tried against valid shapes whose offsets reach far beyond their decode
/// steps: decode steps of 1, 64 and 256 units with the presentation times kept, bunched decode times, a recording
/// that pauses, short stream-copy cuts with 8 reordered pictures; and against an offset that gained 2^24.
void dropImplausibleOffsets(std::vector<CompositionRun>& offsets)
{
    constexpr int64_t kFarthest = int64_t{1} << 28;
    const auto isImplausible = [](const CompositionRun& run) { return std::llabs(run.offset) > kFarthest; };
    if (offsets.size() < 3)
        return;
    const auto first = std::find_if(offsets.begin(), offsets.end() - 2, isImplausible);
    if (first == offsets.end() - 2)
        return;
    MORVELT_LOG(LogLevel::Warning,
                "The composition offsets are dropped: sample %llu is shown %d units from its decode time, beyond any "
                "reordering\n",
                static_cast<unsigned long long>(first->firstSample), first->offset);
    offsets.clear();
}

/// The samples of the tables in decode order, each with the time at which it is shown. The times wrap as the file's
/// do, past 64 bits.
std::vector<Shown> shownTimes(const std::vector<TimeRun>& times, const std::vector<CompositionRun>& offsets,
                              uint64_t last)
{
    std::vector<Shown> shown;
    shown.reserve(last);
    auto composition = offsets.begin();
    for (const TimeRun& time : times) {
        for (uint64_t index = time.firstSample; index < std::min(time.endSample, last); ++index) {
            while (composition != offsets.end() && composition->endSample <= index)
                ++composition;
            const int32_t offset =
                composition != offsets.end() && composition->firstSample <= index ? composition->offset : 0;
            const uint64_t decoded = time.decodeTime + (index - time.firstSample) * time.duration;
            shown.push_back({static_cast<int64_t>(decoded + static_cast<uint64_t>(int64_t{offset})),
                             static_cast<uint32_t>(index), offset});
        }
    }
    return shown;
}

/// The runs with each moved sample (its index and new offset, in decode order) as a run of its own.
std::vector<CompositionRun> withMoved(const std::vector<CompositionRun>& offsets,
                                      const std::vector<std::pair<uint64_t, int32_t>>& moved)
{
    std::vector<CompositionRun> runs;
    auto next = moved.begin();
    for (const CompositionRun& run : offsets) {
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
    return runs;
}

/// Gives each sample that another's presentation time shows a time of its own. ffmpeg writes such files, valid
/// otherwise: where its rounding of the times of a recording that pauses puts two frames on one tick, its decoder shows
/// both, one after the other. Given one time, two pictures are one frame of the track and the other cannot be found by
/// it. So the later of them in decode order is shown between that time and the next one, as it was meant; the order
/// of the pictures stays. Only samples that share a time move. Tried against ffmpeg's paused recording with
/// B-pictures, two frames on one tick, whose every frame is then ffmpeg's, and against the valid shapes that the
/// bound on offsets was tried against, where no two times agree and nothing moves.
void separateSharedTimes(const std::vector<TimeRun>& times, std::vector<CompositionRun>& offsets, uint64_t last)
{
    // A longer track, as a damaged count makes one, would cost too much memory for its times.
    constexpr uint64_t kMostSorted = uint64_t{1} << 22;
    if (offsets.empty() || last < 2 || last > kMostSorted)
        return;
    std::vector<Shown> shown = shownTimes(times, offsets, last);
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
        const auto run = std::ranges::upper_bound(times, uint64_t{shown[first].index}, {}, &TimeRun::endSample);
        const uint64_t room = end < shown.size()
                                  ? static_cast<uint64_t>(shown[end].time) - static_cast<uint64_t>(shown[first].time)
                                  : sharing * run->duration;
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
    MORVELT_LOG(LogLevel::Info, "Samples that share a presentation time are shown one after the other: %zu moved\n",
                moved.size());
    std::ranges::sort(moved);
    offsets = withMoved(offsets, moved);
}

} // namespace

void repairCompositionOffsets(const std::vector<TimeRun>& times, std::vector<CompositionRun>& offsets,
                              uint64_t sampleCount)
{
    const uint64_t last = std::min(sampleCount, times.empty() ? 0 : times.back().endSample);
    dropImplausibleOffsets(offsets);
    separateSharedTimes(times, offsets, last);
}

} // namespace Tollerwyn::Video::Mp4
