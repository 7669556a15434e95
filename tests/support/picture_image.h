/*
 * Serves a Picture through the image interface, so that a test can hand known bytes to code that
 * takes an image. Every plane access leads to the Picture's own buffers, and the public fields
 * hold what the image answers and count its open locks.
 */
#pragma once

#include "core/source/common/pixel_format_table.h"
#include "core/source/common/video_image.h"
#include "morvelt/implements.h"
#include "tests/support/picture.h"

namespace Tollerwyn::Test {

/// A Picture as an image, whose answers a test can change.
struct PictureImage final : Implements<Video::IVideoImage> {
    explicit PictureImage(Picture content) : picture(std::move(content)) {}

    Result lock() override
    {
        // A refused lock is not counted, so balanced use ends at 0.
        locks += isLockable;
        return okIf(isLockable);
    }
    Result unlock() override { return okIf(locks-- > 0); }
    Video::Size size() override { return picture.planes()[0].size(); }
    Video::PixelFormat pixelFormat() override { return format; }
    uint32_t planeCount() override { return picture.planes().count; }
    Video::MemoryBlock readPlane(uint32_t plane) override { return writePlane(plane); }
    Video::MemoryBlock writePlane(uint32_t plane) override
    {
        // The block spans the whole plane, row padding included.
        return {picture.bytes[plane].data(), picture.bytes[plane].size()};
    }
    uint32_t rowBytes(uint32_t plane) override { return picture.planes()[plane].rowBytes; }
    Video::DisplayInfo displayInfo() override { return {aperture, aperture.size()}; }
    Video::ColorCodes colorCodes() override { return colors; }

    Picture picture;
    Video::PixelFormat format = Video::pixelFormatCodeForRow(picture.row());
    // Calls size(), which reads picture, so picture must stay declared above this and format.
    Video::Rect aperture = Video::Rect::of(size());
    Video::ColorCodes colors;
    bool isLockable = true;
    int locks = 0;
};

} // namespace Tollerwyn::Test
