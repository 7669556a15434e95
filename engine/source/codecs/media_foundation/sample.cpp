/*
 * Connects Media Foundation samples with the engine's own sample objects. Times are copied between
 * the two, while the bytes stay in the native sample and are reached through a lock object. A
 * compressed sample carries such a lock as its buffer; a frame carries an image instead.
 */
#include "engine/source/codecs/media_foundation/sample.h"

#include "core/source/common/memory_buffers.h"

namespace Tollerwyn::Video {

using Platform::ComPtr;

SampleTimes readSampleTimes(IMFSample& sample, SampleTimeKind kind)
{
    SampleTimes times;
    LONGLONG value = 0;
    if (FAILED(sample.GetSampleDuration(&value)))
        return times;
    times.duration = value;
    if (FAILED(sample.GetSampleTime(&value)))
        return times;
    (kind == SampleTimeKind::Presentation ? times.presentationTime : times.decodeTime) = value;
    // An absent flag reads as false, so the key flag has a value whenever duration and time were
    // found.
    times.isKeyFrame = MFGetAttributeUINT32(&sample, MFSampleExtension_CleanPoint, FALSE) != FALSE;
    return times;
}

void writeSampleTimes(IMFSample& sample, const SampleTimes& times, SampleTimeKind kind)
{
    const auto& time = kind == SampleTimeKind::Presentation ? times.presentationTime : times.decodeTime;
    if (!time || FAILED(sample.SetSampleTime(*time)))
        return;
    // Asks whether the flag has a value, not whether it is true; a false flag is written too.
    if (times.duration && SUCCEEDED(sample.SetSampleDuration(*times.duration)) && times.isKeyFrame)
        sample.SetUINT32(MFSampleExtension_CleanPoint, *times.isKeyFrame);
}

Result MediaFoundationSampleLock::lock()
{
    // A second lock changes nothing and answers False, so the view already handed out stays valid.
    if (lock_)
        return Result::False;
    // A lock that could not map the bytes is removed at once, so that a present lock_ means mapped
    // bytes.
    if (!lock_.emplace(*sample_))
        lock_.reset();
    return okIf(lock_.has_value());
}

Result MediaFoundationSampleLock::unlock()
{
    // The length has to be set while the lock still exists. Unlocking without a lock is harmless
    // and answers Ok.
    if (lock_)
        lock_->setLength(lock_->capacity().size());
    lock_.reset();
    return Result::Ok;
}

MemoryBlock MediaFoundationSampleLock::data()
{
    return lock_ ? MemoryBlock{lock_->bytes().data(), lock_->bytes().size()} : MemoryBlock{};
}

MemoryBlock MediaFoundationSampleLock::capacity()
{
    return lock_ ? MemoryBlock{lock_->capacity().data(), lock_->capacity().size()} : MemoryBlock{};
}

// The base is built before the member, so the lock takes its own reference before sample is moved
// from. The body must therefore use sample_.
MediaFoundationSample::MediaFoundationSample(ComPtr<IMFSample> sample, const SampleTimes& times)
    : ImageFrame(createSampleTiming(times).get(), nullptr, makeObject<MediaFoundationSampleLock>(sample).get()),
      sample_(std::move(sample))
{
    writeSampleTimes(*sample_, times);
}

MediaFoundationSample::MediaFoundationSample(ComPtr<IMFSample> sample, IVideoImage* image)
    : ImageFrame(createSampleTiming(readSampleTimes(*sample)).get(), image, nullptr), sample_(std::move(sample))
{}

IPtr<IBufferImage> createMediaFoundationSampleImage(ComPtr<IMFSample> sample, int64_t frameCount)
{
    return makeObject<PlanarBufferImage>(frameCount, makeObject<MediaFoundationSampleLock>(std::move(sample)));
}

} // namespace Tollerwyn::Video
