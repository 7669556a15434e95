#pragma once

#include "core/source/common/media_attr.h"
#include "engine/source/codecs/decoder/component_video_decoder.h"
#include "engine/source/frameworks/framework.h"

namespace Tollerwyn::Video {

/// The framework of a decoder class with `initialize` and `static bool accepts(CodecType, IMediaAttributes* format)`.
template <class Decoder>
class BuiltInDecoderFramework final : public Implements<IVideoDecoderFramework, IFrameworkProbe> {
public:
    Result probe(IUnknown*, int32_t* score, IMediaAttributes* format, IMediaAttributes*) override
    {
        const std::optional<CodecType> type = MediaAttr::getVideoCodecID(format);
        if (!type || !score)
            return Result::InvalidArgument;
        if (!Decoder::accepts(*type, format))
            return Result::False;
        *score = ProbeScore::kBuiltIn;
        return Result::Ok;
    }

    IVideoDecoder* createDecoder(IUnknown* context, IMediaAttributes* format, IMediaAttributes* output) override
    {
        return createVideoDecoder<Decoder>(context, format, output);
    }
};

} // namespace Tollerwyn::Video
