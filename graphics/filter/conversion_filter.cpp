/*
 * Converts frames to one pixel format, fixed when the filter is made. The base class calls
 * prepare() for the output's format and size, then draw() with both images locked. draw() runs a
 * transfer job on the executor that was taken from the context; the first frame makes that job,
 * and later ones use it again.
 */
#include "graphics/filter/conversion_filter.h"

#include "core/source/common/media_attr.h"
#include "graphics/filter/frame_filter.h"
#include "graphics/transfer/frame_transfer_job.h"

namespace Tollerwyn::Video {

namespace {

class PixelFormatConversionFilter final : public FrameFilter {
public:
    PixelFormatConversionFilter(IPtr<IParallelExecutor> executor, PixelFormat format)
        : executor_(std::move(executor)), format_(format)
    {
        outputAttributes_ = createMediaAttributes();
        MediaAttr::setVideoPixelFormat(outputAttributes_, format);
    }

private:
    std::optional<Output> prepare(IVideoImage& source) override
    {
        const Size size = apertureInPicture(source).size();
        // An empty aperture leaves nothing to draw, so the frame is refused and process() answers
        // null.
        return size.isEmpty() ? std::nullopt : std::optional(Output{format_, size});
    }

    bool draw(IVideoImage& source, IVideoImage& destination) override
    {
        if (!job_)
            job_ = FrameTransferJob::create(source.size());
        // The order matters: the job needs its images before it runs, and its failure flag is read
        // only after the run.
        return job_->prepare(&source, &destination) == Result::Ok && executor_->execute(*job_) == Result::Ok &&
               !job_->hasFailed();
    }

    IPtr<IParallelExecutor> executor_;
    PixelFormat format_;
    std::unique_ptr<FrameTransferJob> job_;
};

} // namespace

IPtr<IImageFilter> createPixelFormatConversionFilter(IUnknown* context, IMediaAttributes* target)
{
    IPtr<IParallelExecutor> executor = query<IParallelExecutor>(context);
    const std::optional<PixelFormat> format = MediaAttr::getVideoPixelFormat(target);
    if (!executor || !format)
        return nullptr;
    return makeObject<PixelFormatConversionFilter>(std::move(executor), *format);
}

} // namespace Tollerwyn::Video
