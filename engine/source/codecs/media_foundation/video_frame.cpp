/*
 * Shows a Media Foundation buffer as an image of up to three planes, without copying it. `lock`
 * maps the buffer through the most capable interface it has, works out where each plane lies and
 * checks that they fit; until `unlock`, the plane getters answer from that table. Outside a lock
 * the plane count is 0, so they give empty planes. The geometry and the mode are fixed at
 * construction.
 */
#include "engine/source/codecs/media_foundation/video_frame.h"

#include "core/source/common/mf_attr.h"
#include "core/source/common/pixel_format_table.h"
#include "morvelt/implements.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace Tollerwyn::Video {

using Platform::ComPtr;

namespace {

/// The memory of a locked buffer.
struct Mapping {
    uint8_t* data = nullptr;
    uint64_t pitch = 0;             ///< 0 from a buffer that does not know its rows.
    std::optional<uint64_t> length; ///< If the buffer reports one.
};

struct Plane {
    MemoryBlock bytes;
    uint32_t pitch = 0;
};

class MediaFoundationVideoFrame final : public Implements<IVideoImage> {
public:
    // An aperture that does not fit and a display width of 0 both fall back to the coded size, so
    // `size` and `displayInfo` need no checks of their own.
    MediaFoundationVideoFrame(ComPtr<IMFMediaBuffer> buffer, const FrameDescription& description, FrameLockMode mode)
        : buffer_(std::move(buffer)),
          format_(MfAttr::mfSubtypeToPixelFormat(description.subtype).value_or(PixelFormat::None)),
          codedSize_(description.codedSize), display_{description.cleanAperture.isInside(codedSize_)
                                                          ? description.cleanAperture
                                                          : Rect::of(codedSize_),
                                                      description.displaySize.width != 0 ? description.displaySize
                                                                                         : codedSize_},
          colorCodes_(description.colorCodes), mode_(mode)
    {}

    Result lock() override
    {
        // The exchange comes last, so a null buffer or an empty size leaves the flag alone. Of two
        // callers, one finds it false and goes on; the other finds it true and leaves the existing
        // lock as it is.
        if (!buffer_ || codedSize_.isEmpty() || locked_.exchange(true))
            return Result::False;
        if (const auto mapping = lockBuffer()) {
            if (layOutPlanes(*mapping))
                return Result::Ok;
            unlockBuffer();
        }
        locked_ = false;
        return Result::False;
    }

    Result unlock() override
    {
        if (!locked_)
            return Result::False;
        unlockBuffer();
        planeCount_ = 0;
        // The flag falls last, so that a new lock cannot begin while this one is still being
        // undone.
        locked_ = false;
        return Result::Ok;
    }

    Size size() override
    {
        // With a coded size of 1920x1088, an aperture of 1920x1080 at 0,0 gives 1920x1080; the
        // same aperture at 0,4 gives 1920x1084.
        const Rect& aperture = display_.aperture;
        return {aperture.x + aperture.width, aperture.y + aperture.height};
    }

    PixelFormat pixelFormat() override { return format_; }
    uint32_t planeCount() override { return planeCount_; }
    MemoryBlock readPlane(uint32_t index) override { return isForReading() ? plane(index).bytes : MemoryBlock{}; }
    MemoryBlock writePlane(uint32_t index) override { return isForReading() ? MemoryBlock{} : plane(index).bytes; }
    uint32_t rowBytes(uint32_t index) override { return plane(index).pitch; }
    DisplayInfo displayInfo() override { return display_; }
    ColorCodes colorCodes() override { return colorCodes_; }

private:
    bool isForReading() const { return mode_ == FrameLockMode::Read; }
    Plane plane(uint32_t index) const { return index < planeCount_ ? planes_[index] : Plane{}; }

    /// A two-dimensional lock spares a buffer in video memory a copy.
    std::optional<Mapping> lockBuffer()
    {
        BYTE* firstRow = nullptr;
        BYTE* start = nullptr;
        LONG pitch = 0;
        DWORD length = 0;
        if (const auto rows = buffer_.as<IMF2DBuffer2>()) {
            // The values 1, 2 and 3 of `FrameLockMode` equal the read, write and read-write lock
            // flags, hence the plain cast.
            if (FAILED(rows->Lock2DSize(static_cast<MF2DBuffer_LockFlags>(mode_), &firstRow, &pitch, &start, &length)))
                return std::nullopt;
            return Mapping{start, magnitude(pitch), length};
        }
        if (const auto rows = buffer_.as<IMF2DBuffer>()) {
            if (FAILED(rows->Lock2D(&firstRow, &pitch)))
                return std::nullopt;
            // A negative pitch means that the first row lies highest in memory. Going back over
            // the other rows finds the lowest address: with -2048 and 1080 rows, that is 2048 *
            // 1079 = 2209792 bytes. A positive pitch moves nothing. The length stays unknown here.
            return Mapping{firstRow + std::min<ptrdiff_t>(pitch, 0) * (codedSize_.height - 1), magnitude(pitch)};
        }
        if (FAILED(buffer_->Lock(&start, &length, nullptr)))
            return std::nullopt;
        return Mapping{start, 0, length};
    }

    void unlockBuffer()
    {
        // `IMF2DBuffer2` derives from `IMF2DBuffer`, so this one query ends both kinds of
        // two-dimensional lock.
        if (const auto rows = buffer_.as<IMF2DBuffer>()) {
            rows->Unlock2D();
            return;
        }
        buffer_->Unlock();
        // A buffer open for writing is declared full, because writing through the pointer does not
        // change its current length, and later readers go by that.
        if (DWORD length = 0; !isForReading() && SUCCEEDED(buffer_->GetMaxLength(&length)))
            buffer_->SetCurrentLength(length);
    }

    bool layOutPlanes(const Mapping& mapping)
    {
        const PixelLayout& layout = pixelLayout(pixelFormatRowForCode(format_));
        const uint64_t leastPitch = uint64_t{layout.elementBytes(0)} * static_cast<uint64_t>(codedSize_.width);
        const uint64_t pitch = mapping.pitch != 0 ? mapping.pitch : leastPitch;
        // With a pitch shorter than a row, rows would overlap. The upper bound keeps the casts to
        // 32 bits below exact.
        if (pitch < leastPitch || pitch > UINT32_MAX)
            return false;
        const uint64_t chromaPitch = format_ == PixelFormat::Nv12 ? pitch : pitch / 2;
        const auto height = static_cast<uint64_t>(codedSize_.height);
        uint64_t offset = 0;
        for (uint32_t i = 0; i < layout.planeCount; ++i) {
            // Example with a `yDivisor` of 2, a pitch of 1920 and 1088 rows: the first plane takes
            // 2088960 bytes. NV12 adds one plane of 1920 * 1088 / 2 = 1044480; a format with two
            // chroma planes of half the pitch adds 522240 twice. Both come to 3133440.
            const uint64_t bytes = i == 0 ? pitch * height : chromaPitch * height / layout.yDivisor;
            // Without a reported length, only the 32-bit range limits the total.
            if (offset + bytes > mapping.length.value_or(UINT32_MAX))
                return false;
            planes_[i] = {{mapping.data + offset, bytes}, static_cast<uint32_t>(i == 0 ? pitch : chromaPitch)};
            offset += bytes;
        }
        // Set only once every plane fits, so a failed layout leaves no plane to be seen.
        planeCount_ = layout.planeCount;
        return true;
    }

    static uint64_t magnitude(int64_t pitch) { return static_cast<uint64_t>(std::abs(pitch)); }

    const ComPtr<IMFMediaBuffer> buffer_;
    const PixelFormat format_;
    // Must stay declared before `display_`, whose initialiser reads it.
    const Size codedSize_;
    const DisplayInfo display_;
    const ColorCodes colorCodes_;
    const FrameLockMode mode_;
    std::atomic<bool> locked_{false};
    std::array<Plane, 3> planes_;
    uint32_t planeCount_ = 0; ///< 0 unless locked.
};

} // namespace

IPtr<IVideoImage> createMediaFoundationVideoFrame(ComPtr<IMFMediaBuffer> buffer, const FrameDescription& description,
                                                  FrameLockMode mode)
{
    return makeObject<MediaFoundationVideoFrame>(std::move(buffer), description, mode);
}

} // namespace Tollerwyn::Video
