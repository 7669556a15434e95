/*
 * Leads a decode task from the frame it wants to the samples it must feed. Cursors hold little
 * more than a fetcher; the run and the stash belong to the access, so a run goes on when another
 * cursor takes over. In a stream with groups, prepare plans the run, then each call of next lets
 * advance pick a decode index under the lock and reads that sample after the lock is released. In
 * a stream without groups the cursor maps the frame straight to its sample and leaves the run
 * alone.
 */
#include "engine/source/frameworks/sample_access_base.h"

#include <algorithm>

namespace Tollerwyn::Video {

constexpr size_t kStashCapacity = 10;

template <class Interface>
class SampleAccessBase::Cursor : public Implements<Interface> {
public:
    explicit Cursor(SampleAccessBase* access) : access_(access) {}

    void releaseReader() override { fetcher_.reset(); }

protected:
    IMediaSample* read(int64_t index)
    {
        // Also turns the kNoFrame of advance and decodeIndexOf into a null sample, without opening
        // a reader for it.
        if (index < 0 || index >= access_->sampleCount())
            return nullptr;
        if (!fetcher_)
            fetcher_ = access_->openFetcher();
        return fetcher_ ? fetcher_->read(index).take() : nullptr;
    }

    // Must stay declared before fetcher_, so that it is destroyed after it: a fetcher may refer to
    // the stream that the access keeps alive.
    const IPtr<SampleAccessBase> access_;

private:
    std::unique_ptr<SampleFetcher> fetcher_;
};

class SampleAccessBase::SyncFrameCursor final : public Cursor<ISyncFrameCursor> {
public:
    using Cursor::Cursor;

    IMediaSample* sampleAt(int64_t frameIndex) override { return read(access_->decodeIndexOf(frameIndex)); }
};

class SampleAccessBase::GopFrameCursor final : public Cursor<IGopFrameCursor> {
public:
    using Cursor::Cursor;

    int64_t prepare(int64_t frameIndex, int64_t followingFrameIndex) override
    {
        return access_->prepare(frameIndex, followingFrameIndex);
    }
    bool stepBack() override { return access_->stepBack(); }
    IMediaSample* next() override { return read(access_->advance()); }
    int64_t firstWholeTime() override { return access_->firstWholeTime(); }
};

Result SampleAccessBase::createCursor(IFrameCursor** cursor)
{
    if (!cursor)
        return Result::InvalidArgument;
    if (hasGroups())
        *cursor = makeObject<GopFrameCursor>(this).take();
    else
        *cursor = makeObject<SyncFrameCursor>(this).take();
    return Result::Ok;
}

Result SampleAccessBase::getDecoder(IVideoDecoder** decoder)
{
    if (!decoder)
        return Result::InvalidArgument;
    std::lock_guard lock(mutex_);
    *decoder = retained(decoder_);
    return decoder_ ? Result::Ok : Result::NoInterface;
}

void SampleAccessBase::stashFrame(IMediaSample* frame, int64_t presentationTime)
{
    StashedFrame entry{presentationTime, adopt(frame)};
    std::lock_guard lock(mutex_);
    // The frame stashed first makes room, whatever its presentation time.
    if (stash_.size() == kStashCapacity)
        stash_.pop_front();
    stash_.push_back(std::move(entry));
}

IMediaSample* SampleAccessBase::takeFrame(int64_t presentationTime)
{
    std::lock_guard lock(mutex_);
    // Requests are expected to move forward. With 100, 200 and 300 in the stash, asking for 200
    // drops 100, hands out 200 and leaves 300. The earlier frames go even if the one asked for is
    // not found.
    std::erase_if(stash_, [&](const StashedFrame& entry) { return entry.presentationTime < presentationTime; });
    const auto found = std::ranges::find(stash_, presentationTime, &StashedFrame::presentationTime);
    if (found == stash_.end())
        return nullptr;
    IMediaSample* frame = found->frame.take();
    stash_.erase(found);
    return frame;
}

void SampleAccessBase::clearStash()
{
    std::lock_guard lock(mutex_);
    stash_.clear();
}

Result SampleAccessBase::setDecoder(IVideoDecoder* decoder)
{
    // The old decoder, which may be slow to shut down, goes after the lock.
    IPtr<IVideoDecoder> other(decoder);
    std::lock_guard lock(mutex_);
    stash_.clear();
    run_ = {};
    std::swap(decoder_, other);
    return Result::Ok;
}

int64_t SampleAccessBase::prepare(int64_t frameIndex, int64_t followingFrameIndex)
{
    if (frameIndex != kNoFrame)
        learnAbout(decodeIndexOf(frameIndex));
    std::lock_guard lock(mutex_);
    if (frameIndex == kNoFrame) {
        run_ = {};
        return 0;
    }
    if (decodeIndexOf(frameIndex) == kNoFrame)
        return kNoFrame;

    // The plan compares the new frame with the target of the request before, so the run's fields
    // may be changed only after it. It runs under a mutex that is not recursive: an override must
    // not call back into a method that locks.
    const Plan next = plan(run_, frameIndex, followingFrameIndex);
    run_.limit = next.limit;
    run_.targetTime = presentationTimeOf(frameIndex);
    run_.targetFrame = frameIndex;
    run_.followingFrame = followingFrameIndex;
    if (!next.newRun)
        return frameIndex;
    // When the current run goes on, these keep their values and only the limit and the target
    // change.
    run_.start = run_.position = run_.origin = next.newRun->first;
    run_.end = next.newRun->end;
    return frameIndex + 1;
}

bool SampleAccessBase::stepBack()
{
    int64_t start = kNoFrame;
    {
        std::lock_guard lock(mutex_);
        start = run_.start;
    }
    if (start >= 1)
        learnAbout(start - 1);
    std::lock_guard lock(mutex_);
    // Tested again because setDecoder may have ended the run while the lock was open. The test
    // covers both kNoFrame and sample 0, which has nothing before it.
    if (run_.start < 1)
        return false;
    // The end and the limit stay, so the run feeds the earlier group and then goes on to the same
    // target.
    run_.start = run_.position = run_.origin = decodeRange(run_.start - 1, run_.end).first;
    return true;
}

int64_t SampleAccessBase::firstWholeTime()
{
    std::lock_guard lock(mutex_);
    return run_.isActive() ? firstWholeTime(run_) : kUnknownTime;
}

int64_t SampleAccessBase::advance()
{
    std::lock_guard lock(mutex_);
    // Past the limit the run only pauses; a later prepare can raise the limit and go on from the
    // same position.
    if (!run_.isActive() || run_.position > run_.limit)
        return kNoFrame;
    const int64_t count = sampleCount();
    while (run_.position < count && canSkip(run_, run_.position))
        ++run_.position;
    // The run outlasts its last sample, so that the frames which the decoder still holds need no second one.
    if (run_.position >= count)
        return kNoFrame;

    const int64_t index = run_.position++;
    // With an end of 12, feeding sample 11 moves the position to 12, and start and end now
    // describe the group that holds sample 12. The origin stays, since the decoder was not started
    // anew.
    if (run_.position >= run_.end && run_.position < count) {
        const DecodeRange nextGroup = decodeRange(run_.position, kNoFrame);
        run_.start = nextGroup.first;
        run_.end = nextGroup.end;
    }
    return index;
}

} // namespace Tollerwyn::Video
