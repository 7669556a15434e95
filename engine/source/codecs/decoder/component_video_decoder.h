#pragma once

#include "engine/source/codecs/decoder/decoder_components.h"
#include "engine/source/frameworks/component_chain.h"

namespace Tollerwyn::Video {

/// A video decoder that is a chain of components: sample input, processing, codec and frame output. A module derives
/// from it and calls assemble() once. One thread drives it at a time; it takes no lock.
class ComponentVideoDecoder : public Implements<IVideoDecoder> {
public:
    IMediaAttributes* getMediaInfo() final { return retained(mediaInfo_); }
    DecoderStatus control(DecoderControl code) final;
    ISampleInput* getSampleInput() final;
    IDecoderState* getDecoderState() final;
    IFrameOutput* getFrameOutput() final;

protected:
    /// `forwarded` are the control codes that reach the components.
    explicit ComponentVideoDecoder(std::vector<DecoderControl> forwarded) : forwarded_(std::move(forwarded)) {}

    DecoderItem& item() { return item_; }

    /// False if an argument is null. A codec that answers IFrameOutput holds its own frames, and ends the chain.
    bool assemble(IPtr<IMediaAttributes> mediaInfo, IPtr<IComponentObject> processing, IPtr<IComponentObject> codec);

private:
    std::vector<DecoderControl> forwarded_;
    IPtr<IMediaAttributes> mediaInfo_;
    DecoderItem item_;
    ComponentChain chain_;
};

/// A decoder of that class for a framework to answer: owned, or null if its `initialize` fails.
template <class Decoder>
IVideoDecoder* createVideoDecoder(IUnknown* context, IMediaAttributes* format, IMediaAttributes* output)
{
    return guarded<IVideoDecoder*>(nullptr, [&] {
        IPtr<Decoder> decoder = makeObject<Decoder>();
        return decoder->initialize(context, format, output) ? decoder.take() : nullptr;
    });
}

} // namespace Tollerwyn::Video
