/*
 * Gives the conversion tests a known picture, zeroed memory to receive it and a conversion on a
 * chosen surface road. A test passes a StripesRequest to the render method of what conversionOn
 * returns, with the planes of a Destination, and then looks at the bytes.
 */
#pragma once

#include "core/source/common/frame_lock.h"
#include "core/source/common/memory_block_allocator.h"
#include "core/source/common/pixel_format_table.h"
#include "engine/source/output/gpu/memory_conversion.h"
#include "host/graphics/graphics_service.h"

#include <cstring>
#include <functional>

namespace Tollerwyn::Video {

/// Draws upright stripes, two pixels wide. The first is white.
struct StripesRequest final : IDrawRequest {
    void draw(IHostDrawTarget& target, SizeF size, double) override
    {
        for (uint32_t x = 0; x < size.width; x += 2) {
            const RectF stripe{double(x), 0, 2, size.height};
            // The product can run into the top byte, but the OR makes the stripe opaque all the
            // same: x = 2 gives 0x13C6EF2 and so the colour 0xFF3C6EF2.
            target.setFillColour(0xFF000000 | (x == 0 ? 0xFFFFFF : x * 0x9E3779));
            target.fillRect(&stripe, FillMode::Fill);
        }
        whileDrawing();
    }
    void finished(IPlaneImage&) override { ++finishes; }

    std::function<void()> whileDrawing = [] {};
    int finishes = 0;
};

/// A frame to render into, locked and all zero at first.
struct Destination {
    Destination(PixelRow row, Size size)
        : request({pixelFormatCodeForRow(row), size}),
          image(makeObject<Video::MemoryBlockAllocator>()->allocateImageFrame(&request)), lock(image),
          planes(Graphics::makeMemPlaneList(*image, Graphics::PlaneAccess::Write))
    {
        for (uint32_t i = 0; i < planes.count; ++i)
            std::memset(planes[i].data, 0, image->writePlane(i).size);
    }

    // The order of these members matters: the image is allocated from the request, and the lock
    // and the planes are made from the image.
    FrameRequest request;
    IPtr<IVideoImage> image;
    FrameLock lock;
    Graphics::MemPlaneList planes;
};

inline std::unique_ptr<MemoryConversion> conversionOn(Host::SurfaceRoad road, PixelRow row, Size size)
{
    const auto graphics = makeObject<Host::GraphicsService>();
    graphics->setSurfaceRoad(road);
    return MemoryConversion::create(graphics.get(), size, row, {}, kBt709Limited);
}

} // namespace Tollerwyn::Video
