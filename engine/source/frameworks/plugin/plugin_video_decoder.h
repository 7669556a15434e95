#pragma once

#include "engine/source/frameworks/single_frame_decoder.h"
#include "morvelt/decoder_plugin.h"

namespace Tollerwyn::Video {

/// Presents the decoding handle of a host's plug-in as one of the module's decoders.
class PluginVideoDecoder final : public SingleFrameDecoder {
public:
    /// The host need not hold the format and the allocator that it was opened with: they outlive the handle.
    PluginVideoDecoder(IPtr<IVideoDecoderHandle> handle, IPtr<IVideoFormat> format, IPtr<IFrameAllocator> allocator,
                       IPtr<IMediaAttributes> mediaInfo);

    DecoderStatus control(DecoderControl code) override;
    DecoderStatus processSample(IMediaSample* sample) override;
    IMediaSample* fetchFrame(DecoderStatus* status) override;
    bool canServe(const FrameTimeRecord&) override { return false; }
    Result lastInputTimes(FrameTimeRecord*, FrameTimeRecord*) override { return Result::NotImplemented; }

private:
    const IPtr<IVideoFormat> format_;
    const IPtr<IFrameAllocator> allocator_;
    const IPtr<IVideoDecoderHandle> handle_;
    bool framesAreWanted_ = false;
};

} // namespace Tollerwyn::Video
