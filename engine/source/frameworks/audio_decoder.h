#pragma once

#include "core/source/common/lockable_buffer.h"
#include "morvelt/media_attributes.h"

namespace Tollerwyn::Video {

/// How an operation of an audio decoder went.
enum class AudioDecoderStatus : uint32_t {
    Ok = 0,
    NeedsInput = 1,
    InputRefused = 2,
    Failed = 3,
    BadBlock = 5,
    UnknownControl = 6,
    /// No decoded block is waiting.
    NoBlock = 7,
};

/// Reset and Flush drop what is not decoded yet; after the other two, the next fetch brings it out.
enum class AudioDecoderControl : uint32_t { Reset = 0, Drain = 1, Flush = 2, EndOfStream = 3 };

/// Takes compressed blocks, with one packet in each plane.
struct IAudioBlockInput : IUnknown {
    static constexpr InterfaceId<IAudioBlockInput> iid{"310949A2-3C52-ED4E-9998-6BB525DAB536"};

    virtual AudioDecoderStatus putBlock(IBufferImage* block) = 0;
};

/// Gives out decoded blocks.
struct IAudioBlockOutput : IUnknown {
    static constexpr InterfaceId<IAudioBlockOutput> iid{"E42E4942-62BD-054F-8560-E30E2A7E6243"};

    /// Owned, or null.
    virtual IBufferImage* nextBlock(AudioDecoderStatus* status) = 0;
};

/// What an audio-decoder framework makes. Every pointer that an operation answers is owned, or null.
struct IAudioDecoder : IUnknown {
    static constexpr InterfaceId<IAudioDecoder> iid{"BFACF5BA-AC7C-9648-9781-9FC3B4D8123A"};

    /// The format of the decoded blocks.
    virtual IMediaAttributes* getMediaInfo() = 0;
    virtual AudioDecoderStatus control(AudioDecoderControl code) = 0;
    virtual IAudioBlockInput* getBlockInput() = 0;
    virtual IAudioBlockOutput* getBlockOutput() = 0;
};

} // namespace Tollerwyn::Video
