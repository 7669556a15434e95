/*
 * Makes video images whose planes lie in a single block from an allocator. The request is first
 * read into plain fields, from which the offset, size and row length of each plane are worked out.
 * Only when the total fits 32 bits is memory asked for, and the image then takes over the block.
 * Fields and layout do not change afterwards, so the image's methods answer from them without a
 * lock.
 */
#include "core/source/common/allocated_image.h"

#include "core/source/common/cpu_features.h"
#include "core/source/common/memory_allocator.h"
#include "core/source/common/pixel_format_table.h"

#include <algorithm>
#include <optional>

namespace Tollerwyn::Video {
namespace {

/// Where the planes of an image lie in its block.
struct BlockLayout {
    struct Plane {
        uint32_t offset = 0;
        uint32_t size = 0;
        uint32_t rowBytes = 0;
    };
    std::array<Plane, 4> planes{};
    uint32_t planeCount = 0;
    uint32_t size = 0;
};

// The divisor must not be 0. For 3424 bytes in units of 128 it gives (3424 + 127) / 128 = 27.
uint64_t divideRoundingUp(uint64_t value, uint64_t divisor)
{
    return (value + divisor - 1) / divisor;
}

/// Empty if the image does not fit 32 bits.
std::optional<BlockLayout> layOut(const FrameRequest::Fields& request)
{
    // With alignment 128, a 1920x1080 image of one byte per pixel and a half-size second plane of
    // two bytes per element gets rows of 1920 bytes in both. The planes take 2073600 and 1036800
    // bytes, the second starts at 2073600 and the total is 3110400.
    const PixelLayout& format = pixelLayout(pixelFormatRowForCode(request.pixelFormat));
    BlockLayout layout{.planeCount = format.planeCount};
    for (uint32_t plane = 0; plane < layout.planeCount; ++plane) {
        const uint64_t width = request.codedSize.width / (plane == 0 ? 1 : format.xDivisor);
        const uint64_t height = request.codedSize.height / (plane == 0 ? 1 : format.yDivisor);
        // A format without bytes per element packs several pixels into a block, and a block that
        // is begun counts whole: 1280 pixels at 6 to a block of 16 bytes take 214 blocks, or 3424
        // bytes.
        const uint64_t usedBytes = format.bytesPerElement[plane] != 0
                                       ? width * format.bytesPerElement[plane]
                                       : divideRoundingUp(width, format.pixelsPerBlock) * format.bytesPerBlock;
        // The least row length of the request applies to the first plane alone.
        const uint64_t rowBytes = std::max(divideRoundingUp(usedBytes, request.alignment) * request.alignment,
                                           plane == 0 ? request.leastRowBytes : 0);
        // The row length is tested first, which keeps the product within 64 bits. Subtracting the
        // size so far, instead of adding to it, keeps the sum from wrapping.
        if (rowBytes > UINT32_MAX || rowBytes * height > UINT32_MAX - layout.size)
            return std::nullopt;
        layout.planes[plane] = {layout.size, static_cast<uint32_t>(rowBytes * height), static_cast<uint32_t>(rowBytes)};
        layout.size += layout.planes[plane].size;
    }
    return layout;
}

class AllocatedImage final : public Implements<IVideoImage> {
public:
    AllocatedImage(const FrameRequest::Fields& request, const BlockLayout& layout, AllocatedBlock block)
        : request_(request), layout_(layout), block_(std::move(block))
    {}

    /// The memory is always there, so any number of threads may read at once.
    Result lock() override { return Result::Ok; }
    Result unlock() override { return Result::Ok; }

    Size size() override { return request_.codedSize; }
    PixelFormat pixelFormat() override { return request_.pixelFormat; }
    uint32_t planeCount() override { return layout_.planeCount; }
    MemoryBlock readPlane(uint32_t plane) override { return writePlane(plane); }
    MemoryBlock writePlane(uint32_t plane) override
    {
        if (plane >= layout_.planeCount)
            return {};
        // The size is that of the plane's rows with their padding, even if the allocator gave a
        // larger block. The memory belongs to the image, so a caller must hold the image while it
        // uses the pointer.
        return {block_.data() + layout_.planes[plane].offset, layout_.planes[plane].size};
    }
    uint32_t rowBytes(uint32_t plane) override
    {
        return plane < layout_.planeCount ? layout_.planes[plane].rowBytes : 0;
    }

    DisplayInfo displayInfo() override
    {
        // A clean aperture without a size stands for the whole coded picture, and an unset display
        // size for the coded size.
        return {request_.cleanAperture.size() != Size{} ? request_.cleanAperture : Rect::of(size()),
                request_.displaySize != Size{} ? request_.displaySize : size()};
    }
    ColorCodes colorCodes() override { return request_.colorCodes; }

private:
    void* findInterface(const Uid& id) override
    {
        // IImageSource is a base of the image and is answered here; other ids go on to Implements.
        return id == IImageSource::iid ? static_cast<IImageSource*>(this) : Implements::findInterface(id);
    }

    const FrameRequest::Fields request_;
    const BlockLayout layout_;
    AllocatedBlock block_;
};

} // namespace

IPtr<IVideoImage> allocateFrameForImage(IFrameRequest* request, IMemoryAllocator* allocator)
{
    if (!request || request->codedSize().isEmpty())
        return nullptr;
    const FrameRequest::Fields fields{
        .pixelFormat = request->pixelFormat(),
        .codedSize = request->codedSize(),
        .displaySize = request->displaySize(),
        .cleanAperture = request->cleanAperture(),
        .colorCodes = request->colorCodes(),
        .alignment = request->alignment() != 0 ? request->alignment() : Graphics::getPlaneAlignment(),
        .leastRowBytes = request->leastRowBytes(),
    };
    const std::optional<BlockLayout> layout = layOut(fields);
    if (!layout)
        return nullptr;
    AllocatedBlock block(allocator, layout->size, fields.alignment);
    return block ? makeObject<AllocatedImage>(fields, *layout, std::move(block)) : nullptr;
}

} // namespace Tollerwyn::Video
