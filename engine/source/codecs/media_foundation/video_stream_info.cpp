#include "engine/source/codecs/media_foundation/video_stream_info.h"

#include "engine/source/codecs/media_foundation/media_type_readers.h"
#include "engine/source/codecs/media_foundation/transforms.h"

namespace Tollerwyn::Video {

using namespace MediaAttr;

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
    const IPtr<IMediaAttributes> target = makeConverterTarget();
    if (isH264() && !allStored({setVideoByteStreamFormat(target, ByteStreamFormat::StartCodes), setVideoAvcCAtom(target, avcC.get())}))
        return nullptr;
    if (isMpeg4() && setVideoEsdsAtom(target, esds.get()) != Result::Ok)
        return nullptr;
    return target;
}

bool MediaFoundationVideoStreamInfo::updateOutputFormat(IMFMediaType& type)
{
    const auto subtype = readOutputSubtype(type);
    const auto frameSize = readFrameSize(type);
    const auto aperture = readMinimumDisplayAperture(type);
    if (!subtype || !frameSize || !aperture)
        return false;
    outputSubtype = *subtype;
    codedSize = *frameSize;
    cleanAperture = *aperture;
    displaySize = readGeometricApertureSize(type).value_or(displaySize);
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

    info.codecId = *codecId;
    info.codecType = getVideoCodecID(format).value_or(CodecType::Unknown);
    info.pixelFormat = MfAttr::mfSubtypeToPixelFormat(*outputSubtype).value_or(PixelFormat::None);
    info.inputSubtype = *inputSubtype;
    info.outputSubtype = *outputSubtype;
    info.frameRate = *frameRate;
    info.converterKind = info.isH264() ? ConverterKind::H264 : rankDecoderVendor(format, kMediaFoundationInfo);
    info.avcC = IPtr(getVideoAvcCAtom(format));
    info.esds = IPtr(getVideoEsdsAtom(format));
    info.hardwareDisabled = MfAttr::getDisableHWAcceleration(output);
    return info;
}

} // namespace Tollerwyn::Video
