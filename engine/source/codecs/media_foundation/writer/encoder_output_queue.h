#pragma once

#include "base/lock.h"
#include "core/source/common/wait_signal.h"
#include "platform/media_foundation.h"

#include <deque>

namespace Tollerwyn::Video {

/// Carries encoded samples from one thread to another, and holds the first back when the second falls behind.
class EncoderOutputQueue {
public:
    /// Waits for room. A closed queue drops the sample.
    void push(Platform::ComPtr<IMFSample> sample)
    {
        std::unique_lock lock(lock_);
        while (!closed_ && samples_.size() == kLimit)
            space_.wait(WaitSignal::kForever, lock);
        if (closed_)
            return;
        samples_.push_back(std::move(sample));
        sample_.signal();
    }

    /// Waits for a sample. Null once the queue is closed and empty.
    Platform::ComPtr<IMFSample> pop()
    {
        std::unique_lock lock(lock_);
        while (!closed_ && samples_.empty())
            sample_.wait(WaitSignal::kForever, lock);
        if (samples_.empty())
            return nullptr;
        Platform::ComPtr<IMFSample> oldest = std::move(samples_.front());
        samples_.pop_front();
        space_.signal();
        return oldest;
    }

    void close()
    {
        const FGuard guard(lock_);
        closed_ = true;
        space_.signal();
        sample_.signal();
    }

private:
    static constexpr size_t kLimit = 2;

    FLock lock_;
    WaitSignal space_;
    WaitSignal sample_;
    std::deque<Platform::ComPtr<IMFSample>> samples_;
    bool closed_ = false;
};

} // namespace Tollerwyn::Video
