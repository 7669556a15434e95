#pragma once

#include "engine/source/frameworks/framework.h"
#include "morvelt/implements.h"

namespace Tollerwyn::Video {

/// Decodes H.264, MPEG-4 part 2, H.263 and Motion-JPEG with the system's transforms.
class MediaFoundationVideoDecoderFramework final : public Implements<IVideoDecoderFramework, IFrameworkProbe> {
public:
    /// NotImplemented for a stream that is beyond this version of Windows or the decoder's limits.
    Result probe(IUnknown* context, int32_t* score, IMediaAttributes* input, IMediaAttributes* output) override;
    IVideoDecoder* createDecoder(IUnknown* context, IMediaAttributes* format, IMediaAttributes* output) override;
};

} // namespace Tollerwyn::Video
