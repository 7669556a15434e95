/*
 * Recognises JPEG streams, gathers their settings and assembles a decoder for them. The codec type
 * and the first picture's layout are tested first, without building anything. Initialisation then
 * reads the settings from the input and output attributes, and those settings shape the media
 * info, the processing component and the JPEG codec component alike. The acceptance test looks at
 * the codec type and the settings at the codec id, so a stream can pass the first and still be
 * refused by the second.
 */
#include "engine/source/codecs/jpeg/jpeg_framework.h"

#include "core/source/common/color_matrix.h"
#include "core/source/common/media_attr.h"
#include "core/source/common/memory_block_allocator.h"
#include "core/source/common/value_objects.h"
#include "engine/source/codecs/decoder/decoder_framework.h"
#include "engine/source/codecs/jpeg/jpeg_codec_component.h"
#include "engine/source/codecs/jpeg/jpeg_picture_decoder.h"
#include "engine/source/module/services/lazy_objects.h"

namespace Tollerwyn::Video {

namespace {

constexpr ComponentInfo kComponentInfo{"Tollerwyn", "TurboJPEG SDK", "1.5.0"};

/// JPEG in an MP4 file poses as MPEG-4 video, with an object type of its own.
CodecId jpegCodecFromAttributes(IMediaAttributes* format)
{
    constexpr int32_t kJpegObjectType = 0x6C;
    // A missing codec id becomes Unknown, which the settings below refuse.
    const CodecId id = MediaAttr::getVideoCodecFourCC(format).value_or(CodecId::Unknown);
    return id == CodecId::Mp4v && MediaAttr::getVideoMp4ObjTypeId(format) == kJpegObjectType ? CodecId::Jpeg : id;
}

std::optional<CodecStreamInfo> readJpegDecoderSettings(IMediaAttributes* format, IMediaAttributes* output)
{
    CodecStreamInfo info{.codecId = jpegCodecFromAttributes(format),
                         .codecType = CodecType::MotionJpeg,
                         .pixelFormat = PixelFormat::Yuy2};
    // These ids are narrower than the MotionJpeg type: a stream marked Mjpa or Mjpb has no match
    // here and ends without settings.
    const bool isDecodable =
        info.codecId == CodecId::Dmb1 || info.codecId == CodecId::Jpeg || info.codecId == CodecId::Mjpg;
    if (!isDecodable || !info.readPicture(format, output))
        return std::nullopt;
    // Colours that the file states are kept; the JPEG defaults only fill the gap. This has to come
    // before the range is set below, or the defaults would overwrite it.
    if (!info.colorsStated)
        info.colorCodes = jpegColorCodes();
    // The file describes the JPEG data, but the frames are in video range.
    if (ColorCodes requested; MediaAttr::getImgColor(output, requested) != Result::Ok)
        info.colorCodes.range = ColorRange::Limited;
    return info;
}

class TurboJpegVideoDecoder final : public ComponentVideoDecoder {
public:
    TurboJpegVideoDecoder() : ComponentVideoDecoder({DecoderControl::Reset, DecoderControl::StartRun}) {}

    /// A stream whose first picture shows a layout that the decoder refuses is left to the other frameworks; one whose
    /// first picture cannot be read yet is taken.
    static bool accepts(CodecType type, IMediaAttributes* format)
    {
        // The Mpeg4 type also covers ordinary MPEG-4 video, so it needs the second look: Mp4v with
        // object type 0x6C passes, Mp4v with any other does not.
        const bool isJpeg = type == CodecType::MotionJpeg ||
                            (type == CodecType::Mpeg4 && jpegCodecFromAttributes(format) == CodecId::Jpeg);
        return isJpeg &&
               JpegPictureDecoder::takesLayoutOf(bytesOf(MediaAttr::getVideoDataBuffer(format))).value_or(true);
    }

    bool initialize(IUnknown* context, IMediaAttributes* format, IMediaAttributes* output)
    {
        // One constant feeds both calls below, so that the media info and the converter target
        // agree about colours.
        constexpr bool kWithColors = false;
        const std::optional<CodecStreamInfo> info = readJpegDecoderSettings(format, output);
        // The settings are tested first because the arguments dereference them. The codec
        // component can be null, for instance without a parallel executor, and is handed to the
        // assembly as it is.
        return info && assemble(info->makeMediaInfo(kComponentInfo, kWithColors),
                                ProcessingComponent::create(context, item(), ConverterKind::PassThrough,
                                                            info->makeConverterTarget(kWithColors),
                                                            makeObject<MemoryBlockAllocator>()),
                                createJpegCodecComponent(context, item(), *info));
    }
};

} // namespace

IPtr<IFrameworkFactory> createTurboJpegFrameworkFactory()
{
    return createFrameworkFactory(
        {lazyObject<IVideoDecoderFramework, BuiltInDecoderFramework<TurboJpegVideoDecoder>>()});
}

} // namespace Tollerwyn::Video
