#pragma once

#include "engine/source/frameworks/video_access_stream.h"
#include "morvelt/media_source.h"

#include <memory>
#include <span>

namespace Tollerwyn::Video {

/// One media that clips use, with the stream that they share.
struct PlaylistMediaFormat {
    IPtr<IVideoStreamHandle> media;
    double frameRate = 0;
    /// Null if it could not be opened.
    IPtr<IVideoAccessStream> stream;

    int32_t frameAt(double mediaTime) const;
    double timeOf(int64_t frame) const { return static_cast<double>(frame) / frameRate; }
};

/// A stretch of one media on the timeline, in seconds.
struct PlaylistEntry {
    double start = 0;
    double end = 0;
    /// The media time at `start`.
    double offset = 0;
    std::shared_ptr<const PlaylistMediaFormat> format;

    double toMediaTime(double time) const { return time - start + offset; }
    double toTimelineTime(double mediaTime) const { return start - offset + mediaTime; }
};

/// In ascending order and without overlap.
using PlaylistEntries = std::vector<PlaylistEntry>;

/// What is shown at one time.
struct PlaylistLookupResult {
    int32_t frame = 0;
    double frameStart = 0;
    /// The end of the frame; in a gap the start of the next entry, or 0 if there is none.
    double validUntil = 0;
    /// Null if there is nothing to show.
    IPtr<IVideoAccessStream> stream;
};

/// What is visible of some layers of clips.
class PlaylistTimeline {
public:
    using Layers = std::span<const PlaylistEntries* const>;

    PlaylistTimeline() = default;
    /// The topmost layer comes first.
    explicit PlaylistTimeline(Layers layers);

    PlaylistLookupResult lookup(double time) const;

private:
    void fill(Layers layers, double from, double to);
    const PlaylistEntry* findEntry(double time) const;
    double nextStart(double time) const;

    PlaylistEntries entries_;
};

} // namespace Tollerwyn::Video
