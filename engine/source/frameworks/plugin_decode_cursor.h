#pragma once

#include "engine/source/frameworks/sample_access_base.h"

namespace Tollerwyn::Video {

/// What the planner needs to know of a sample of a host's track.
struct PlannedSample {
    int64_t presentationTime = kUnknownTime;
    /// Added to the sample's index it gives the sample that decoding must start from; 0 marks a sync sample.
    int16_t syncDelta = 0;
    /// No other sample refers to it.
    bool isDisposable = false;
};

/// A video track of a host's reader, as the planner sees it. Its answers never change.
struct IPlannedTrack : IUnknown {
    virtual int64_t sampleCount() = 0;
    /// The track's dependency value is not zero.
    virtual bool hasDependencies() = 0;
    /// Its table describes all samples by its first two entries.
    virtual bool isUniform() = 0;
    /// Asked only for samples that exist.
    virtual PlannedSample plannedSample(int64_t decodeIndex) = 0;
    /// kNoFrame outside the track.
    virtual int64_t decodeIndexOf(int64_t frameIndex) = 0;
    /// Reads through a sample reader of its own; null if the host gives none.
    virtual std::unique_ptr<SampleFetcher> openFetcher() = 0;
};

/// The sample access of such a track, which plans its runs from the host's sample table.
IPtr<IVideoSampleAccess> createPluginDecodeCursor(IPlannedTrack* track, IVideoDecoder* decoder);

} // namespace Tollerwyn::Video
