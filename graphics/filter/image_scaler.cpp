/*
 * Scales pictures without changing their pixel format. A table maps each format to the layout of
 * its planes; the registry looks a format up there and makes a scaler with that layout. The scaler
 * builds its resampler in setup(), which must succeed before process() can, and teardown() drops
 * it so that setup() may follow with other sizes.
 */
#include "graphics/filter/image_scaler.h"

#include "graphics/filter/resample/image_resampler.h"
#include "morvelt/implements.h"

#include <algorithm>

namespace Tollerwyn::Video {

using namespace Graphics;
using namespace Graphics::Resample;

namespace {

constexpr uint8_t kBlack = 16;
// 16 << 8 is 4096: the 8-bit black level, moved to the top byte of a 16-bit word.
constexpr PlaneLevels kTopBits{.offset = kBlack << 8, .shift = 0};
// Ten-bit samples sit in the low bits, and a shift by 6 brings them to the top. Black at 64
// becomes 64 << 6 = 4096, the same offset as above.
constexpr PlaneLevels kLowTenBits{.offset = kBlack << 8, .shift = 6};

// The pixel-format table has no rows for these, so no frame of the module's own is laid out so.
constexpr PixelFormat kPlanar420P10{31};
constexpr PixelFormat kPlanar444P10{33};

struct ScalerRow {
    PixelFormat format;
    ResampleLayout layout;
};

// A format without a row cannot be scaled. The four RGB orders share one layout, because their
// channels are filtered alike.
constexpr ScalerRow kScalerTable[] = {
    {PixelFormat::Nv12, ResampleLayout::biplanar({2, 2}, kBlack)},
    {PixelFormat::Yuy2, ResampleLayout::packed422(PackedOrder::LumaFirst, kBlack)},
    {PixelFormat::Uyvy, ResampleLayout::packed422(PackedOrder::CbFirst, kBlack)},
    {PixelFormat::Planar420, ResampleLayout::planar({2, 2}, kBlack)},
    {PixelFormat::Planar422, ResampleLayout::planar({2, 1}, kBlack)},
    {PixelFormat::Planar411, ResampleLayout::planar({4, 1}, kBlack)},
    {PixelFormat::Bgra, ResampleLayout::rgba()},
    {PixelFormat::Rgba, ResampleLayout::rgba()},
    {PixelFormat::Argb, ResampleLayout::rgba()},
    {PixelFormat::Abgr, ResampleLayout::rgba()},
    {kPlanar420P10, ResampleLayout::planar16({2, 2}, kLowTenBits)},
    {PixelFormat::Planar422P10, ResampleLayout::planar16({2, 1}, kLowTenBits)},
    {kPlanar444P10, ResampleLayout::planar16({1, 1}, kLowTenBits)},
    {PixelFormat::P010, ResampleLayout::biplanar16({2, 2}, kTopBits)},
    {PixelFormat::P210, ResampleLayout::biplanar16({2, 1}, kTopBits)},
    {PixelFormat::P016, ResampleLayout::biplanar16({2, 2}, kTopBits)},
    {PixelFormat::P216, ResampleLayout::biplanar16({2, 1}, kTopBits)},
};

const ResampleLayout* findLayout(PixelFormat format)
{
    const ScalerRow* row = std::ranges::find(kScalerTable, format, &ScalerRow::format);
    return row != std::end(kScalerTable) ? &row->layout : nullptr;
}

class ImageScaler final : public Implements<IImageScaler> {
public:
    explicit ImageScaler(const ResampleLayout& layout) : layout_(layout) {}

    bool setup(Size source, Size destination) override
    {
        // A second setup() without a teardown() is refused, and leaves the first resampler as it
        // was.
        if (resampler_ || splitsChroma(source) || splitsChroma(destination))
            return false;
        // The resampler takes the destination first, unlike setup(). Both are of type Size, so a
        // swap would still compile.
        resampler_ = ImageResampler::create(destination, source, layout_, FilterSet::Lanczos3);
        return resampler_.has_value();
    }

    bool teardown() override
    {
        resampler_.reset();
        return true;
    }

    bool process(const MemPlaneList& source, const MemPlaneList& destination) override
    {
        return resampler_ && resampler_->process(destination, source) == YCbCr::ResultCode::Ok;
    }

private:
    bool splitsChroma(Size size) const
    {
        // With 2 by 2 subsampling, 641 by 480 is refused: 641 % 2 is 1, and the last column would
        // need half a chroma sample.
        return size.width % layout_.subsampling.x != 0 || size.height % layout_.subsampling.y != 0;
    }

    ResampleLayout layout_;
    // Empty before a successful setup() and after teardown(); process() answers false then.
    std::optional<ImageResampler> resampler_;
};

class ScalerRegistry final : public Implements<IScalerRegistry> {
public:
    IImageScaler* createScaler(PixelFormat source, PixelFormat target) override
    {
        // canScale() has already found the row, so findLayout() cannot be null here.
        return canScale(source, target) ? makeObject<ImageScaler>(*findLayout(source)).take() : nullptr;
    }

    bool canScale(PixelFormat source, PixelFormat target) override
    {
        return source == target && hasScalerForFormat(source);
    }
};

} // namespace

IPtr<IScalerRegistry> createScalerRegistry()
{
    return makeObject<ScalerRegistry>();
}

bool hasScalerForFormat(PixelFormat format)
{
    return findLayout(format) != nullptr;
}

} // namespace Tollerwyn::Video
