#pragma once

#include "core/source/common/mem_plane.h"
#include "engine/source/libraries/decklink/driver_object.h"

#include <functional>
#include <memory>

namespace Tollerwyn::Video {

/// A picture in one of the card's pixel formats. It starts black, because it may go out without having been drawn.
class DeckLinkMemoryFrame final : public DriverObject<IDeckLinkVideoFrame> {
public:
    /// It has no buffer if the size is empty, the format unknown, or the memory not to be had.
    DeckLinkMemoryFrame(Size size, BMDPixelFormat format);

    bool hasBuffer() const { return static_cast<bool>(buffer_); }

    long GetWidth() override { return size_.width; }
    long GetHeight() override { return size_.height; }
    long GetRowBytes() override { return rowBytes_; }
    BMDPixelFormat GetPixelFormat() override { return format_; }
    BMDFrameFlags GetFlags() override { return bmdFrameFlagDefault; }
    HRESULT GetBytes(void** buffer) override;
    HRESULT GetTimecode(BMDTimecodeFormat, IDeckLinkTimecode**) override { return S_FALSE; }
    HRESULT GetAncillaryData(IDeckLinkVideoFrameAncillary**) override { return S_FALSE; }

private:
    const Size size_;
    const BMDPixelFormat format_;
    const int32_t rowBytes_;
    std::unique_ptr<uint8_t, std::function<void(uint8_t*)>> buffer_;
};

/// The frame's memory as one plane; no plane if it has none.
Graphics::MemPlaneList planesOf(IDeckLinkVideoFrame& frame);

} // namespace Tollerwyn::Video
