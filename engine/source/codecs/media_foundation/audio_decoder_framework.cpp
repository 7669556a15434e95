/*
 * Offers the Media Foundation audio decoder to the framework: a cheap probe of the input format,
 * then the creation itself.
 */
#include "engine/source/codecs/media_foundation/audio_decoder_framework.h"

#include "engine/source/codecs/media_foundation/attribute_readers.h"
#include "engine/source/codecs/media_foundation/audio_decoder.h"

namespace Tollerwyn::Video {

Result MediaFoundationAudioDecoderFramework::probe(IUnknown*, int32_t* score, IMediaAttributes* input,
                                                   IMediaAttributes*)
{
    // Only the format's mapping is tested, so creation can still return null after a successful
    // probe. A refusal leaves the score untouched.
    if (!mfAudioSubtypeFromFormat(input))
        return Result::InvalidArgument;
    *score = ProbeScore::kMediaFoundation;
    return Result::Ok;
}

IAudioDecoder* MediaFoundationAudioDecoderFramework::createDecoder(IUnknown*, IMediaAttributes* input,
                                                                   IMediaAttributes* output)
{
    return createMediaFoundationAudioDecoder(input, output).take();
}

} // namespace Tollerwyn::Video
