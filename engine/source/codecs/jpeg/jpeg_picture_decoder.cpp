/*
 * Checks and decodes JPEG pictures through TurboJPEG. A header check fixes the size and chroma
 * layout, the library then decodes into three planes in one reused buffer, and a conversion packs
 * those planes into the destination. The library handle is made on first use, kept between
 * successful calls and dropped after a failure, so each entry point has to be ready to make a new
 * one. The static layout test uses a handle of its own and touches no decoder state.
 */
#include "engine/source/codecs/jpeg/jpeg_picture_decoder.h"

#include "graphics/transfer/jpeg_range.h"

#include <turbojpeg.h>

namespace Tollerwyn::Video {

namespace {

/// The chroma layouts that the planes are converted from.
bool isDecodedLayout(int subsampling)
{
    return subsampling == TJSAMP_422 || subsampling == TJSAMP_420;
}

} // namespace

void JpegPictureDecoder::HandleDeleter::operator()(void* handle) const
{
    tjDestroy(handle);
}

std::optional<bool> JpegPictureDecoder::takesLayoutOf(std::span<const uint8_t> jpeg)
{
    const std::unique_ptr<void, HandleDeleter> handle(tjInitDecompress());
    Size found;
    int subsampling = -1;
    int colorSpace = -1;
    if (!handle || jpeg.empty() ||
        tjDecompressHeader3(handle.get(), jpeg.data(), static_cast<unsigned long>(jpeg.size()), &found.width,
                            &found.height, &subsampling, &colorSpace) != 0)
        return std::nullopt;
    // Bytes that end before the frame header read as tables alone, of no size.
    if (found.width == 0 || found.height == 0)
        return std::nullopt;
    return isDecodedLayout(subsampling);
}

bool JpegPictureDecoder::decode(std::span<const uint8_t> jpeg, Graphics::MemPlane destination)
{
    // The handle may be missing even after earlier pictures, since each failure drops it.
    if (!handle_)
        handle_.reset(tjInitDecompress());
    if (!handle_ || !decodeToPlanes(jpeg, destination.size())) {
        // After some errors the library stays in the middle of the broken picture, and would refuse the next.
        handle_.reset();
        return false;
    }
    // The last pixel of an odd row is half of a pair, which the decoded planes hold in full.
    const auto& [luma, cb, cr] = planes_;
    // A row of 5 pixels has a luma plane 6 wide. At 2 bytes an element that needs 12 bytes, so the
    // width grows to 6 only if the destination row has them; otherwise it stays 5 and nothing is
    // written past the row.
    if (static_cast<uint32_t>(luma.width) * destination.bytesPerElement <= destination.rowBytes)
        destination.width = luma.width;
    return Graphics::YCbCr::convertJpegPlanesTo422Packed(luma, cb, cr, rowsPerChromaRow_, destination, false);
}

bool JpegPictureDecoder::accepts(std::span<const uint8_t> jpeg, Size size)
{
    if (!handle_)
        handle_.reset(tjInitDecompress());
    if (handle_ && readHeader(jpeg, size) >= 0)
        return true;
    // A mere mismatch of size or layout drops the handle too; the next call pays for a new one.
    handle_.reset();
    return false;
}

// The caller must have made the handle. The size and layout are compared only after the library
// reports success, as they are not filled in before.
int JpegPictureDecoder::readHeader(std::span<const uint8_t> jpeg, Size size)
{
    Size found;
    int subsampling = -1;
    int colorSpace = -1;
    if (tjDecompressHeader3(handle_.get(), jpeg.data(), static_cast<unsigned long>(jpeg.size()), &found.width,
                            &found.height, &subsampling, &colorSpace) != 0 ||
        found != size || !isDecodedLayout(subsampling))
        return -1;
    return subsampling;
}

bool JpegPictureDecoder::decodeToPlanes(std::span<const uint8_t> jpeg, Size size)
{
    const auto length = static_cast<unsigned long>(jpeg.size());
    const int subsampling = readHeader(jpeg, size);
    if (subsampling < 0)
        return false;
    // In 4:2:0 one chroma row serves two luma rows. The conversion in `decode` relies on this
    // value matching the planes just laid out.
    rowsPerChromaRow_ = subsampling == TJSAMP_420 ? 2 : 1;

    const auto bytesOf = [](const Graphics::MemPlane& plane) { return size_t{plane.rowBytes} * plane.height; };
    size_t total = 0;
    for (int index = 0; Graphics::MemPlane & plane : planes_) {
        // The plane number advances only in the height call, so both calls see the same plane. A 5
        // x 5 picture in 4:2:0 gives 6 x 6 luma and two 3 x 3 chroma planes: 36 + 9 + 9 = 54
        // bytes.
        const int width = tjPlaneWidth(index, size.width, subsampling);
        plane = {nullptr, static_cast<uint32_t>(width), 1, width, tjPlaneHeight(index++, size.height, subsampling)};
        total += bytesOf(plane);
    }
    // Resizing can move the buffer, so the plane pointers are set only afterwards, one plane
    // directly behind the other.
    memory_.resize(total);
    auto& [luma, cb, cr] = planes_;
    luma.data = memory_.data();
    cb.data = luma.data + bytesOf(luma);
    cr.data = cb.data + bytesOf(cb);

    // The null strides tell the library that each row is as long as its plane is wide, which is
    // the rowBytes set above.
    uint8_t* starts[] = {luma.data, cb.data, cr.data};
    return tjDecompressToYUVPlanes(handle_.get(), jpeg.data(), length, starts, size.width, nullptr, size.height, 0) ==
           0;
}

} // namespace Tollerwyn::Video
