#pragma once

#include "engine/source/module/services/task.h"
#include "engine/source/output/frame_provider.h"
#include "sample/source/video/frame_source.h"

namespace Tollerwyn::Video {

/// Which frames to decode, counted from a position of the transport.
struct SampleRequest {
    /// Asked whenever a task is made from the request.
    std::function<FrameRef()> reference;
    bool includeCurrent = false;
    /// The number of frames after the current one.
    uint32_t count = 0;
    /// Whether a locate to another place may stop it while it runs.
    bool interruptible = true;
    /// Dropped unless the outputs have read what was committed before, so that they pace a repeating request.
    bool noWait = false;
    double frameDuration = 0;
    uint32_t repeatIntervalMs = 0;
};

/// One run of a request, with its frames fixed on the timeline.
struct PreloadTask {
    /// The clock maps the times of a running transport.
    PreloadTask(const SampleRequest& request, IFrameProvider& clock);

    /// Whether it is to bring the frame of that time: it holds the time and has not been stopped.
    bool covers(double time) const;

    std::vector<FrameTiming> frames;
    uint64_t serial = 0;
    /// Whether it was asked for a running transport.
    bool ofPlay = false;
    const bool interruptible;
    bool noWait;
    /// An atomic flag: any thread may stop the task, also one that only reads it.
    mutable TaskControl control;
};

/// Hears of each task once when it is queued and once when it ends, or is stopped; the task lives at least from the one
/// call to the other. The calls come on any thread, and with locks of the preload held, but for the end of a task that
/// was not stopped: that comes on the preload's own thread, which holds none, so the observer may call back then.
struct IPreloadObserver {
    virtual void requestQueued(const PreloadTask& task) = 0;
    /// Its frames have been committed.
    virtual void requestFinished(const PreloadTask& task) = 0;
    virtual void requestDropped(const PreloadTask& task) = 0;

protected:
    ~IPreloadObserver() = default;
};

} // namespace Tollerwyn::Video
