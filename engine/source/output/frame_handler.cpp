/*
 * Draws the picture for a moment of the timeline into a host target, scaled to fit and centred.
 * Each draw first brings a cache of one picture up to date from the linked stream, then draws the
 * cached sample, or the background colour if there is none. Close to the end of a frame, a running
 * or tagged draw looks ahead and fetches the next one early.
 */
#include "engine/source/output/frame_handler.h"

#include "engine/source/output/drawing_block.h"

#include <algorithm>
#include <cmath>

namespace Tollerwyn::Video {

namespace {

/// A time this close to the end of a frame, in seconds, is taken as the start of the next.
constexpr double kPlayingTolerance = 0.004;
constexpr double kRenderingTolerance = 0.00001;
// Added to the tolerance so that the shifted time falls past the end of the frame and not on it.
constexpr double kPastTheEnd = 0.000001;

/// The picture last fetched, and what it is good for.
struct FrameCache {
    IPtr<ITextureSample> sample;
    Size displaySize;
    Rect region;
    double start = 0;
    double end = 0;
    uint64_t serial = 0;
    uint64_t deviceHandle = 0;

    // The range is half-open: a time equal to the end belongs to the next picture. The sample is
    // not checked, so an answer without one also serves its time range.
    bool serves(const DrawContext& context) const
    {
        const double time = context.frame.secondPosition;
        return start <= time && time < end && serial == context.frame.serial && deviceHandle == context.deviceHandle;
    }
};

class FrameHandler final : public Implements<IDrawHandler> {
public:
    FrameHandler(std::shared_ptr<TextureStreamLink> stream, IFrameSizeListener* sizeListener)
        : stream_(std::move(stream)), sizeListener_(sizeListener)
    {}

    void draw(const DrawContext* context) override
    {
        IHostDrawTarget& target = *context->target;
        const auto drawing = query<IHostImageDrawing>(&target);
        if (drawing)
            update(*context);
        else
            cache_ = {};

        const DrawingBlock block(target);
        target.setFillColour(kBackgroundColour);
        if (cache_.sample) {
            drawSample(*drawing, fitPicture(cache_.displaySize, context->size));
        } else {
            const RectF area{0, 0, context->size.width, context->size.height};
            target.fillRect(&area, FillMode::Fill);
        }
    }

private:
    void update(const DrawContext& context)
    {
        FrameRef frame = context.frame;
        if (!cache_.serves(context)) {
            refresh(context, frame);
            return;
        }
        // A stopped transport shows the frame under the playhead, however often it is drawn.
        const double tolerance = frame.tag ? kRenderingTolerance : frame.running ? kPlayingTolerance : 0.0;
        // With a running, untagged frame that ends at 2.000 s and a time of 1.997 s, 0.003 s is
        // left, less than 0.004, so the time moves to 2.001001 s and the next frame is fetched.
        // When stopped and untagged, the tolerance is 0 and this returns.
        if (cache_.end - frame.secondPosition >= tolerance)
            return;
        for (double* time : {&frame.position, &frame.secondPosition, &frame.referenceTime})
            *time += tolerance + kPastTheEnd;
        refresh(context, frame);
        // At a low speed the next picture may still lie before the new frame; it must not go back to the old one.
        cache_.start = std::min(cache_.start, context.frame.secondPosition);
    }

    void refresh(const DrawContext& context, const FrameRef& frame)
    {
        const IPtr<ITextureStream> stream = stream_->get();
        const TextureSampleRef found = stream ? stream->query(frame, context.deviceHandle) : TextureSampleRef{};
        // The old picture stays in the cache and is drawn again.
        if (!found.valid)
            return;
        cache_ = {found.sample, {}, {}, found.timing.start, found.timing.end, frame.serial, context.deviceHandle};
        if (!cache_.sample)
            return;
        cache_.sample->getRegion(&cache_.region);
        if (cache_.sample->getDisplaySize(&cache_.displaySize) && cache_.displaySize != reportedSize_) {
            reportedSize_ = cache_.displaySize;
            if (sizeListener_)
                sizeListener_->viewSizeChanged(context.outputId, kTimelineSourceId, reportedSize_);
        }
    }

    void drawSample(IHostImageDrawing& drawing, const RectF& destination)
    {
        IPlaneImage* texture = cache_.sample->lockTexture();
        if (!texture)
            return;
        const Rect& region = cache_.region;
        const RectF source{double(region.x), double(region.y), double(region.width), double(region.height)};
        const IHostImageDrawing::Completion unlock = [](ITextureSample* sample) { sample->unlockTexture(); };
        // On Ok the unlocking is left to the completion; otherwise it has to happen here, or the
        // sample would stay locked.
        if (drawing.drawImage(texture, &source, &destination, 1.0, unlock, cache_.sample.get()) != Result::Ok)
            unlock(cache_.sample.get());
    }

    const std::shared_ptr<TextureStreamLink> stream_;
    IFrameSizeListener* const sizeListener_;
    FrameCache cache_;
    // Kept apart from the cache, so dropping the cache does not make the same size be reported
    // again.
    Size reportedSize_;
};

} // namespace

// A picture of 1920 by 1080 in an area of 1000 by 1000 is 562.5 high at full width, which leaves
// 437.5 units, so the result is x 0, y 219, width 1000, height 563. An empty picture gets the
// whole area, which also avoids a division by zero.
RectF fitPicture(Size picture, SizeF area)
{
    SizeF fitted = area;
    if (!picture.isEmpty()) {
        const double height = area.width * picture.height / picture.width;
        const double width = area.height * picture.width / picture.height;
        if (area.height - height >= 1.0)
            fitted.height = height;
        else if (area.width - width >= 1.0)
            fitted.width = width;
    }
    return {std::round((area.width - fitted.width) / 2), std::round((area.height - fitted.height) / 2),
            std::round(fitted.width), std::round(fitted.height)};
}

IPtr<IDrawHandler> createFrameHandler(std::shared_ptr<TextureStreamLink> stream, IFrameSizeListener* sizeListener)
{
    return makeObject<FrameHandler>(std::move(stream), sizeListener);
}

} // namespace Tollerwyn::Video
