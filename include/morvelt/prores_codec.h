#pragma once

#include "morvelt/video_frame.h"

namespace Tollerwyn::Video {

/// The ProRes decoder, which the host supplies as a class of its registry. Each decoder of the module has an instance
/// of its own, and calls it from one thread at a time. The module passes 0 for every reserved argument.
struct IHostProResCodec : IUnknown {
    static constexpr InterfaceId<IHostProResCodec> iid{"AD68D2C5-58D7-0F48-A7B3-719F7C17B37B"};
    static constexpr const char* kCategory = "MorveltPrivate";
    static constexpr const char* kClassName = "AppleProResCodec";

    /// The least bytes per row of a decoded frame; negative if the codec cannot write it. The module asks for Uyvy
    /// and V210.
    virtual int32_t rowBytes(uint32_t width, PixelFormat format, uint32_t reserved) = 0;
    /// 0 when the codec is ready.
    virtual int32_t initialize(uint32_t reserved0, uint32_t reserved1) = 0;
    /// Above 0 when the whole picture was written. The frame is lent for the call.
    virtual int32_t decode(const uint8_t* source, uint32_t size, IVideoFrame* frame, uint32_t reserved0,
                           uint32_t reserved1) = 0;
    /// The last call on an instance.
    virtual void end() = 0;
};

} // namespace Tollerwyn::Video
