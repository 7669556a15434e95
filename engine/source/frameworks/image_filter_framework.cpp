/*
 * Offers pixel format conversion and scaling as one filter framework. probe tests a request
 * against the supported formats and answers a fixed score if it can be met; createFilter builds a
 * chain from the requested kinds. Both work on a copy of the source attributes, which is updated
 * from step to step, so the caller's set stays unchanged.
 */
#include "engine/source/frameworks/image_filter_framework.h"

#include "core/source/common/media_attr.h"
#include "graphics/filter/filter_chain.h"
#include "graphics/filter/filter_description.h"

#include <algorithm>

namespace Tollerwyn::Video {

namespace {

bool canConvert(PixelFormat source, PixelFormat target)
{
    using enum PixelFormat;
    constexpr PixelFormat kSourcesAndTargets[] = {Uyvy, Yuy2, Nv12, Bgra, Argb, Rgba, Abgr};
    constexpr PixelFormat kOnlySources[] = {Planar420, Planar422, Planar411, Planar422P10, P010, P210, P016, P216};
    // The formats in kOnlySources can be read but not produced: P010 to Nv12 passes, Nv12 to P010
    // does not.
    return std::ranges::count(kSourcesAndTargets, target) &&
           (std::ranges::count(kSourcesAndTargets, source) || std::ranges::count(kOnlySources, source));
}

IPtr<IMediaAttributes> copyOf(IMediaAttributes* set)
{
    IPtr<IMediaAttributes> copy = createMediaAttributes();
    copyMediaAttributes(set, copy);
    return copy;
}

} // namespace

Result ImageFilterFramework::probe(IUnknown*, int32_t* score, IMediaAttributes* source, IMediaAttributes* target)
{
    using enum ImageFilterType;
    const auto bits = MediaAttr::getImageFilterTypes(source);
    // A set without the filter types attribute is a bad argument, while types that are not handled
    // here, such as Fit alone, are a plain refusal.
    if (!bits)
        return Result::InvalidArgument;
    const ImageFilterType requested{*bits};
    if (requested == None || !includes(Conversion | Scaling, requested))
        return Result::False;

    const IPtr<IMediaAttributes> current = copyOf(source);
    if (includes(requested, Conversion)) {
        const auto conversion = ImageFilterDescription::read(Conversion, current, target);
        if (!canConvert(conversion.sourceFormat, conversion.targetFormat))
            return Result::False;
        copyMediaAttributes(conversion.writeComponentInfo(), current);
    }
    if (includes(requested, Scaling) &&
        !hasScalerForFormat(ImageFilterDescription::read(Scaling, current, target).sourceFormat))
        return Result::False;
    *score = ProbeScore::kBuiltIn;
    return Result::Ok;
}

IImageFilter* ImageFilterFramework::createFilter(IUnknown* context, IMediaAttributes* source, IMediaAttributes* target)
{
    // A missing attribute counts as no types at all, so no kind applies and the answer is null.
    const ImageFilterType requested{MediaAttr::getImageFilterTypes(source).value_or(0)};
    const IPtr<IMediaAttributes> current = copyOf(source);
    IPtr<ImageFilterChain> chain = makeObject<ImageFilterChain>();
    for (ImageFilterKind* kind : std::initializer_list<ImageFilterKind*>{&scaling_, &conversion_}) {
        if (!includes(requested, kind->filterTypes()))
            continue;
        if (IPtr<IImageFilter> filter = kind->createFilter(context, current.get(), target)) {
            // The next kind starts from what this filter puts out, so a conversion after scaling
            // is set up for the scaled frames.
            copyMediaAttributes(adopt(filter->getOutputAttributes()), current);
            chain->addFilter(std::move(filter));
        }
    }
    // An empty chain is not handed out: null lets the filter manager go on to the next framework.
    return chain->isEmpty() ? nullptr : chain.take();
}

} // namespace Tollerwyn::Video
