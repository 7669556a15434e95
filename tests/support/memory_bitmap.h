/*
 * Keeps a bitmap's pixels in one zero-filled block, four bytes each, with no padding between rows.
 * One object serves as bitmap, pixel access and change sink, so whatever is written through
 * getRow() can be read in `bytes`.
 */
#pragma once

#include "morvelt/implements.h"
#include "morvelt/thumbnail_cache.h"

#include <vector>

namespace Tollerwyn::Test {

/// A host's thumbnail bitmap of any layout.
struct MemoryBitmap final : Implements<Video::IThumbnailBitmap, Video::IBitmapPixelAccess, Video::IBitmapChangeSink> {
    // `bytes` is sized from `size`, so `size` must stay declared before it.
    MemoryBitmap(Video::Size bitmapSize, Video::BitmapLayout bitmapLayout)
        : size(bitmapSize), layout(bitmapLayout), bytes(size_t{4} * size.width * size.height)
    {}

    void getSize(Video::SizeF* out) override
    {
        *out = {static_cast<double>(size.width), static_cast<double>(size.height)};
    }
    Video::IBitmapPixelAccess* accessPixels(Video::BitmapAccessMode) override { return retained(this); }
    Video::BitmapLayout getLayout() override { return layout; }
    // In a bitmap 3 pixels wide, row 1 starts at byte 12. A row outside the bitmap makes at()
    // throw.
    uint8_t* getRow(int32_t y) override { return &bytes.at(size_t{4} * size.width * y); }
    void setChanged(bool changed) override { isChanged = changed; }

    const Video::Size size;
    const Video::BitmapLayout layout;
    std::vector<uint8_t> bytes;
    bool isChanged = false;
};

} // namespace Tollerwyn::Test
