#pragma once

#include "core/source/common/memory_block_allocator.h"
#include "graphics/filter/image_filter.h"

#include <optional>

namespace Tollerwyn::Video {

/// A filter that draws each frame into a new one from its own pool, with the same timing and colour codes.
/// One thread uses it at a time.
class FrameFilter : public Implements<IImageFilter> {
public:
    IMediaSample* process(IMediaSample* frame) final;
    IMediaAttributes* getOutputAttributes() final { return retained(outputAttributes_); }

protected:
    struct Output {
        PixelFormat format;
        Size size;
    };

    FrameFilter() { allocator_->ensureFramePool(); }

    /// Gets ready for this image, and answers what will become of it; nothing if it cannot be filtered.
    virtual std::optional<Output> prepare(IVideoImage& source) = 0;
    /// Both images are locked. The destination holds an older picture, so anything less than all of it is a failure.
    virtual bool draw(IVideoImage& source, IVideoImage& destination) = 0;

    IPtr<IMediaAttributes> outputAttributes_;

private:
    IPtr<IMediaSample> filter(IMediaSample* frame);

    IPtr<MemoryBlockAllocator> allocator_ = makeObject<MemoryBlockAllocator>();
};

} // namespace Tollerwyn::Video
