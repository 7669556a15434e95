/*
 * Supplies a decoder with frames whose memory is pooled. The allocator checks the request, turns
 * the row into a pixel format code, takes memory from its current pool and wraps the resulting
 * image in a frame that also keeps the row, the access and the color codes. The producer locks the
 * frame to reach its planes and describes the picture through setInfo, which the display and color
 * queries read. One pool serves one row and size at a time, under a mutex, and is replaced when
 * either changes.
 */
#include "core/source/common/memory_frame.h"

#include "core/source/common/allocated_image.h"
#include "core/source/common/color_matrix.h"
#include "core/source/common/forwarding_image.h"
#include "core/source/common/mem_plane.h"
#include "core/source/common/memory_allocator.h"
#include "core/source/common/pixel_format_table.h"

#include <algorithm>
#include <bit>

namespace Tollerwyn::Video {
namespace {

// The allocator's default bound on idle bytes applies too, so large pictures keep fewer than this.
constexpr uint64_t kPooledFrames = 15;
constexpr uint32_t kLeastBlockAlignment = 64;

/// An image that its producer, a host's decoder, sees as an IVideoFrame.
class MemoryFrame final : public Extends<ForwardingImage, IVideoFrame> {
public:
    MemoryFrame(IPtr<IVideoImage> image, PixelRow row, FrameAccess access, ColorCodes allocatorCodes)
        : Extends(std::move(image)), row_(row), access_(access), allocatorCodes_(allocatorCodes)
    {}

    Result getFormat(PixelRow* row, Size* frameSize, FrameAccess* access) override
    {
        if (row)
            *row = row_;
        if (frameSize)
            *frameSize = size();
        if (access)
            *access = access_;
        return Result::Ok;
    }

    Result setInfo(const FrameInfo* info) override { return copyInfo(info, &info_); }
    Result getInfo(FrameInfo* info) override { return copyInfo(&info_, info); }

    using ForwardingImage::lock;
    Result lock(FramePlanes* planes, bool write) override
    {
        if (!planes || !allows(access_, write ? FrameAccess::Write : FrameAccess::Read))
            return Result::InvalidArgument;
        if (lock() != Result::Ok)
            return Result::Failed;
        // makeMemPlaneList describes a locked image, so the lock comes first; it stays held on
        // return, and the caller ends it with unlock().
        const auto list = makeMemPlaneList(*this, write ? Graphics::PlaneAccess::Write : Graphics::PlaneAccess::Read);
        planes->count = list.count;
        for (uint32_t i = 0; i < list.count; ++i) {
            planes->planes[i] = {list[i].data, list[i].rowBytes, static_cast<uint32_t>(list[i].width),
                                 static_cast<uint32_t>(list[i].height)};
        }
        return Result::Ok;
    }

    Result unlock() override { return ForwardingImage::unlock() == Result::Ok ? Result::Ok : Result::Failed; }

    DisplayInfo displayInfo() override { return orWholeImage(info_.cleanAperture, info_.displaySize); }

    ColorCodes colorCodes() override
    {
        if (allocatorCodes_ != ColorCodes{})
            return allocatorCodes_;
        // A producer that wrote no codes gets those of the size that the frame is shown at.
        return info_.colorCodes != ColorCodes{} ? info_.colorCodes : defaultColorCodes(displayInfo().displaySize);
    }

private:
    static Result copyInfo(const FrameInfo* from, FrameInfo* to)
    {
        if (!from || !to)
            return Result::InvalidArgument;
        *to = *from;
        return Result::Ok;
    }

    const PixelRow row_;
    const FrameAccess access_;
    const ColorCodes allocatorCodes_;
    FrameInfo info_;
};

} // namespace

Result NullFrameAllocator::checkFormat(PixelRow row, PixelRow* supportedRow, bool* flag)
{
    // allocateFrame makes the same test, so a row accepted here is not turned down there as
    // NotImplemented.
    if (pixelFormatCodeForRow(row) == PixelFormat::None)
        return Result::False;
    if (supportedRow)
        *supportedRow = row;
    if (flag)
        *flag = false;
    return Result::Ok;
}

Result MemoryFrameAllocator::allocateFrame(PixelRow row, const Size* size, uint32_t alignment, FrameAccess access,
                                           IVideoFrame** frame)
{
    // These refusals leave *frame untouched; after them it is null until a frame has been made.
    if (!frame || !size || size->isEmpty() || access == FrameAccess::None)
        return Result::InvalidArgument;
    *frame = nullptr;
    FrameRequest request({.pixelFormat = pixelFormatCodeForRow(row), .codedSize = *size, .alignment = alignment});
    if (request.pixelFormat() == PixelFormat::None)
        return Result::NotImplemented;

    return guarded(Result::Failed, [&] {
        // The temporary pointer from poolFor keeps the pool alive during this call, even if
        // another thread replaces it meanwhile.
        auto image = allocateFrameForImage(&request, poolFor(row, *size, alignment).get());
        if (!image)
            return Result::Failed;
        *frame = makeObject<MemoryFrame>(std::move(image), row, access, colorCodes_).take();
        return Result::Ok;
    });
}

IPtr<IMemoryAllocator> MemoryFrameAllocator::poolFor(PixelRow row, Size size, uint32_t alignment)
{
    std::lock_guard lock(mutex_);
    // A weaker alignment reuses the pool: after a request for 256, one for 64 keeps it and one for
    // 512 replaces it. A new pool is aligned to at least 64, so 16 becomes 64, and 100 is cut to
    // 64.
    if (!pool_ || row != poolRow_ || size != poolSize_ || alignment > poolAlignment_) {
        // An alignment that is no power of two is refused later, and must not spoil the pool for other requests.
        pool_ = createMemoryAllocator(kPooledFrames, {std::bit_floor(std::max(alignment, kLeastBlockAlignment))});
        poolRow_ = row;
        poolSize_ = size;
        poolAlignment_ = alignment;
    }
    return pool_;
}

} // namespace Tollerwyn::Video
