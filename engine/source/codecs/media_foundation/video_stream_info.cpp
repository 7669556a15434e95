/*
 * Holds what is known of a video stream, first from the container and then from the transform.
 * `readVideoDecoderSettings` fills the record, `makeSampleTarget` turns it into instructions for
 * the stream converter, and `updateOutputFormat` replaces the geometry when the transform changes
 * its output type. The stated sizes are left alone by that update, since each new type is judged
 * against them.
 */
#include "engine/source/codecs/media_foundation/video_stream_info.h"

#include "core/source/common/color_matrix.h"
#include "engine/source/codecs/media_foundation/media_type_readers.h"
#include "engine/source/codecs/media_foundation/transforms.h"

#include <cmath>

namespace Tollerwyn::Video {

using namespace MediaAttr;

namespace {

/// Whether a frame is that picture, filled up to whole macroblocks. Those of interlaced video come in pairs.
bool isPadded(Size frame, Size picture)
{
    const auto within = [](int64_t padding, int64_t block) { return padding >= 0 && padding < block; };
    // For a 1920x1080 picture, a 1920x1088 frame has a padding of 0 and 8 and passes. 1936x1088
    // has 16 columns too many, and 1920x1072 is smaller than the picture, so both fail.
    return frame.width % 16 == 0 && frame.height % 16 == 0 && within(int64_t{frame.width} - picture.width, 16) &&
           within(int64_t{frame.height} - picture.height, 32);
}

/// The picture shown with the pixels of the container's display, or as it is where that would make it wider than any
/// stream's picture.
Size followAspect(Size display, Size stated, Size picture)
{
    constexpr double kWidest = 16384;
    if (stated.isEmpty() || display.isEmpty())
        return picture;
    // A stated 480x480 displayed as 720x480 gives pixels 1.5 wide. A picture 321 wide then comes
    // to 481.5, is cut to 481 and made even, 482; its height stays.
    const double pixelAspect = static_cast<double>(display.width) / stated.width * stated.height / display.height;
    const double width = std::floor(picture.width * pixelAspect);
    // Checked before the cast to `int32_t`, and written as a negation so that a NaN would fall
    // back to the picture too.
    if (!(width >= 1 && width < kWidest))
        return picture;
    const auto whole = static_cast<int32_t>(width);
    return {whole + whole % 2, picture.height};
}

} // namespace

// `selectOutputType` looks for this subtype both when the transform is opened and when its format
// changes, so frames keep one pixel format throughout.
std::optional<GUID> outputSubtypeFor(REFGUID input)
{
    if (input == MFVideoFormat_H264 || input == MFVideoFormat_MP4V || input == MFVideoFormat_H263)
        return MFVideoFormat_NV12;
    if (input == MFVideoFormat_MJPG)
        return MFVideoFormat_YUY2;
    return std::nullopt;
}

IPtr<IMediaAttributes> MediaFoundationVideoStreamInfo::makeSampleTarget() const
{
    IPtr<IMediaAttributes> target = makeConverterTarget();
    if (isH264() && !allStored({setVideoByteStreamFormat(target, ByteStreamFormat::StartCodes),
                                setVideoAvcCAtom(target, avcC.get())}))
        return nullptr;
    if (isMpeg4() && setVideoEsdsAtom(target, esds.get()) != Result::Ok)
        return nullptr;
    return target;
}

bool MediaFoundationVideoStreamInfo::updateOutputFormat(IMFMediaType& type)
{
    const auto subtype = readOutputSubtype(type);
    const auto frameSize = readFrameSize(type);
    // Both values are read before either is stored; that is what leaves the record unchanged on
    // failure.
    if (!subtype || !frameSize)
        return false;
    outputSubtype = *subtype;
    codedSize = *frameSize;
    // Not every transform owns up to its padding.
    const Size picture = isPadded(codedSize, statedSize) ? statedSize : codedSize;
    cleanAperture = readMinimumDisplayAperture(type).value_or(Rect::of(picture));
    const Size shown = picture == statedSize ? displaySize : followAspect(statedDisplaySize, statedSize, picture);
    displaySize = readGeometricApertureSize(type).value_or(shown);
    // The stream may know what the file does not say.
    if (!colorsStated)
        colorCodes = readStatedColorCodes(type, colorCodes);
    return true;
}

std::optional<MediaFoundationVideoStreamInfo> readVideoDecoderSettings(AttributeSetRef format, AttributeSetRef output)
{
    const auto inputSubtype = mfSubtypeFromCodecType(format);
    const auto outputSubtype = outputSubtypeFor(inputSubtype.value_or(GUID{}));
    const auto codecId = MfAttr::mfSubtypeToCodecId(mfSubtypeFromCodecId(format).value_or(GUID{}));
    const auto frameRate = MfAttr::getFrameRate(format);
    MediaFoundationVideoStreamInfo info;
    if (!info.readPicture(format, output) || !inputSubtype || !outputSubtype || !codecId || !frameRate)
        return std::nullopt;

    // Copied before a transform can replace `codedSize` and `displaySize`; `isPadded` and
    // `followAspect` later need the container's own values.
    info.statedSize = info.codedSize;
    info.statedDisplaySize = info.displaySize;
    info.codecId = *codecId;
    info.codecType = getVideoCodecID(format).value_or(CodecType::Unknown);
    info.pixelFormat = MfAttr::mfSubtypeToPixelFormat(*outputSubtype).value_or(PixelFormat::None);
    info.inputSubtype = *inputSubtype;
    info.outputSubtype = *outputSubtype;
    info.frameRate = *frameRate;
    // `isH264` reads `codecType`, so this has to come after that is set. H.264 gets its own
    // converter whatever the vendor ranking says.
    info.converterKind = info.isH264() ? ConverterKind::H264 : rankDecoderVendor(format, kMediaFoundationInfo);
    info.avcC = IPtr(getVideoAvcCAtom(format));
    info.esds = IPtr(getVideoEsdsAtom(format));
    info.hardwareDisabled = MfAttr::getDisableHWAcceleration(output);
    // The usual JPEG colours stand in only where the container states none; a transform's type may
    // still replace them later.
    if (!info.colorsStated && info.codecType == CodecType::MotionJpeg)
        info.colorCodes = jpegColorCodes();
    return info;
}

} // namespace Tollerwyn::Video
