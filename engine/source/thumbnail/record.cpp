/*
 * Defines the record of a stream's thumbnails: a header that identifies the stream and the
 * thumbnail shape, followed by blocks of equal size, one for every `step` frames and one for the
 * last frame. A build creates the header, writes it, and appends a block for each entry of
 * frames(), in that order. Reading accepts a header only if its values are in bounds and the file
 * ends exactly after the last block, and then finds a thumbnail by arithmetic alone.
 */
#include "engine/source/thumbnail/record.h"

#include "base/streamer.h"
#include "core/source/common/frame_lock.h"
#include "core/source/common/media_attr.h"
#include "core/source/common/mem_plane.h"

#include <cfloat>
#include <cmath>

namespace Tollerwyn::Video::Thumbnail {

namespace {

constexpr uint32_t kMagic = 0x50656C6B; // "Pelk"
constexpr uint32_t kTag = 0x56696443;   // "VidC"
constexpr uint32_t kVersion = 666;

/// With these bounds no position in a record exceeds 2^60.
bool isSound(const VidCHeader& header)
{
    // Applied to headers from a file as well as to new ones, before their values are used as a
    // divisor, a buffer size or a position.
    constexpr int32_t kSide = VidCHeader::kLargestSide;
    const ThumbnailShape& shape = header.thumbnail;
    return header.stream.frameCount > 0 && header.stream.frameCount <= INT32_MAX && header.step > 0 &&
           bytesPerPixel(shape.format) > 0 && shape.holdsRows() && shape.size.width <= kSide &&
           shape.size.height <= kSide && shape.rowBytes <= 4 * kSide;
}

// Rounds up, so that the last frame has a block even between steps. For 100 frames and step 30
// this is (99 + 29) / 30 + 1 = 5; for 91 frames it is 4, as frame 90 falls on a step.
int64_t blockCount(const VidCHeader& header)
{
    return (header.stream.frameCount - 1 + header.step - 1) / header.step + 1;
}

int64_t blockPosition(const VidCHeader& header, int64_t block)
{
    return header.dataOffset + block * static_cast<int64_t>(header.thumbnail.byteCount());
}

// A short read counts as a failure, which is how VidCHeader::read() detects the end of the file.
bool readAt(IByteStream& bytes, int64_t position, uint8_t* buffer, int64_t size)
{
    int64_t count = 0;
    return bytes.seek(position, SeekMode::FromStart, nullptr) == Result::Ok &&
           bytes.read(buffer, size, &count) == Result::Ok && count == size;
}

/// False if the frame does not cover the block.
bool copyIntoBlock(IMediaSample* frame, const Graphics::MemPlane& block)
{
    const IPtr<IVideoImage> image = getSampleMemoryBuffer(frame);
    const FrameLock lock(image);
    if (!lock || image->pixelFormat() != kThumbnailFormat)
        return false;
    const Graphics::MemPlane plane = Graphics::makeMemPlaneList(*image, Graphics::PlaneAccess::Read)[0];
    // Checked before any byte is copied, so a failure leaves the block as it was. A larger frame
    // is cut to its top left part.
    if (!plane.data || !Rect::of(block.size()).isInside(plane.size()))
        return false;
    for (int32_t y = 0; y < block.height; ++y)
        std::copy_n(plane.row(y), block.rowBytes, block.row(y));
    return true;
}

} // namespace

// Keeps the aspect ratio and rounds the width down to an even number: 1920 by 1080 at height 40
// gives 71.1, hence 70. Sides beyond the limit leave the size at zero.
ThumbnailSpec recordSpec(Size displaySize, uint32_t thumbnailHeight)
{
    const double width =
        displaySize.isEmpty() ? 0 : static_cast<double>(displaySize.width) / displaySize.height * thumbnailHeight;
    ThumbnailSpec spec{{}, kThumbnailFormat, kRecordStep};
    if (width <= VidCHeader::kLargestSide && thumbnailHeight <= VidCHeader::kLargestSide)
        spec.size = {static_cast<int32_t>(width) & ~1, static_cast<int32_t>(thumbnailHeight)};
    return spec;
}

std::optional<StreamIdentity> StreamIdentity::of(IMediaAttributes* info)
{
    StreamIdentity stream;
    FrameRate rate;
    if (MediaAttr::getFrameRate(info, rate) != Result::Ok ||
        MediaAttr::getMediaFrameCount(info, stream.frameCount) != Result::Ok ||
        MediaAttr::getImgDisplaySize(info, stream.displaySize) != Result::Ok)
        return std::nullopt;
    stream.frameRate = rate.rate;
    return stream;
}

// At usual rates such as 25, DBL_EPSILON is less than the gap between neighbouring doubles, so the
// rates have to be equal. They can be, since the header stores the full double.
bool StreamIdentity::matches(const StreamIdentity& other) const
{
    return frameCount == other.frameCount && displaySize == other.displaySize &&
           std::abs(frameRate - other.frameRate) <= DBL_EPSILON;
}

std::optional<VidCHeader> VidCHeader::create(const StreamIdentity& stream, const ThumbnailSpec& spec)
{
    const uint32_t rowBytes = bytesPerPixel(spec.pixelFormat) * static_cast<uint32_t>(spec.size.width);
    const VidCHeader header{stream, {spec.size, rowBytes, spec.pixelFormat}, spec.step};
    return isSound(header) ? std::optional(header) : std::nullopt;
}

std::optional<VidCHeader> VidCHeader::read(IByteStream& bytes)
{
    BinaryStreamer in(&bytes);
    VidCHeader header;
    uint32_t magic = 0, tag = 0, version = 0;
    int64_t displayWidth = 0, displayHeight = 0, format = 0;
    ThumbnailShape& shape = header.thumbnail;
    const bool isWhole = in.readInt32u(magic) && in.readInt32u(tag) && in.readInt32u(version) &&
                         in.readInt64(header.stream.frameCount) && in.readDouble(header.stream.frameRate) &&
                         in.readInt64(displayWidth) && in.readInt64(displayHeight) && in.readInt64(format) &&
                         in.readInt32u(header.step) && in.readInt32(shape.size.width) &&
                         in.readInt32(shape.size.height) && in.readInt32u(shape.rowBytes);
    header.stream.displaySize = {static_cast<int32_t>(displayWidth), static_cast<int32_t>(displayHeight)};
    shape.format = static_cast<PixelFormat>(static_cast<int32_t>(format));
    // Has to be noted before the checks below move the stream.
    header.dataOffset = in.tell();
    if (!isWhole || magic != kMagic || tag != kTag || !isSound(header))
        return std::nullopt;
    // With data at 100 and 5 blocks of 11200 bytes, `end` is 56100: byte 56099 must exist and byte
    // 56100 must not. A build that stopped early fails here, although its header is complete.
    const int64_t end = blockPosition(header, blockCount(header));
    uint8_t byte = 0;
    if (!readAt(bytes, end - 1, &byte, 1) || readAt(bytes, end, &byte, 1))
        return std::nullopt;
    return header;
}

// The order and width of the fields must stay in step with read().
bool VidCHeader::write(IByteStream& bytes) const
{
    BinaryStreamer out(&bytes);
    return out.writeInt32u(kMagic) && out.writeInt32u(kTag) && out.writeInt32u(kVersion) &&
           out.writeInt64(stream.frameCount) && out.writeDouble(stream.frameRate) &&
           out.writeInt64(stream.displaySize.width) && out.writeInt64(stream.displaySize.height) &&
           out.writeInt64(static_cast<int32_t>(thumbnail.format)) && out.writeInt32u(step) &&
           out.writeInt32(thumbnail.size.width) && out.writeInt32(thumbnail.size.height) &&
           out.writeInt32u(thumbnail.rowBytes);
}

std::vector<int64_t> VidCHeader::frames() const
{
    std::vector<int64_t> list;
    // For 100 frames and step 30 the list is 0, 30, 60, 90 and 99, the last one capped from 120.
    for (int64_t block = 0; block < blockCount(*this); ++block)
        list.push_back(std::min(block * step, stream.frameCount - 1));
    return list;
}

// Works out what a build would choose for this stream at the record's own height. Any height will
// do, but another width, format or step makes the record unfit.
bool VidCHeader::isOwnKind() const
{
    const auto own = create(stream, recordSpec(stream.displaySize, static_cast<uint32_t>(thumbnail.size.height)));
    return own && own->thumbnail == thumbnail && own->step == step;
}

std::optional<ThumbnailPixels> readThumbnailRows(IByteStream& bytes, const VidCHeader& header, int64_t frameIndex)
{
    if (frameIndex < 0)
        return std::nullopt;
    // A frame between steps gets the block before it: with step 30, frame 59 reads block 1, which
    // was made from frame 30.
    const int64_t block = frameIndex / header.step;
    if (block >= blockCount(header))
        return std::nullopt;
    ThumbnailPixels pixels{header.thumbnail, std::vector<uint8_t>(header.thumbnail.byteCount())};
    if (!readAt(bytes, blockPosition(header, block), pixels.bytes.data(), std::ssize(pixels.bytes)))
        return std::nullopt;
    return pixels;
}

bool writeThumbnailRows(IByteStream& bytes, Size size, IMediaSample* frame)
{
    constexpr size_t kAlphaByte = 3;
    const uint32_t pixelBytes = bytesPerPixel(kThumbnailFormat);
    const uint32_t rowBytes = pixelBytes * size.width;
    std::vector<uint8_t> block(size_t{rowBytes} * size.height);
    // A frame that cannot be used still fills its block, with opaque black, because leaving it out
    // would shift all later blocks. The bytes start as zero and only alpha is set: bytes 3, 7 and
    // so on for pixels of 4 bytes.
    if (!copyIntoBlock(frame, {block.data(), rowBytes, pixelBytes, size.width, size.height})) {
        for (size_t index = kAlphaByte; index < block.size(); index += pixelBytes)
            block[index] = 255;
    }
    int64_t count = 0;
    return bytes.write(block.data(), std::ssize(block), &count) == Result::Ok && count == std::ssize(block);
}

} // namespace Tollerwyn::Video::Thumbnail
