#pragma once

#include "morvelt/implements.h"
#include "morvelt/playlist.h"

#include <vector>

namespace Tollerwyn::Host {

using namespace Video;

/// A stretch of a video on the timeline, in seconds.
struct Clip {
    IPtr<IVideoStreamHandle> media;
    double start = 0;
    double end = 0;
    /// The media time that is shown at `start`.
    double offset = 0;
};

/// One video track of the project. The player reads it when it is told to refresh it.
class Track final : public Implements<IPlaylistClipProvider> {
public:
    /// The clips are in ascending order and do not overlap.
    explicit Track(std::vector<Clip> clips, int32_t layer = 0) : clips_(std::move(clips)), layer_(layer) {}

    void setClips(std::vector<Clip> clips) { clips_ = std::move(clips); }

    void forEachClip(void* context, ClipVisitor visit) override
    {
        for (const Clip& clip : clips_) {
            const PlaylistClipRecord record{clip.start, clip.end, clip.end - clip.start, clip.offset, clip.media.get()};
            if (!visit(context, &record))
                return;
        }
    }

    int32_t getLayer() override { return layer_; }

private:
    std::vector<Clip> clips_;
    int32_t layer_;
};

} // namespace Tollerwyn::Host
