/*
 * Works out which image filters turn source frames into target frames, and writes the attributes
 * that describe each step. planImageFilters reads both sets, has fitDisplayAspect settle the
 * sizes, then compares source with target to choose the filter bits. makeFilterStepFormats takes
 * the finished plan with some or all of those bits, so one plan serves a combined filter as well
 * as a row of separate ones.
 */
#include "engine/source/frameworks/filter_plan.h"

#include "core/source/common/media_attr.h"

#include <algorithm>
#include <cmath>

namespace Tollerwyn::Video {

namespace {

int32_t roundUpToEven(double value)
{
    // Rounds to the nearest whole number, then lifts an odd one to the next even: 404.4 gives 404,
    // 405.4 gives 406. The cap keeps the cast in range.
    return static_cast<int32_t>(std::min<int64_t>(std::llround(value) + 1, INT32_MAX) & ~1);
}

/// The largest size of that picture's aspect inside the canvas; all of it if less than a pixel would be spare.
Size fitInto(Size canvas, Size picture)
{
    double width = canvas.width;
    double height = canvas.height;
    // A picture without a size gets the whole canvas, and the divisions below need both sides to
    // be nonzero.
    if (picture.width > 0 && picture.height > 0) {
        const double aspect = static_cast<double>(picture.width) / picture.height;
        // At most one side shrinks. A 640x480 picture in a 1920x1080 canvas would need a height of
        // 1440, so the width is cut to 1440 instead.
        if (height - width / aspect >= 1.0)
            height = width / aspect;
        else if (width - height * aspect >= 1.0)
            width = height * aspect;
    }
    return {roundUpToEven(width), roundUpToEven(height)};
}

} // namespace

void fitDisplayAspect(FilterPlan& plan, AttributeSetRef source, AttributeSetRef target)
{
    AspectRatio ratio{1, 1};
    MediaAttr::getImgDisplaySize(source, plan.sourceDisplaySize);
    MediaAttr::getImgSize(source, plan.sourceSize);
    MediaAttr::getImageAspectRatio(source, ratio);
    MediaAttr::getVideoPixelFormat(source, plan.sourceFormat);
    MediaAttr::getCleanAperture(source, plan.sourceAperture);
    MediaAttr::getVideoInternalScalingModes(target, plan.scalingMode);
    MediaAttr::getImgDisplaySize(target, plan.targetSize);

    if (plan.scalingMode == kScalingModeFit) {
        Size picture = plan.sourceDisplaySize;
        widthFromAspectRatio(picture, ratio);
        plan.canvasSize = plan.targetSize;
        plan.targetSize = fitInto(plan.canvasSize, picture);
    } else if (plan.targetSize.width == 0 || plan.targetSize.height == 0) {
        plan.targetSize = plan.sourceSize;
        widthFromAspectRatio(plan.targetSize, ratio);
    }
}

FilterPlan planImageFilters(AttributeSetRef source, AttributeSetRef target)
{
    FilterPlan plan;
    MediaAttr::getVideoPixelFormat(target, plan.targetFormat);
    // Has to come before the tests below, which compare the target size that it settles.
    fitDisplayAspect(plan, source, target);
    if (plan.targetSize != plan.sourceDisplaySize || plan.scalingMode != 0)
        plan.filterBits = plan.filterBits | ImageFilterType::Scaling;
    // A target that names no format takes the source's as it is.
    if (plan.targetFormat != PixelFormat{} && plan.targetFormat != plan.sourceFormat)
        plan.filterBits = plan.filterBits | ImageFilterType::Conversion;
    if (plan.scalingMode == kScalingModeFit && plan.targetSize != plan.canvasSize)
        plan.filterBits = plan.filterBits | ImageFilterType::Fit;
    return plan;
}

Result makeFilterStepFormats(const FilterPlan& plan, ImageFilterType types, AttributeSetRef input,
                             AttributeSetRef output)
{
    bool stored = true;
    // The write is done before its result is folded in, so one failure does not keep the later
    // writes from happening.
    const auto store = [&](Result result) { stored &= result == Result::Ok; };

    store(MediaAttr::setImageFilterTypes(input, static_cast<int32_t>(types)));
    const bool converts = includes(types, ImageFilterType::Conversion);
    const bool scales = includes(types, ImageFilterType::Scaling);
    if (converts || scales) {
        // A conversion on its own runs after scaling, so its input already has the new size: going
        // from 1920x1080 to 1280x720, it is told 1280x720.
        const bool scaledBefore = !scales && includes(plan.filterBits, ImageFilterType::Scaling);
        store(MediaAttr::setVideoPixelFormat(input, plan.sourceFormat));
        if (!converts || plan.sourceDisplaySize != Size{})
            store(MediaAttr::setImgDisplaySize(input, scaledBefore ? plan.targetSize : plan.sourceDisplaySize));
    }
    if (converts)
        store(MediaAttr::setVideoPixelFormat(output, plan.targetFormat));
    if (scales)
        store(MediaAttr::setImgDisplaySize(output, plan.targetSize));
    // Run by itself this step comes last: it takes the fitted size, such as 1440x1080, and puts
    // out the whole canvas, such as 1920x1080.
    if (includes(types, ImageFilterType::Fit)) {
        store(MediaAttr::setVideoPixelFormat(input, plan.targetFormat));
        store(MediaAttr::setImgDisplaySize(input, plan.targetSize));
        store(MediaAttr::setImgDisplaySize(output, plan.canvasSize));
    }
    return okIf(stored);
}

} // namespace Tollerwyn::Video
