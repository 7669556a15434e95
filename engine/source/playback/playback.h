#pragma once

#include "engine/source/output/frame_provider.h"
#include "morvelt/iptr.h"
#include "morvelt/playback_model.h"
#include "morvelt/playlist.h"

namespace Tollerwyn::Video {

/// The playback service of one player. Any thread may use it.
struct IPlayback {
    virtual ~IPlayback() = default;

    virtual IPlaybackModel& getPlaybackModel() = 0;
    virtual IFrameProvider& getClockCore() = 0;
    /// The picture follows at the next refresh.
    virtual void addRegistrant(IUnknown* registrant) = 0;
    virtual void removeRegistrant(IUnknown* registrant) = 0;
    /// False while frames are rendered on request.
    virtual bool refreshRegistrant(IUnknown* registrant) = 0;
    virtual IPtr<IPlaylistEdit> createPlaylistEdit() = 0;
    virtual void stopClock() = 0;
};

} // namespace Tollerwyn::Video
