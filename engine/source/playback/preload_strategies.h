#pragma once

#include "engine/source/playback/preload_task.h"

#include <mutex>

namespace Tollerwyn::Video {

enum class PreloadStrategy {
    /// The frame under a stopped playhead, then those that a start would need first.
    Locating,
    /// Only the frame under the playhead.
    Scrubbing,
    /// Ever more frames ahead of a running transport.
    Playback,
};

/// The least and the greatest delay of the enabled outputs, in seconds.
struct DelayRange {
    double smallest = 0;
    double largest = 0;
};

/// What a strategy asks for, in order, and how many slots must stay visible for that.
struct PreloadPlan {
    std::vector<SampleRequest> requests;
    uint32_t windowSize = 0;
};

/// Decides which frames to decode, so that every output, early or late, finds its own. Any thread may use it.
class PreloadStrategySet {
public:
    /// A rate that is not positive and finite changes nothing.
    void setFrameRate(double framesPerSecond);
    void setDelayRange(DelayRange delays);
    /// Where the transport stands now. Playback requests ask for it again each time they are repeated.
    void setReference(const FrameRef& reference);

    /// The requests must not outlive the set.
    PreloadPlan plan(PreloadStrategy strategy) const;

private:
    struct TimeState {
        FrameRef reference;
        DelayRange delays;
        double frameDuration = 0.2;
    };

    TimeState timeState() const;
    static PreloadPlan planLocating(const TimeState& state);
    static PreloadPlan planScrubbing(const TimeState& state);
    PreloadPlan planPlayback(const TimeState& state) const;

    mutable std::mutex mutex_;
    TimeState state_;
};

} // namespace Tollerwyn::Video
