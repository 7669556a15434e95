/*
 * Builds a ProRes decoder from two stages, a pass-through converter and the host's codec, and
 * offers it through a framework factory. initialize settles one CodecStreamInfo from the input and
 * output attributes, and the media info, the converter target and the codec component all derive
 * from it. Both stages are given the same allocator.
 */
#include "engine/source/codecs/prores/prores_framework.h"

#include "core/source/common/media_attr.h"
#include "core/source/common/memory_block_allocator.h"
#include "engine/source/codecs/decoder/decoder_framework.h"
#include "engine/source/codecs/prores/prores_codec_component.h"
#include "engine/source/module/services/lazy_objects.h"

namespace Tollerwyn::Video {

namespace {

constexpr ComponentInfo kComponentInfo{"Tollerwyn", "Apple ProRes Decoder SDK", "1.0.1"};

class ProResVideoDecoder final : public ComponentVideoDecoder {
public:
    ProResVideoDecoder() : ComponentVideoDecoder({}) {}

    static bool accepts(CodecType type, IMediaAttributes* /*format*/) { return type == CodecType::ProRes; }

    bool initialize(IUnknown* context, IMediaAttributes* format, IMediaAttributes* output)
    {
        // Whoever asks for any particular format gets 8 bits, which the image filter can take further.
        CodecStreamInfo info{.codecType = CodecType::ProRes,
                             .pixelFormat =
                                 MediaAttr::getVideoPixelFormat(output) ? PixelFormat::Uyvy : PixelFormat::V210};
        // The codec id is the last piece to be written into info, so both reads must succeed
        // before anything below derives from it.
        if (!info.readPicture(format, output) || MediaAttr::getVideoCodecFourCC(format, info.codecId) != Result::Ok)
            return false;
        const auto allocator = makeObject<MemoryBlockAllocator>();
        allocator->ensureFramePool();
        // C++ may evaluate these three arguments in any order, so none of them can rely on another
        // having run. That is why info and the allocator are finished beforehand.
        return assemble(info.makeMediaInfo(kComponentInfo),
                        ProcessingComponent::create(context, item(), ConverterKind::PassThrough,
                                                    info.makeConverterTarget(), allocator),
                        createProResCodecComponent(context, item(), info, allocator));
    }
};

} // namespace

IPtr<IFrameworkFactory> createProResFrameworkFactory()
{
    return createFrameworkFactory({lazyObject<IVideoDecoderFramework, BuiltInDecoderFramework<ProResVideoDecoder>>()});
}

} // namespace Tollerwyn::Video
