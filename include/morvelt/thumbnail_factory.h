#pragma once

#include "morvelt/geometry.h"
#include "morvelt/unknown.h"

// The class "Video": thumbnails of one stream, frame by frame, without a cache.

namespace Tollerwyn::Video {

/// A rectangle by its edges, of which the right and the bottom one lie outside it.
struct ThumbnailRect {
    uint32_t left = 0;
    uint32_t top = 0;
    uint32_t right = 0;
    uint32_t bottom = 0;

    /// Negative where the edges are the wrong way round.
    constexpr Size size() const { return {static_cast<int32_t>(right - left), static_cast<int32_t>(bottom - top)}; }
};
static_assert(sizeof(ThumbnailRect) == 16);

/// The host's memory for a picture.
struct PixelBuffer {
    uint8_t* data = nullptr;
    uint32_t size = 0;
};
static_assert(sizeof(PixelBuffer) == 16);

/// One decoded thumbnail.
struct IThumbnailFrame : IUnknown {
    static constexpr InterfaceId<IThumbnailFrame> iid{"37DE5EA0-B66C-45A0-BE54-8644093C9C59"};

    virtual Result reserved3() { return Result::Ok; }
    /// The record stays the frame's.
    virtual const Size* getSize() = 0;
    /// Writes the top left pixels as BGRA, from the start of the buffer: only the size of `rect` counts. `flags` must
    /// be 0. InvalidArgument if the rectangle exceeds the frame or the buffer, Failed if the pixels cannot be had.
    virtual Result copyPixels(const PixelBuffer* buffer, uint32_t rowBytes, const ThumbnailRect* rect,
                              int32_t flags) = 0;
};

/// For one thread at a time.
struct IThumbnailFactory : IUnknown {
    static constexpr InterfaceId<IThumbnailFactory> iid{"A10EC82E-6C1D-47FF-AFD2-1BD799F0D4A7"};
    static constexpr Uid secondIid{"03AD35CD-681A-4F14-BCA2-2C095B030B36"};

    /// Turns to an IVideoStreamHandle, at a size that is rounded up to even. Ok or Unexpected.
    virtual Result open(IUnknown* source, const Size* size) = 0;
    /// Owned; null if the frame cannot be decoded.
    virtual IThumbnailFrame* getFrame(int32_t frameIndex) = 0;
    /// Releases the object, but only while a stream is open: else it answers Unexpected.
    virtual Result releaseObject(IUnknown* object) = 0;
    /// An active factory decodes ahead of a forward walk. From its first activation on it decodes on a thread that
    /// gives way to playback, so its operations may block while the transport runs.
    /// Answers the new state: Ok for active, False for inactive.
    virtual Result setActive(bool active) = 0;
};

} // namespace Tollerwyn::Video
