/*
 * Serves single decoded frames by index and, while active, decodes ahead. getFrame() asks
 * sampleAt(), which reads from the current batch, moves on to the next or starts afresh;
 * startBatch() gives the decoding to the thread or, without one, does it at once. No frame comes
 * before open() has set a stream. The thread's callbacks change only isPending_, under mutex_, and
 * a batch may be read once waitForBatch() has returned.
 */
#include "engine/source/thumbnail/thumbnail_factory.h"

#include "engine/source/playback/frame_list.h"
#include "engine/source/thumbnail/thumbnail_frame.h"
#include "engine/source/thumbnail/thumbnail_tasks.h"
#include "engine/source/thumbnail/thumbnail_thread.h"

#include <numeric>

namespace Tollerwyn::Video::Thumbnail {

namespace {

constexpr int64_t kFramesPerActiveBatch = 8;

/// Consecutive frames that are decoded together. Their list is the decode group's until the batch has been waited for.
struct ThumbnailFrameBatch {
    int64_t first = 0;
    int64_t end = 0;
    IPtr<FrameList> frames;

    // Half open, so an empty batch, from 0 to 0, does not even cover frame 0.
    bool covers(int64_t index) const { return index >= first && index < end; }
};

int32_t roundUpToEven(int32_t length)
{
    // 5 becomes 6, and 6 stays 6. The sum is unsigned because adding 1 to the largest int32_t
    // would overflow.
    return static_cast<int32_t>((static_cast<uint32_t>(length) + 1) & ~1u);
}

/// At most one batch is pending at a time, and it is never the current one once an operation has returned.
class ThumbnailFactory final : public Implements<IThumbnailFactory>, private IThumbnailRequestCallback {
public:
    ~ThumbnailFactory() override
    {
        // A pending batch has this object as its callback, so it must end while the object is
        // still whole.
        if (thread_)
            thread_->cancelPending();
    }

    Result open(IUnknown* source, const Size* size) override
    {
        const auto handle = query<IVideoStreamHandle>(source);
        if (!handle || !size)
            return Result::Unexpected;
        return guarded(Result::Unexpected, [&] {
            // A pending group still decodes from the old stream, so it has to end before that is
            // replaced.
            dropBatches();
            stream_ = adopt(handle->openAccessStream());
            const auto format = makeThumbnailOpenAttributes({roundUpToEven(size->width), roundUpToEven(size->height)});
            return stream_ && stream_->open(format.get()) == Result::Ok ? Result::Ok : Result::Unexpected;
        });
    }

    IThumbnailFrame* getFrame(int32_t frameIndex) override
    {
        return guarded<IThumbnailFrame*>(nullptr, [&] {
            IMediaSample* sample = stream_ ? sampleAt(frameIndex) : nullptr;
            return sample ? createThumbnailFrame(*sample).take() : nullptr;
        });
    }

    Result releaseObject(IUnknown* object) override
    {
        if (!stream_)
            return Result::Unexpected;
        adopt(object).reset();
        return Result::Ok;
    }

    Result setActive(bool active) override
    {
        if (std::exchange(isActive_, active) != active)
            waitForBatch();
        if (active && !thread_)
            guarded([&] { thread_ = ThumbnailThread::create(); });
        return okIf(active);
    }

private:
    // While active, a first request for 40 decodes 40 to 47 and waits. One for 41 then starts 48
    // to 55 ahead, and one for 48 makes those current and starts 56 to 63. The result is borrowed
    // from current_; it is null if the batch could not be started.
    IMediaSample* sampleAt(int64_t index)
    {
        if (current_.covers(index)) {
            if (isActive_ && !next_.frames)
                next_ = startBatch(current_.end);
        } else if (next_.covers(index)) {
            // Until then the thread may be filling this list, and isPending_ can stand for one
            // batch only.
            waitForBatch();
            current_ = std::exchange(next_, {});
            next_ = startBatch(current_.end);
        } else {
            dropBatches();
            current_ = startBatch(index);
            waitForBatch();
        }
        return current_.covers(index) ? current_.frames->packages.at(index - current_.first).frame.get() : nullptr;
    }

    /// Empty on failure. Without a thread it is decoded here.
    ThumbnailFrameBatch startBatch(int64_t first)
    {
        if (first < 0)
            return {};
        std::vector<int64_t> indices(isActive_ ? kFramesPerActiveBatch : 1);
        std::iota(indices.begin(), indices.end(), first);
        const auto frames = makeObject<FrameList>(indices);
        const auto group = adopt(stream_->createDecodeTaskGroup(frames.get(), false));
        if (!group)
            return {};
        if (thread_) {
            // Held across the call, so that even an immediate callback clears the flag after it is
            // set. A refused request gets no callback, so the flag must then be false.
            const std::lock_guard lock(mutex_);
            isPending_ =
                thread_->addRequest({.kind = PreloadRequest::Kind::Prepared, .callback = this, .taskGroup = group});
        } else {
            TaskControl uninterrupted;
            group->execute(&uninterrupted);
        }
        return {first, indices.back() + 1, frames};
    }

    void waitForBatch()
    {
        std::unique_lock lock(mutex_);
        batchEnded_.wait(lock, [&] { return !isPending_; });
    }

    void dropBatches()
    {
        waitForBatch();
        current_ = next_ = {};
    }

    void onDone(uint32_t, Cache* cache) override { onFailed(cache); }
    void onFailed(Cache*) override
    {
        const std::lock_guard lock(mutex_);
        isPending_ = false;
        batchEnded_.notify_all();
    }

    IPtr<IVideoAccessStream> stream_;
    bool isActive_ = false;
    ThumbnailFrameBatch current_;
    ThumbnailFrameBatch next_;

    std::mutex mutex_; ///< Taken before the thread's.
    std::condition_variable batchEnded_;
    bool isPending_ = false;
    // Declared last and so destroyed first, while the mutex and condition that its callbacks use
    // still exist.
    std::unique_ptr<ThumbnailThread> thread_;
};

} // namespace

IPtr<IThumbnailFactory> createThumbnailFactory()
{
    return makeObject<ThumbnailFactory>();
}

} // namespace Tollerwyn::Video::Thumbnail
