#include "engine/source/codecs/decoder/component_video_decoder.h"

#include <algorithm>

namespace Tollerwyn::Video {

namespace {

constexpr uint32_t kSampleInput = 1;
constexpr uint32_t kFrameOutput = 2;
constexpr uint32_t kProcessing = 4;
constexpr uint32_t kCodec = 8;

} // namespace

bool ComponentVideoDecoder::assemble(IPtr<IMediaAttributes> mediaInfo, IPtr<IComponentObject> processing,
                                     IPtr<IComponentObject> codec)
{
    std::vector stages{ComponentDescriptor::source(makeObject<SampleInputComponent>(item_), kSampleInput),
                       ComponentDescriptor::stage(std::move(processing), kProcessing)};
    if (query<IFrameOutput>(codec)) {
        stages.push_back(ComponentDescriptor::sink(std::move(codec), kCodec | kFrameOutput));
    } else {
        stages.push_back(ComponentDescriptor::stage(std::move(codec), kCodec));
        stages.push_back(ComponentDescriptor::sink(makeObject<FrameOutputComponent>(item_), kFrameOutput));
    }
    mediaInfo_ = std::move(mediaInfo);
    return mediaInfo_ && chain_.addComponents(stages);
}

DecoderStatus ComponentVideoDecoder::control(DecoderControl code)
{
    if (std::ranges::find(forwarded_, code) == forwarded_.end())
        return DecoderStatus::Unsupported;
    chain_.controlComponents(code);
    // This is how these decoders acknowledge a code, whatever the components answered.
    return DecoderStatus::NotProduced;
}

ISampleInput* ComponentVideoDecoder::getSampleInput()
{
    return query<ISampleInput>(chain_.findComponent(kSampleInput)).take();
}

IDecoderState* ComponentVideoDecoder::getDecoderState()
{
    return query<IDecoderState>(chain_.findComponent(kCodec)).take();
}

IFrameOutput* ComponentVideoDecoder::getFrameOutput()
{
    return query<IFrameOutput>(chain_.findComponent(kFrameOutput)).take();
}

} // namespace Tollerwyn::Video
