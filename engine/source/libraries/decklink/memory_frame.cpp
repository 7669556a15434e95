/*
 * Allocates frames in the card's pixel formats, fills them with black and presents their memory to
 * drawing code as a plane. One table of layouts gives the row length, alignment and black of a
 * format, so the constructor and planesOf agree on how a row is built.
 */
#include "engine/source/libraries/decklink/memory_frame.h"

#include "core/source/common/memory_allocator.h"
#include "core/source/common/plane_fill.h"

#include <bit>

namespace Tollerwyn::Video {

namespace {

/// A row is a whole number of blocks.
struct FrameLayout {
    int32_t blockPixels = 1;
    int32_t blockBytes = 0;
    uint32_t alignment = 16;
    // Two 32-bit words, repeated over the whole buffer. Ten-bit YUV needs both, since luma 64 and
    // chroma 512 swap places from one word to the next.
    std::array<uint32_t, 2> black{};
};

FrameLayout layoutOf(BMDPixelFormat format)
{
    switch (format) {
    case bmdFormat8BitARGB:
        return {1, 4, 16, {0x000000FF, 0x000000FF}};
    case bmdFormat8BitBGRA:
        return {1, 4, 16, {0xFF000000, 0xFF000000}};
    case bmdFormat8BitYUV:
        return {1, 2, 16, {0x10801080, 0x10801080}};
    case bmdFormat10BitYUV:
        return {48, 128, 128, {512 | 64 << 10 | 512 << 20, 64 | 512 << 10 | 64 << 20}};
    default:
        return {};
    }
}

int32_t rowBytesFor(int32_t width, BMDPixelFormat format)
{
    const FrameLayout layout = layoutOf(format);
    // Rounds up to whole blocks: 1280 pixels of ten-bit YUV take 27 blocks of 48, so 3456 bytes.
    // The sum is 64-bit so that a large width cannot overflow it. An unknown format has 0 bytes
    // per block and ends as 0.
    const int64_t bytes = (int64_t{width} + layout.blockPixels - 1) / layout.blockPixels * layout.blockBytes;
    return bytes > 0 && bytes <= INT32_MAX ? static_cast<int32_t>(bytes) : 0;
}

} // namespace

DeckLinkMemoryFrame::DeckLinkMemoryFrame(Size size, BMDPixelFormat format)
    : size_(size), format_(format), rowBytes_(rowBytesFor(size.width, format))
{
    if (rowBytes_ == 0 || size.height <= 0)
        return;
    const FrameLayout layout = layoutOf(format);
    const auto black = std::bit_cast<std::array<uint8_t, 8>>(layout.black);
    // Rounded up to whole 8-byte patterns, so that the fill ends inside the buffer.
    const size_t patterns = (static_cast<size_t>(rowBytes_) * size.height + black.size() - 1) / black.size();
    const MemoryRoutines heap = alignedMemoryRoutines();
    buffer_ = {static_cast<uint8_t*>(heap.allocate(patterns * black.size(), layout.alignment)),
               [=](uint8_t* data) { heap.free(data, layout.alignment); }};
    if (buffer_)
        Graphics::PatternFiller(black).fillRun(buffer_.get(), patterns);
}

HRESULT DeckLinkMemoryFrame::GetBytes(void** buffer)
{
    if (!buffer)
        return E_POINTER;
    *buffer = buffer_.get();
    return S_OK;
}

Graphics::MemPlaneList planesOf(IDeckLinkVideoFrame& frame)
{
    void* data = nullptr;
    if (FAILED(frame.GetBytes(&data)) || !data)
        return {};
    const FrameLayout layout = layoutOf(frame.GetPixelFormat());
    // A block of several pixels has no whole number of bytes per pixel, so the plane gets 0 there.
    const Graphics::MemPlane plane{static_cast<uint8_t*>(data), static_cast<uint32_t>(frame.GetRowBytes()),
                                   layout.blockPixels == 1 ? static_cast<uint32_t>(layout.blockBytes) : 0,
                                   static_cast<int32_t>(frame.GetWidth()), static_cast<int32_t>(frame.GetHeight())};
    return {{plane}, 1};
}

} // namespace Tollerwyn::Video
