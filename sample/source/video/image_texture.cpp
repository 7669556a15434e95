#include "sample/source/video/image_texture.h"

#include "core/source/common/frame_lock.h"
#include "core/source/common/pixel_format_table.h"
#include "sample/source/video/plane_lock.h"
#include "sample/source/video/texture_transfer.h"

#include <algorithm>

namespace Tollerwyn::Video {

using Graphics::PlaneAccess;

IPtr<IPlaneImage> ImageTexture::create(IPtr<IVideoImage> image)
{
    return makeObject<ImageTexture>(std::move(image));
}

ImageTexture::ImageTexture(IPtr<IVideoImage> image)
{
    const FrameLock lock(image);
    if (!lock)
        return;
    const Size size = image->size();
    description_ = {size.width, size.height, image->rowBytes(0), 1, pixelFormatRowForCode(image->pixelFormat())};
    planeCount_ = static_cast<int32_t>(image->planeCount());
    image_ = image;
}

Result ImageTexture::map(uint8_t** data, uint64_t* size, uint32_t, uint32_t)
{
    if (!data || !size)
        return Result::InvalidArgument;
    TexturePlane plane;
    const Result result = lockPlanes(&plane, 1, true);
    *data = plane.data;
    *size = plane.rowBytes * static_cast<uint64_t>(plane.height);
    return result;
}

Result ImageTexture::describe(TextureDesc* description)
{
    if (!image_)
        return Result::False;
    if (!description)
        return Result::InvalidArgument;
    *description = description_;
    return Result::Ok;
}

Result ImageTexture::lockPlanes(TexturePlane* planes, int32_t count, bool write)
{
    if (locked_ || !image_)
        return Result::False;
    if (!planes || count != planeCount_)
        return Result::InvalidArgument;
    if (const Result result = image_->lock(); result != Result::Ok)
        return result;
    locked_ = true;
    const auto list = Graphics::makeMemPlaneList(*image_, write ? PlaneAccess::Write : PlaneAccess::Read);
    std::copy_n(toTexturePlanes(list).begin(), list.count, planes);
    return Result::Ok;
}

Result ImageTexture::unlockPlanes()
{
    if (!locked_)
        return Result::False;
    const Result result = image_->unlock();
    locked_ = result != Result::Ok;
    return result;
}

Result ImageTexture::getColourCode(TextureColorCode* code)
{
    if (!code)
        return Result::InvalidArgument;
    *code = textureColorCodeFor(image_ ? image_->colorCodes() : ColorCodes{});
    return Result::Ok;
}

} // namespace Tollerwyn::Video
