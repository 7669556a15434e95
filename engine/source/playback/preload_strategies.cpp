#include "engine/source/playback/preload_strategies.h"

#include "core/source/common/frame_rate.h"
#include "engine/source/playback/sample_slot_ring.h"

#include <algorithm>
#include <cmath>

namespace Tollerwyn::Video {
namespace {

/// Requests grow by this many frames.
constexpr uint32_t kStep = 3;
constexpr uint32_t kScrubbingWindowSize = 8;
constexpr uint32_t kRepeatIntervalMs = 3;

/// A count that is negative, or beyond the limit, gives the limit.
uint32_t framesIn(double seconds, double rate, uint32_t limit)
{
    const double frames = std::ceil(seconds * rate);
    return frames >= 0 && frames < limit ? static_cast<uint32_t>(frames) : limit;
}

/// The widest spread whose playback window still fits the ring. The outputs' offsets are bounded so that they stay
/// within it, unless a card has an unusually long preroll.
constexpr uint32_t kLargestSpread = SampleSlotRing::kCapacity - 1 - 3 * kStep;

/// The frames between the earliest output and the latest.
uint32_t spreadOf(DelayRange delays)
{
    return framesIn(delays.largest - delays.smallest, kDelayFrameRate, kLargestSpread);
}

FrameRef shifted(FrameRef reference, double seconds)
{
    reference.secondPosition += seconds;
    reference.referenceTime += seconds;
    return reference;
}

/// A drag passes places faster than their frames decode. The decode under way is left to finish, so that the picture
/// follows the drag, one decode at a time.
SampleRequest currentFrame(const FrameRef& reference, double frameDuration)
{
    return {.reference = [reference] { return reference; },
            .includeCurrent = true,
            .interruptible = false,
            .frameDuration = frameDuration};
}

SampleRequest followingFrames(const FrameRef& reference, uint32_t count, double frameDuration)
{
    return {.reference = [reference] { return reference; }, .count = count, .frameDuration = frameDuration};
}

} // namespace

void PreloadStrategySet::setFrameRate(double framesPerSecond)
{
    // Frames of no length would never end.
    if (!(framesPerSecond > 0) || !std::isfinite(framesPerSecond))
        return;
    const std::lock_guard guard(mutex_);
    state_.frameDuration = 1.0 / framesPerSecond;
}

void PreloadStrategySet::setDelayRange(DelayRange delays)
{
    const std::lock_guard guard(mutex_);
    state_.delays = delays;
}

void PreloadStrategySet::setReference(const FrameRef& reference)
{
    const std::lock_guard guard(mutex_);
    state_.reference = reference;
}

PreloadPlan PreloadStrategySet::plan(PreloadStrategy strategy) const
{
    const TimeState state = timeState();
    if (strategy == PreloadStrategy::Playback)
        return planPlayback(state);
    return strategy == PreloadStrategy::Scrubbing ? planScrubbing(state) : planLocating(state);
}

PreloadStrategySet::TimeState PreloadStrategySet::timeState() const
{
    const std::lock_guard guard(mutex_);
    return state_;
}

PreloadPlan PreloadStrategySet::planLocating(const TimeState& state)
{
    const auto& [reference, delays, frameDuration] = state;
    const uint32_t spread = spreadOf(delays);
    // Counted too low, the frames of the last request would push the still itself out of the window.
    const uint32_t lead = framesIn(delays.smallest, std::max(kDelayFrameRate, 1.0 / frameDuration), kStep);
    PreloadPlan plan{{currentFrame(reference, frameDuration), followingFrames(reference, kStep, frameDuration)},
                     1 + kStep + spread + lead};
    if (spread != 0 || lead != 0)
        plan.requests.push_back(followingFrames(shifted(reference, delays.smallest), spread + kStep, frameDuration));
    return plan;
}

PreloadPlan PreloadStrategySet::planScrubbing(const TimeState& state)
{
    return {{currentFrame(state.reference, state.frameDuration)}, kScrubbingWindowSize};
}

PreloadPlan PreloadStrategySet::planPlayback(const TimeState& state) const
{
    const auto live = [this, lead = state.delays.smallest] { return shifted(timeState().reference, lead); };
    // Play begins with the frames that a stop asks for: the first pictures of each output, and a card's preroll, lie
    // behind those of the outputs' delays. The window keeps them until the playhead has passed them. A render on
    // request asks for each frame itself.
    PreloadPlan plan;
    if (!state.reference.tag)
        plan.requests = planLocating(state).requests;
    for (const uint32_t ahead : {kStep, 2 * kStep, 3 * kStep}) {
        plan.requests.push_back({.reference = live,
                                 .includeCurrent = true,
                                 .count = spreadOf(state.delays) + ahead,
                                 .frameDuration = state.frameDuration,
                                 .repeatIntervalMs = kRepeatIntervalMs});
    }
    // A render on request may be waiting for a frame that only the last request brings.
    plan.requests.back().noWait = !state.reference.tag;
    const uint32_t behind = framesIn(std::abs(state.delays.smallest), 1.0 / state.frameDuration, kLargestSpread);
    plan.windowSize = 1 + behind + plan.requests.back().count;
    return plan;
}

} // namespace Tollerwyn::Video
