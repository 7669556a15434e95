/*
 * Gathers what a filter request needs from the attributes of a source and a target, and writes it
 * back as component info. Only the fields that the requested types call for are read; the others
 * keep their zero defaults, and the writer passes those on as they are.
 */
#include "graphics/filter/filter_description.h"

#include "core/source/common/media_attr.h"
#include "core/source/common/media_info.h"

namespace Tollerwyn::Video {

ImageFilterDescription ImageFilterDescription::read(ImageFilterType types, AttributeSetRef source,
                                                    AttributeSetRef target)
{
    ImageFilterDescription description{.types = types};
    if (includes(types, ImageFilterType::Conversion)) {
        MediaAttr::getVideoPixelFormat(source, description.sourceFormat);
        MediaAttr::getVideoPixelFormat(target, description.targetFormat);
    }
    if (includes(types, ImageFilterType::Scaling)) {
        MediaAttr::getImgDisplaySize(source, description.displaySize);
        MediaAttr::getImgSize(source, description.imageSize);
        MediaAttr::getImageAspectRatio(source, description.aspectRatio);
        MediaAttr::getVideoPixelFormat(source, description.sourceFormat);
        MediaAttr::getCleanAperture(source, description.aperture);
        Size& targetSize = description.targetDisplaySize;
        MediaAttr::getImgDisplaySize(target, targetSize);
        // One zero side is enough to discard the target's size: 640 by 0 is replaced whole by the
        // source's image size, whose width is then adjusted by the aspect ratio.
        if (targetSize.width == 0 || targetSize.height == 0) {
            targetSize = description.imageSize;
            widthFromAspectRatio(targetSize, description.aspectRatio);
        }
    }
    return description;
}

IPtr<IMediaAttributes> ImageFilterDescription::writeComponentInfo() const
{
    IPtr<IMediaAttributes> info = createComponentInfoAttributes({"Tollerwyn", "ImageFilter", "1.0.0.0"});
    // After a conversion the frames have the target's format; scaling alone keeps the source's.
    MediaAttr::setVideoPixelFormat(info, includes(types, ImageFilterType::Conversion) ? targetFormat : sourceFormat);
    MediaAttr::setImgDisplaySize(info, displaySize);
    MediaAttr::setImgSize(info, imageSize);
    MediaAttr::setImageAspectRatio(info, aspectRatio);
    MediaAttr::setCleanAperture(info, aperture);
    return info;
}

} // namespace Tollerwyn::Video
