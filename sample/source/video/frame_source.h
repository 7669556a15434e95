#pragma once

#include "core/source/common/media_sample.h"
#include "morvelt/draw_handler.h"
#include "morvelt/iptr.h"

#include <span>

namespace Tollerwyn::Video {

/// When a frame is shown. It serves every timeline time t with start <= t < end.
struct FrameTiming {
    double mappedStart = 0;
    double start = 0;
    double mappedEnd = 0;
    double end = 0;

    constexpr bool holds(double time) const { return start <= time && time < end; }
};

/// Holds no time at all, so that an answer which carries it is never served again from a cache.
inline constexpr FrameTiming kTimingOfNoTime{0.0, 1.0e15, 0.0, 0.0};

/// A frame that was found may still be null: the timeline has no picture there.
struct SourceFrame {
    bool found = false;
    IPtr<IMediaSample> frame;
    FrameTiming timing;
};

/// Where the texture manager gets decoded frames.
struct IFrameSource {
    static constexpr uint32_t kNoTimeout = 0xFFFFFFFF;

    virtual ~IFrameSource() = default;
    /// The frame at the request's second position, waiting while a preload of the same serial covers it. A still may be
    /// answered with the frame of a place that the transport passed, but not with one that starts at a time in `held`:
    /// the caller has those already.
    virtual SourceFrame read(const FrameRef& request, uint32_t timeoutMs, std::span<const double> held) = 0;
};

} // namespace Tollerwyn::Video
