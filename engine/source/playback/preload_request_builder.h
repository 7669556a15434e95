#pragma once

#include "engine/source/playback/playlist_model.h"
#include "engine/source/playback/preload_task.h"
#include "engine/source/playback/sample_slot_ring.h"

namespace Tollerwyn::Video {

/// Turns the frame times of a task into slots, decoding the frames that the ring does not have yet.
class PreloadRequestBuilder {
public:
    PreloadRequestBuilder(PlaylistModel& playlist, SampleSlotRing& ring) : playlist_(playlist), ring_(ring) {}

    /// True if it committed the slots. One whose frame cannot be decoded has no picture.
    bool run(PreloadTask& task);

private:
    PlaylistModel& playlist_;
    SampleSlotRing& ring_;
};

} // namespace Tollerwyn::Video
