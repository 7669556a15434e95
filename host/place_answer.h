#pragma once

#include "morvelt/draw_handler.h"

#include <mutex>

namespace Tollerwyn::Host {

/// Whether the player has drawn its picture for a place of the stopped transport. That picture is the module's answer
/// for the place: its frame, or none where the frame cannot be decoded. A user who waits for the picture before
/// pressing play waits for either, never for a frame that will not come.
class PlaceAnswer {
public:
    /// On the presenting thread: a picture was drawn for that.
    void observe(const Video::FrameRef& drawnFor)
    {
        if (drawnFor.running || drawnFor.serial == 0)
            return;
        const std::lock_guard lock(mutex_);
        answered_ = drawnFor.position;
        hasAnswered_ = true;
    }

    /// Whether the last picture of the stopped transport was drawn for that place.
    bool hasAnswered(double position)
    {
        constexpr double kSamePlace = 1e-5;
        const std::lock_guard lock(mutex_);
        return hasAnswered_ && answered_ > position - kSamePlace && answered_ < position + kSamePlace;
    }

private:
    std::mutex mutex_;
    double answered_ = 0;
    bool hasAnswered_ = false;
};

} // namespace Tollerwyn::Host
