/*
 * Gets the pixels of a decoded image into a texture by one of three ways. A texture that answers
 * only for mapped memory gets a plain copy, one of the same row as the image gets an upload, and
 * one of another row gets a conversion into its locked planes. The image stays locked throughout,
 * because the plane lists point into its memory.
 */
#include "sample/source/video/texture_transfer.h"

#include "core/source/common/frame_lock.h"
#include "core/source/common/pixel_format_table.h"
#include "core/source/common/plane_copy.h"
#include "graphics/transfer/parallel_transfer.h"
#include "morvelt/host_graphics.h"
#include "sample/source/video/plane_lock.h"

namespace Tollerwyn::Video {

using Graphics::MemPlane;
using Graphics::MemPlaneList;
using Graphics::PlaneAccess;

namespace {

// The temporary array of planes lives until the full expression ends, and so outlasts the call
// that reads it.
bool upload(const MemPlaneList& source, IPlaneImage& texture, Size size)
{
    const Rect area = Rect::of(size);
    return texture.uploadPlanes(toTexturePlanes(source).data(), static_cast<int32_t>(source.count), &area) ==
           Result::Ok;
}

/// For a texture that offers only its mapped memory.
bool copyThroughMap(const MemPlane& source, IPlaneImage& texture, const TextureDesc& description)
{
    uint8_t* data = nullptr;
    uint64_t byteCount = 0;
    // The sizes are compared before mapping, so a mismatch returns with nothing to unmap.
    if (source.size() != description.size() || texture.map(&data, &byteCount, 0, 0) != Result::Ok)
        return false;
    const MemPlane destination{data, description.rowBytes, pixelLayout(description.row).bytesPerElement[0],
                               description.width, description.height};
    // A null pointer or an unknown element size only makes this false, so that the unmap below
    // still runs after each successful map.
    const bool copied =
        data && source.bytesPerElement != 0 && Graphics::copyPlaneRect(source, {}, destination, {}, source.size());
    texture.unmap(0, 0);
    return copied;
}

bool convert(IVideoImage& image, const MemPlaneList& source, PixelRow sourceRow, IPlaneImage& texture, PixelRow row)
{
    const ColorMatrix matrix = colorMatrixForImage(image);
    // An 8-bit RGB texture is written as full-range BT.709 whatever the image's matrix; any other
    // row keeps the matrix of the image.
    const TransferFunction transfer =
        ParallelTransfer::select({sourceRow, matrix, row, isEightBitRgbRow(row) ? kBt709Limited.fullRange() : matrix});
    // No transfer exists for this pair of rows and matrices. The texture has not been locked yet.
    if (!transfer)
        return false;
    const PlaneLock destination(texture, PlaneAccess::Write);
    return destination && transfer(source, destination.planes()) == ResultCode::Ok;
}

} // namespace

TextureColorCode textureColorCodeFor(ColorCodes codes)
{
    TextureColorCode code{.limitedRange = !codes.isFullRange()};
    // Both codes stand for the same coefficients. A matrix or transfer not named here leaves the
    // default of TextureColorCode.
    if (codes.matrix == ColorMatrixCode::Bt470Bg || codes.matrix == ColorMatrixCode::Bt601)
        code.matrix = TextureColorCode::Matrix::Bt601;
    else if (codes.matrix == ColorMatrixCode::Bt2020)
        code.matrix = TextureColorCode::Matrix::Bt2020;
    if (codes.transfer == ColorTransfer::PerceptualQuantizer)
        code.transfer = TextureColorCode::Transfer::PerceptualQuantizer;
    return code;
}

bool transferImageToTexture(IVideoImage& image, PixelRow sourceRow, IPlaneImage& texture,
                            const TextureDesc& description)
{
    const FrameLock lock(&image);
    if (!lock)
        return false;
    const MemPlaneList source = Graphics::makeMemPlaneList(image, PlaneAccess::Read);
    // The upper bound is the one that PlaneLock sets for textures.
    if (source.count < 1 || source.count > kMostTexturePlanes)
        return false;
    // The parameter's type does not settle this: the object is asked whether it really offers
    // planes. If not, only a single plane of the same row can be copied, as nothing converts on
    // this path.
    if (!query<IPlaneImage>(&texture))
        return source.count == 1 && sourceRow == description.row && copyThroughMap(source[0], texture, description);

    const ColorCodes codes = image.colorCodes();
    // An 8-bit RGB texture gets no colour code, as convert() has already applied the matrix where
    // one was needed. The colour description below is passed on for every row.
    if (!isEightBitRgbRow(description.row)) {
        const TextureColorCode code = textureColorCodeFor(codes);
        texture.setColourCode(&code);
    }
    if (const auto colorSpace = query<IHostColorSpace>(&texture))
        colorSpace->setColourDescription(&codes);
    // A planar 8-bit image from a SampleQueue meets a Yuy2 texture and is converted, while a Yuy2
    // image is uploaded as it is.
    return sourceRow == description.row ? upload(source, texture, image.size())
                                        : convert(image, source, sourceRow, texture, description.row);
}

IPtr<IPlaneImage> makeTextureForImage(ITextureFactory& factory, IMediaSample* frame, TextureDesc& description)
{
    const IPtr<IVideoImage> image = getSampleMemoryBuffer(frame);
    if (!image)
        return nullptr;
    const PixelRow row = pixelFormatRowForCode(image->pixelFormat());
    IPtr<IPlaneImage> texture;
    // Each step needs the one before: the description shapes the texture, and the texture must
    // exist to be written. Unlike a SampleQueue, this asks for the frame's own row, planar or not.
    const bool written = factory.describeTexture(image->size(), row, description) == Result::Ok &&
                         factory.createTexture(description, texture) == Result::Ok && texture &&
                         transferImageToTexture(*image, row, *texture, description);
    return written ? texture : nullptr;
}

bool copyFramePlanes(IUnknown* destination, IUnknown* source, Size size)
{
    const auto to = query<IPlaneImage>(destination);
    const auto from = query<IPlaneImage>(source);
    if (!to || !from)
        return false;
    PlaneLock lock(*from, PlaneAccess::Read);
    // Unlocks by hand so that a failure to unlock counts as a failure of the copy. If the upload
    // fails, the destructor unlocks instead.
    return lock && upload(lock.planes(), *to, size) && lock.unlock();
}

} // namespace Tollerwyn::Video
