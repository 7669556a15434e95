#include "engine/source/codecs/decoder/codec_stream_info.h"

#include "core/source/common/color_matrix.h"
#include "core/source/common/media_attr.h"

namespace Tollerwyn::Video {

using namespace MediaAttr;

namespace {

bool writePicture(AttributeSetRef set, const CodecStreamInfo& info, bool withColors)
{
    return allStored({setImgSize(set, info.codedSize), setImgDisplaySize(set, info.displaySize),
                      setCleanAperture(set, info.cleanAperture),
                      withColors ? setImgColor(set, info.colorCodes) : Result::Ok});
}

bool sameText(const char* found, std::string_view wanted)
{
    return found && found == wanted;
}

} // namespace

bool CodecStreamInfo::readPicture(AttributeSetRef format, AttributeSetRef output)
{
    if (getImgSize(format, codedSize) != Result::Ok)
        return false;
    if (getImgDisplaySize(format, displaySize) != Result::Ok)
        displaySize = codedSize;
    if (getCleanAperture(format, cleanAperture) != Result::Ok)
        cleanAperture = Rect::of(codedSize);
    const bool requested = getImgColor(output, colorCodes) == Result::Ok;
    const bool described = !requested && getImgColor(format, colorCodes) == Result::Ok;
    if (!requested && !described)
        colorCodes = defaultColorCodes(displaySize);
    colorsStated = requested || (described && !getImgColorUnstated(format).value_or(false));
    return true;
}

IPtr<IMediaAttributes> CodecStreamInfo::makeMediaInfo(const ComponentInfo& component, bool withColors) const
{
    const IPtr<IMediaAttributes> set = createComponentInfoAttributes(component);
    return writePicture(set, *this, withColors) && setVideoPixelFormat(set, pixelFormat) == Result::Ok ? set : nullptr;
}

IPtr<IMediaAttributes> CodecStreamInfo::makeConverterTarget(bool withColors) const
{
    const IPtr<IMediaAttributes> set = createMediaAttributes();
    const bool stored = writePicture(set, *this, withColors) &&
                        allStored({setVideoCodecID(set, codecType), setVideoCodecFourCC(set, codecId)});
    return stored ? set : nullptr;
}

FrameRequest::Fields CodecStreamInfo::frameFields(uint32_t alignment) const
{
    return {pixelFormat, codedSize, displaySize, cleanAperture, colorCodes, alignment};
}

ConverterKind rankDecoderVendor(AttributeSetRef format, const ComponentInfo& component)
{
    const bool isOwn = sameText(getVideoVendorName(format), component.vendorName) &&
                       sameText(getVideoVendorSDKName(format), component.sdkName);
    return isOwn ? ConverterKind::PassThrough : ConverterKind::Copy;
}

} // namespace Tollerwyn::Video
