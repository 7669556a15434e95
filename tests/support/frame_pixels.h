#pragma once

#include "core/source/common/media_sample.h"
#include "core/source/common/mem_plane.h"
#include "morvelt/pixel_format.h"

#include <filesystem>
#include <vector>

namespace Tollerwyn::Test {

/// The shown part of a frame's planes, one after the other and without padding. Empty for a null frame.
std::vector<uint8_t> pixelsOf(Video::IMediaSample* frame);

/// The number in a frame of a NumberedClip, of 8 or 16 bits or V210; -1 for a null frame.
int frameNumberOf(Video::IMediaSample* frame);
/// The same from its first plane.
int frameNumberOf(const Graphics::MemPlane& plane, Video::PixelFormat format);

/// Every frame of a file as ffmpeg decodes it.
class ReferenceFrames {
public:
    ReferenceFrames(const std::filesystem::path& clip, const std::string& pixelFormat, size_t frameCount);

    std::vector<uint8_t> operator[](size_t index) const;

private:
    std::vector<uint8_t> bytes_;
    size_t frameBytes_;
};

} // namespace Tollerwyn::Test
