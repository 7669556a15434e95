/*
 * Decides whether Media Foundation can take a video stream, and builds the decoder for it. `probe`
 * looks at the Windows version, the codec and the picture size; `createDecoder` builds the class
 * whose `initialize` reads the settings, sets up the converting stage, opens the transform and
 * joins the stages. Both stages get the same sample factory, so they share its frame pool.
 */
#include "engine/source/codecs/media_foundation/video_decoder_framework.h"

#include "base/system_info.h"
#include "engine/source/codecs/decoder/component_video_decoder.h"
#include "engine/source/codecs/media_foundation/video_transform_component.h"

namespace Tollerwyn::Video {

namespace {

// A limit on the area, 9437184 pixels, and not on either side: 4096x2304 and 2304x4096 both pass,
// 4096x2305 does not.
constexpr int64_t kMostH264Pixels = 4096 * 2304;

bool isWindowsAtLeast(uint32_t major, uint32_t minor)
{
    const SystemVersion& version = SystemInfo::get().version;
    // Pairs compare the major number first, so 10.0 passes for 6.2 although its minor number is
    // smaller, while 6.1 does not.
    return std::pair(version.major, version.minor) >= std::pair(major, minor);
}

class MediaFoundationVideoDecoder final : public ComponentVideoDecoder {
public:
    MediaFoundationVideoDecoder()
        : ComponentVideoDecoder({DecoderControl::Reset, DecoderControl::Drain, DecoderControl::StartRun,
                                 DecoderControl::DiscardFrames, DecoderControl::DeliverFrames})
    {}

    bool initialize(IUnknown* context, IMediaAttributes* format, IMediaAttributes* output)
    {
        const auto stream = readVideoDecoderSettings(format, output);
        if (!stream)
            return false;
        const bool converts = stream->converterKind != ConverterKind::PassThrough;
        IPtr<IMediaAttributes> target = converts ? stream->makeSampleTarget() : nullptr;
        // A null target is a failure only where a conversion was asked for; a pass-through stream
        // goes on without one.
        if (converts && !target)
            return false;

        // Only frames are pooled: a compressed sample must get a buffer of exactly its size.
        const auto sampleFactory = makeObject<MediaFoundationSampleFactory>();
        sampleFactory->addFramePool();
        auto processing =
            ProcessingComponent::create(context, item(), stream->converterKind, std::move(target), sampleFactory);
        // No transform is opened without a processing stage, and `*transform` below is reached
        // only when it holds a value.
        auto transform = processing ? openVideoDecoderTransform(*stream) : std::nullopt;
        return transform && assemble(stream->makeMediaInfo(kMediaFoundationInfo), std::move(processing),
                                     makeObject<MediaFoundationTransformComponent>(
                                         item(), *stream, std::move(*transform), sampleFactory));
    }
};

} // namespace

Result MediaFoundationVideoDecoderFramework::probe(IUnknown*, int32_t* score, IMediaAttributes* input,
                                                   IMediaAttributes*)
{
    if (!isWindowsAtLeast(6, 0))
        return Result::NotImplemented;
    const auto subtype = mfSubtypeFromCodecType(input);
    Size size;
    if (!subtype || MediaAttr::getImgSize(input, size) != Result::Ok)
        return Result::InvalidArgument;
    if (!outputSubtypeFor(*subtype))
        return Result::False;
    // One side is widened before the multiplication, so that a huge width and height cannot
    // overflow into a small product.
    if (subtype == MFVideoFormat_H264 && int64_t{size.width} * size.height > kMostH264Pixels)
        return Result::NotImplemented;
    if (subtype == MFVideoFormat_H263 && !isWindowsAtLeast(6, 2))
        return Result::NotImplemented;
    *score = ProbeScore::kMediaFoundation;
    return Result::Ok;
}

IVideoDecoder* MediaFoundationVideoDecoderFramework::createDecoder(IUnknown* context, IMediaAttributes* format,
                                                                   IMediaAttributes* output)
{
    return createVideoDecoder<MediaFoundationVideoDecoder>(context, format, output);
}

} // namespace Tollerwyn::Video
