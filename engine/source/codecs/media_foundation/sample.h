#pragma once

#include "core/source/common/image_frame.h"
#include "core/source/common/sample_timing.h"
#include "platform/media_foundation.h"

#include <optional>

namespace Tollerwyn::Video {

/// Which of a sample's times travels as Media Foundation's one sample time.
enum class SampleTimeKind { Presentation, Decode };

/// Reads duration, time and key flag, in this order, up to the first that is missing.
SampleTimes readSampleTimes(IMFSample& sample, SampleTimeKind kind = SampleTimeKind::Presentation);
/// Writes time, duration and key flag, in this order, up to the first that is missing.
void writeSampleTimes(IMFSample& sample, const SampleTimes& times, SampleTimeKind kind = SampleTimeKind::Presentation);

/// The bytes of a sample as one run. Whoever locked it may have filled it, so unlocking makes the whole capacity the
/// length in use.
class MediaFoundationSampleLock final : public Implements<ILockableBuffer> {
public:
    explicit MediaFoundationSampleLock(Platform::ComPtr<IMFSample> sample) : sample_(std::move(sample)) {}

    Result lock() override;
    Result unlock() override;
    MemoryBlock data() override;
    MemoryBlock capacity() override;

private:
    Platform::ComPtr<IMFSample> sample_;
    std::optional<Platform::MediaBufferLock> lock_;
};

/// One of our samples whose data stays in a sample of Media Foundation.
class MediaFoundationSample final : public ImageFrame {
public:
    /// A compressed sample. The times are written into `sample` too.
    MediaFoundationSample(Platform::ComPtr<IMFSample> sample, const SampleTimes& times);
    /// A frame, with the times that `sample` has now. The image lies in its buffer.
    MediaFoundationSample(Platform::ComPtr<IMFSample> sample, IVideoImage* image);

    Result setTiming(ISampleTiming*) override { return Result::False; }
    void* nativeSample() override { return sample_.get(); }

private:
    Platform::ComPtr<IMFSample> sample_;
};

/// Borrowed; null for a null sample and for one that is not Media Foundation's.
inline IMFSample* nativeSampleOf(IMediaSample* sample)
{
    return sample ? static_cast<IMFSample*>(sample->nativeSample()) : nullptr;
}

/// A block of sound with one plane, in a sample. Only its first view has the sample's length; later ones have its
/// capacity, so go by the frame count.
IPtr<IBufferImage> createMediaFoundationSampleImage(Platform::ComPtr<IMFSample> sample, int64_t frameCount);

} // namespace Tollerwyn::Video
