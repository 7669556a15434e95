#pragma once

#include "core/source/common/media_sample.h"
#include "morvelt/implements.h"

#include <optional>

namespace Tollerwyn::Video {

/// The values of an ISampleTiming; each may be missing.
struct SampleTimes {
    std::optional<int64_t> presentationTime;
    std::optional<int64_t> decodeTime;
    std::optional<int64_t> duration;
    std::optional<bool> isKeyFrame;

    bool isComplete() const { return presentationTime && decodeTime && duration && isKeyFrame; }
};

/// All missing for a null argument, and for a sample without timing.
SampleTimes timesOf(ISampleTiming* timing);
SampleTimes timesOf(IMediaSample* sample);

IPtr<ISampleTiming> createSampleTiming(const SampleTimes& times);
IPtr<ISampleTiming> createSampleTiming(int64_t presentationTime, int64_t decodeTime, int64_t duration, bool isKeyFrame);

} // namespace Tollerwyn::Video
