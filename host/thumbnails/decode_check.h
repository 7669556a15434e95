#pragma once

#include "host/media_file.h"

#include <atomic>
#include <thread>

namespace Tollerwyn::Host {

/// Asks the decoder, on a thread of its own, for the frames of a range one by one, until one of them comes. Its
/// verdict is the decoder's own: a frame that is slow to show is no failure.
class DecodeCheck {
public:
    /// The frames from `first` up to `end`, counted from 0.
    DecodeCheck(const Application& application, const VideoStream& video, int64_t first, int64_t end);
    /// Stops asking.
    ~DecodeCheck();
    DecodeCheck(const DecodeCheck&) = delete;
    DecodeCheck& operator=(const DecodeCheck&) = delete;

    /// Whether the decoder has failed on every frame of the range. False until it has been asked for all of them.
    bool failedOnEvery() const { return failedOnEvery_; }

private:
    void run(const Application& application, const VideoStream& video, int64_t first, int64_t end);

    std::atomic<bool> stopped_ = false;
    std::atomic<bool> failedOnEvery_ = false;
    std::thread thread_;
};

} // namespace Tollerwyn::Host
