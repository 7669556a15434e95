#pragma once

#include "engine/source/frameworks/framework.h"
#include "morvelt/implements.h"

namespace Tollerwyn::Video {

/// Decodes sound with the system's transforms. It accepts AAC and PCM; whether there is a transform shows only when
/// the decoder is made.
class MediaFoundationAudioDecoderFramework final : public Implements<IAudioDecoderFramework, IFrameworkProbe> {
public:
    Result probe(IUnknown* context, int32_t* score, IMediaAttributes* input, IMediaAttributes* output) override;
    IAudioDecoder* createDecoder(IUnknown* context, IMediaAttributes* input, IMediaAttributes* output) override;
};

} // namespace Tollerwyn::Video
