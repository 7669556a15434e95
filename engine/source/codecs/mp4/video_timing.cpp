#include "engine/source/codecs/mp4/video_timing.h"

#include "base/log.h"
#include "engine/source/codecs/mp4/median.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace Tollerwyn::Video::Mp4 {

namespace {

/// Two readings of a length that differ by more than this factor cannot both be right.
constexpr double kDamageFactor = 2;
/// Decode times that bunch the samples give a rate further off than this from the presentation times'.
constexpr double kBunchingFactor = 1.25;

bool agree(double one, double other, double factor)
{
    return one > 0 && other > 0 && std::max(one, other) <= factor * std::min(one, other);
}

/// The samples over the time from the first decode time to the end of the last sample.
std::optional<double> decodeRate(const Track& track)
{
    const uint32_t count = track.samples->count();
    const auto last = track.samples->sample(uint64_t{count} - 1);
    const uint64_t end = last ? last->decodeTime + last->duration : 0;
    if (end == 0)
        return std::nullopt;
    return count / (static_cast<double>(end) / track.timeScale);
}

/// The mean step between presentation times. None for fewer than two samples, or all shown at once.
std::optional<double> presentationRate(const Track& track)
{
    const uint32_t count = track.samples->count();
    const auto range = track.samples->presentationRange();
    if (count < 2 || !range || range->second <= range->first)
        return std::nullopt;
    return (count - 1) / ((range->second - range->first) / track.timeScale);
}

/// The rate of the usual step from one presentation time to the next, in the order they are shown. None where the
/// samples are all shown at once.
std::optional<double> presentationStepRate(const Track& track)
{
    std::vector<double> times;
    times.reserve(track.samples->count());
    for (uint32_t index = 0; index < track.samples->count(); ++index) {
        const auto sample = track.samples->sample(index);
        if (!sample)
            break;
        times.push_back(static_cast<double>(sample->decodeTime) + sample->compositionOffset);
    }
    std::ranges::sort(times);
    std::vector<std::pair<double, uint64_t>> steps;
    for (size_t index = 1; index < times.size(); ++index) {
        if (times[index] > times[index - 1])
            steps.emplace_back(times[index] - times[index - 1], 1);
    }
    const std::optional<double> usual = weightedMedian(std::move(steps));
    return usual ? std::optional(track.timeScale / *usual) : std::nullopt;
}

/// What a duration of that many seconds makes of the samples; zero for none.
double rateOver(const Track& track, double seconds)
{
    return seconds > 0 ? track.samples->count() / seconds : 0;
}

/// Whether one sample lasts longer than the media header says that all of them do: no valid file has such a sample,
/// so its duration is damaged. Judged against what the file states, never against the other samples' durations,
/// which a pause, a change of rate or bunched decode times set apart from each other in valid files.
bool hasStrayDuration(const Track& track)
{
    return track.samples->longestDuration() > track.mediaDuration;
}

/// Whether the usual step from one picture to the next gives the rate, where the pictures are not all shown at once.
bool stepsAsStated(const Track& track, double rate)
{
    const std::optional<double> step = presentationStepRate(track);
    return !step || agree(*step, rate, kDamageFactor);
}

/// The rate, and whether a box that times the samples is damaged.
std::pair<double, bool> timesRate(const Track& track, double decoded, double media, double header)
{
    // Bunched decode times, unless a damaged offset spreads the presentation times out of all measure. The media
    // header measures the same span as the decode times, so it is no witness here. Where the presentation times
    // step as the decode times do, one picture shown beyond the others widens their span, as where a file's
    // fragments hold the rest of a reordered group: the decode times stand. Tried against valid shapes whose spans
    // differ: decode times bunched in fours and in B-picture groups, a recording that pauses, 60 frames a second then
    // 1, a partly fragmented file, stream-copy cuts whose edits reach past a gap.
    const std::optional<double> presented = presentationRate(track);
    if (presented && !agree(decoded, *presented, kBunchingFactor)) {
        const std::optional<double> step = presentationStepRate(track);
        if (!step || !agree(decoded, *step, kBunchingFactor)) {
            if (isPlausibleRate(*presented))
                return {*presented, false};
            MORVELT_LOG(LogLevel::Warning,
                        "The presentation times are damaged: they give %g frames a second; the decode times stand\n",
                        *presented);
            return {decoded, true};
        }
    }
    // One damaged sample duration lengthens the whole span. That sample lasts longer than the media header says the
    // whole media does, the media header gives another rate, and the track header backs it: a damaged media header
    // would have neither. A media header alone that spans more than the samples, as some writers make it, does not
    // count. The pictures must also step as the media header has them: a stream-copy cut whose first pictures lie
    // before its edit states in both headers only the edit's span, which may be shorter than one of its samples.
    // Tried against valid shapes whose durations differ widely: a pause, 60 frames a second then 1, bunched decode
    // times, stream-copy cuts of those, also of a few samples whose headers span one, and an empty edit that the media
    // header spans too; and against a duration of 2^31 ticks among twenty samples, and in a track of one.
    if (hasStrayDuration(track) && !agree(decoded, media, kDamageFactor) && agree(media, header, kDamageFactor) &&
        stepsAsStated(track, media)) {
        MORVELT_LOG(LogLevel::Warning,
                    "A sample's duration is damaged: it lasts longer than the media header says the track does; the "
                    "rate comes from the headers\n");
        return {media, true};
    }
    return {decoded, false};
}

std::pair<double, bool> measuredRate(const Movie& movie, const Track& track, double decoded)
{
    const double media = rateOver(track, static_cast<double>(track.mediaDuration) / track.timeScale);
    const double header = rateOver(track, static_cast<double>(track.duration) / movie.timeScale);
    const auto [rate, isDamaged] = timesRate(track, decoded, media, header);
    // A damaged time scale of the track's moves all of its times alike; a rate beyond the plausible ones is taken for
    // that. Tried against 1 frame a second in time scales of 600 and 90,000, and 60 frames a second then 1.
    if (!isPlausibleRate(rate) && isPlausibleRate(header)) {
        MORVELT_LOG(LogLevel::Warning,
                    "The time scale of a video track is damaged: its samples come %g a second; the track header's rate "
                    "stands\n",
                    rate);
        return {header, true};
    }
    return {rate, isDamaged};
}

} // namespace

bool isPlausibleRate(double rate)
{
    // A frame for more than a minute, or a thousand in a second.
    constexpr double kSlowestRate = 1.0 / 60, kFastestRate = 1000;
    return rate >= kSlowestRate && rate <= kFastestRate;
}

std::optional<VideoTiming> videoTiming(const Movie& movie, const Track& track)
{
    if (!track.samples || track.samples->count() == 0 || track.timeScale == 0 || movie.timeScale == 0)
        return std::nullopt;
    const std::optional<double> decoded = decodeRate(track);
    if (!decoded)
        return std::nullopt;
    const auto [measured, isDamaged] = measuredRate(movie, track, *decoded);
    const FrameRate rate = frameRateToFraction(measured);
    if (rate.numerator == 0 || rate.denominator == 0)
        return std::nullopt;
    // The track header's duration stands where it is the frames' within a frame, as rounding leaves it.
    const double frames = static_cast<double>(track.samples->count()) / rate.rate;
    const double stated = static_cast<double>(track.duration) / movie.timeScale;
    return VideoTiming{rate, std::abs(stated - frames) <= 1 / rate.rate ? stated : frames, isDamaged};
}

} // namespace Tollerwyn::Video::Mp4
