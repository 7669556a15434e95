/*
 * Reads decoded frames back for comparison, either as plain bytes or as the number drawn into a
 * numbered clip. Both ways lock the frame's image and look only at its display aperture. The
 * reference frames come from ffmpeg's raw output, cut into equal pieces.
 */
#include "tests/support/frame_pixels.h"

#include "core/source/common/frame_lock.h"
#include "core/source/common/mem_plane.h"
#include "tests/support/clips.h"
#include "tests/support/files.h"
#include "tests/support/shell.h"

namespace Tollerwyn::Test {

using namespace Video;

namespace {

Graphics::MemPlaneList shownPlanes(IVideoImage& image)
{
    return Graphics::makeMemPlaneListRect(image, image.displayInfo().aperture, Graphics::PlaneAccess::Read);
}

} // namespace

std::vector<uint8_t> pixelsOf(IMediaSample* frame)
{
    std::vector<uint8_t> pixels;
    const auto image = getSampleMemoryBuffer(frame);
    if (const FrameLock lock(image); lock) {
        const auto planes = shownPlanes(*image);
        for (uint32_t i = 0; i < planes.count; ++i) {
            // Each row is copied up to one past its last shown element, which leaves out the
            // padding between rows.
            for (int y = 0; y < planes[i].height; ++y)
                pixels.insert(pixels.end(), planes[i].row(y), planes[i].at(planes[i].width, y));
        }
    }
    return pixels;
}

int frameNumberOf(IMediaSample* frame)
{
    const auto image = getSampleMemoryBuffer(frame);
    const FrameLock lock(image);
    return lock ? frameNumberOf(shownPlanes(*image)[0], image->pixelFormat()) : -1;
}

int frameNumberOf(const Graphics::MemPlane& plane, PixelFormat format)
{
    if (format == PixelFormat::V210) {
        // The upper eight bits of the first luma sample in a block of six pixels.
        return readFrameNumber(plane.width, plane.height, [&](int x, int y) {
            // V210 packs six pixels into 16 bytes, with the first luma in bits 10 to 19. Luma 940
            // gives the bytes 0xB0 and 0x0E here, which join to 0xEB, or 235.
            const uint8_t* block = plane.row(y) + x / 6 * 16;
            return block[1] >> 4 | (block[2] & 0xF) << 4;
        });
    }
    // The cells are grey, so any colour byte of an RGB pixel will do. Of 16 bits of luma it takes the upper half.
    const size_t byte = plane.bytesPerElement > 1 && format != PixelFormat::Yuy2 ? 1 : 0;
    return readFrameNumber(plane.width, plane.height, [&](int x, int y) { return plane.at(x, y)[byte]; });
}

// The frame count must be exact and not zero: the frame size is derived from it, and a wrong one
// would shift every later frame.
ReferenceFrames::ReferenceFrames(const std::filesystem::path& clip, const std::string& pixelFormat, size_t frameCount)
    : bytes_(readFile(makeClip("reference.yuv",
                               "-i " + shellWord(clip) + " -vsync passthrough -f rawvideo -pix_fmt " + pixelFormat))),
      frameBytes_(bytes_.size() / frameCount)
{}

std::vector<uint8_t> ReferenceFrames::operator[](size_t index) const
{
    // An index at or beyond the frame count makes at() throw.
    return {&bytes_.at(index * frameBytes_), bytes_.data() + (index + 1) * frameBytes_};
}

} // namespace Tollerwyn::Test
