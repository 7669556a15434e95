/*
 * Picks the kernel that converts a picture from one memory layout to another, and wraps it in a
 * callable. Selection does the work that depends only on the two layouts: it fills a Binding with
 * both layouts and the kernel settings, and looks up a route by the pair of layout classes. A call
 * then checks plane counts and element sizes, and the route's transfer turns planes into lanes
 * through the Binding and passes them to a kernel. Two equal rows bypass the routes and are copied
 * plane by plane. The Binding is only read once it is bound, so concurrent calls do not disturb
 * each other.
 */
#include "graphics/transfer/mem_plane_transfer.h"

#include "core/source/common/plane_copy.h"
#include "core/source/common/video_image.h"
#include "graphics/transfer/kernels/kernel_runner.h"

#include <algorithm>

namespace Tollerwyn::Graphics::YCbCr {

using Video::LayoutFlag;
using Video::PixelLayout;
using Video::PixelRow;

namespace {

using Planes = const MemPlaneList&;

/// Layouts that share their kernels.
enum class LayoutClass : uint8_t {
    Other,
    Rgba,
    Packed422,
    Bi,
    Planar,
    Planar411,
    Packed10,
    Packed16,
    Bi16,
    YCbCr10A2,
    Planar16
};

// Rows of one class may still differ in subsampling or channel order; those differences travel in
// the PixelLayout divisors and the kernel settings. A row that ends up in Other matches no route,
// so it can only be copied to the same row.
LayoutClass classOf(PixelRow row)
{
    switch (row) {
    case PixelRow::Argb:
    case PixelRow::Rgba:
    case PixelRow::Abgr:
    case PixelRow::Bgra:
        return LayoutClass::Rgba;
    case PixelRow::Yuy2:
    case PixelRow::Uyvy:
        return LayoutClass::Packed422;
    case PixelRow::Nv12:
    case PixelRow::Biplanar422:
        return LayoutClass::Bi;
    case PixelRow::Planar420:
    case PixelRow::Planar422:
        return LayoutClass::Planar;
    case PixelRow::Planar411:
        return LayoutClass::Planar411;
    case PixelRow::V210:
        return LayoutClass::Packed10;
    case PixelRow::V216:
        return LayoutClass::Packed16;
    case PixelRow::P016:
    case PixelRow::P216:
        return LayoutClass::Bi16;
    case PixelRow::YCbCr10A2:
        return LayoutClass::YCbCr10A2;
    default:
        return Video::isPlanar16Row(row) ? LayoutClass::Planar16 : LayoutClass::Other;
    }
}

/// What a selected transfer keeps.
struct Binding : KernelRunner {
    PixelLayout from;
    PixelLayout to;

    // Lanes come in the order luma or packed plane first, then chroma; toBiplanar relies on that
    // order.
    Lanes inputs(Planes source) const
    {
        // V210 packs six pixels into 16 bytes, so a pixel has no byte address of its own and needs
        // a special lane.
        if (from.row == PixelRow::V210)
            return {Lane::ofV210(source[0])};
        Lanes lanes{Lane::of(source[0])};
        // A block of two pixels holds luma and chroma in the same plane, so that plane is offered
        // twice, once for each.
        if (from.pixelsPerBlock == 2)
            lanes[1] = Lane::chromaOfPacked(source[0]);
        for (size_t i = 1; i < from.planeCount; ++i)
            lanes[i] = Lane::chromaOf(source[i], from.xDivisor, from.yDivisor);
        return lanes;
    }

    /// A last column that is not part of a pair has no chroma sample of its own, but gets its luma.
    Lanes outputs(Planes destination) const
    {
        if (to.row == PixelRow::V210)
            return {Lane::ofV210(destination[0])};
        if (to.planeCount != 2)
            return {Lane::of(destination[0])};
        // With luma 5 wide and chroma 2 pairs wide, the pairs cover columns 0 to 3, and column 4
        // is the one that gets luma alone.
        Lane chroma = Lane::of(destination[1], to.xDivisor);
        chroma.endsShort = true;
        return {Lane::of(destination[0]), chroma};
    }

    /// The rows of Cb and Cr that make one row of the destination's pairs: two, or the same one twice. A last column or
    /// row that is not part of a whole group shares the chroma before it, so these do not limit the picture.
    Lanes chromaInputs(Planes source) const
    {
        // A 4:1:1 sample spans four pixels but a destination pair only two, so each sample serves
        // two pairs: 2 samples fill the 4 pairs of 8 pixels.
        const int32_t repeats = from.xDivisor == 4 ? 2 : 1;
        // From 4:2:0 into 4:2:2, one source row of chroma serves two destination rows.
        const int32_t rowDivisor = from.yDivisor > to.yDivisor ? 2 : 1;
        const Lane cb = Lane::chromaOf(source[1], repeats, rowDivisor);
        const Lane cr = Lane::chromaOf(source[2], repeats, rowDivisor);
        // From 4:2:2 into 4:2:0, destination chroma row 3 is made from source rows 6 and 7. In the
        // other cases the same row is passed twice, so the kernel gets four lanes either way.
        if (from.yDivisor < to.yDivisor)
            return {cb.rowOfPairs(0), cr.rowOfPairs(0), cb.rowOfPairs(1), cr.rowOfPairs(1)};
        return {cb, cr, cb, cr};
    }
};

using Transfer = ResultCode (*)(const Binding&, Planes source, Planes destination);

/// The first failure.
ResultCode both(ResultCode first, ResultCode second)
{
    // Both arguments are evaluated before the call, so the second step runs even if the first has
    // failed.
    return first != ResultCode::Ok ? first : second;
}

// The match must be exact: with a yDivisor of 2, luma of 1920x1080 needs chroma of 960x540, and an
// odd width fails. The products are 64-bit so that doubling cannot overflow. The last comparison
// makes Cb and Cr agree in size; with two planes it compares a plane with itself.
bool hasChromaOf422(Planes planes, const PixelLayout& layout, int32_t yDivisor)
{
    return layout.planeCount == 1 || (planes[0].width == int64_t{planes[1].width} * 2 &&
                                      planes[0].height == int64_t{planes[1].height} * yDivisor &&
                                      planes[1].size() == planes[layout.planeCount - 1].size());
}

// The kernel is a template argument so that each instance has the plain Transfer signature and
// fits in the constexpr route table. Sizes are not compared here.
template <KernelName kKernel>
ResultCode clipped(const Binding& b, Planes source, Planes destination)
{
    return b.run(kKernel, b.inputs(source), b.outputs(destination));
}

/// Only the way into 4:4:4 repeats rows of chroma.
template <KernelName kKernel>
ResultCode sameSize(const Binding& b, Planes source, Planes destination)
{
    // An xDivisor of 1 means 4:4:4. For other destinations neither side may have halved chroma
    // rows, so P216 to V216 passes and P016 to V216 answers BadParameters.
    const bool keepsChromaRows = b.to.xDivisor == 1 || (b.from.yDivisor == 1 && b.to.yDivisor == 1);
    if (!keepsChromaRows || source[0].size() != destination[0].size() ||
        !hasChromaOf422(source, b.from, b.from.yDivisor) || !hasChromaOf422(destination, b.to, 1))
        return ResultCode::BadParameters;
    return clipped<kKernel>(b, source, destination);
}

/// The luma of one row of RGBA or packed 4:2:2.
ResultCode convertLumaRow(const Binding& b, Planes source, Planes destination, int32_t y)
{
    // Works on a copy, because the shift set below must not leak into the Binding that all calls
    // share.
    KernelRunner runner = b;
    KernelName kernel = &KernelSet::rgbaToLuma;
    if (classOf(b.from.row) == LayoutClass::Packed422) {
        // The luma is the first or the second byte of each pixel.
        kernel = &KernelSet::copyPlane16To8;
        // The pixel is read as a little-endian 16-bit value. Uyvy bytes 0x80, 0x10 read as 0x1080,
        // and shifting by 8 leaves the luma 0x10; in Yuy2 the luma is already the low byte.
        runner.settings.rightShift = b.settings.sourceChromaFirst ? 8 : 0;
    }
    return runner.run(kernel, {Lane::of(source[0]).onlyRow(y)}, {Lane::of(destination[0]).onlyRow(y)});
}

/// From a single plane to two. A last row of 4:2:0 that is not part of a pair has no chroma row of its own, but gets
/// its luma.
template <KernelName kTo422, KernelName kTo420>
ResultCode toBiplanar(const Binding& b, Planes source, Planes destination)
{
    // A 4:2:2 destination has a chroma row for each luma row, so rows need no pairing.
    if (b.to.yDivisor == 1)
        return clipped<kTo422>(b, source, destination);
    const Lanes row = b.inputs(source);
    const Lanes planes = b.outputs(destination);
    // The pixels per block equal the lanes that inputs() filled: one for RGBA, two for packed
    // 4:2:2. The pair thus becomes even row, odd row, or luma and chroma of the even row followed
    // by those of the odd row.
    const size_t lanesPerRow = b.from.pixelsPerBlock;
    Lanes rowPair;
    for (size_t i = 0; i < lanesPerRow; ++i) {
        rowPair[i] = row[i].rowOfPairs(0);
        rowPair[lanesPerRow + i] = row[i].rowOfPairs(1);
    }
    const ResultCode pairs = b.run(kTo420, rowPair, {planes[0].rowOfPairs(0), planes[1], planes[0].rowOfPairs(1)});
    const int32_t rows = std::min(source[0].height, destination[0].height);
    // With 5 common rows the kernel covers rows 0 to 3, and row 4 is left for the luma pass. That
    // needs at least 2 chroma rows; with fewer, the pairs stop earlier and the last row would
    // stand alone below a gap.
    if (pairs != ResultCode::Ok || rows % 2 == 0 || destination[1].height < rows / 2)
        return pairs;
    return convertLumaRow(b, source, destination, rows - 1);
}

// Serves equal rows only. It is bound without the checks of the route closure, so it tests counts
// and element sizes itself. Planes are copied in turn, so a failure at a later plane leaves the
// earlier ones written.
ResultCode copyPlanes(const Binding& b, Planes source, Planes destination)
{
    for (uint32_t i = 0; i < std::min<uint32_t>(destination.count, b.to.planeCount); ++i) {
        // A mismatch at a plane that the source does not have counts as a missing plane, not as a
        // wrong element size.
        if (source[i].bytesPerElement != destination[i].bytesPerElement)
            return i < source.count ? ResultCode::ElementSizeMismatch : ResultCode::BadParameters;
        // Only the first plane can be packed, so only it is copied in the blocks of its layout;
        // later planes count one element as a block.
        if (!copyPlane(source[i], destination[i], i == 0 ? b.to.pixelsPerBlock : 1,
                       i == 0 ? b.to.bytesPerBlock : b.to.bytesPerElement[i]))
            return ResultCode::BadParameters;
    }
    // An empty destination never enters the loop and would otherwise pass as Ok.
    return source.count > 0 && destination.count > 0 ? ResultCode::Ok : ResultCode::BadParameters;
}

// Keeps a route in the table, so that select returns a callable with this answer and not an empty
// function.
ResultCode notImplemented(const Binding&, Planes, Planes)
{
    return ResultCode::NotImplemented;
}

/// The chroma covers the luma that is copied, and is converted first: it is what may be missing.
template <KernelName kChromaKernel>
ResultCode planarToBiplanar(const Binding& b, Planes source, Planes destination)
{
    const Video::Size size{std::min(source[0].width, destination[0].width),
                           std::min(source[0].height, destination[0].height)};
    // Negative sizes are turned away before they are divided and used as lane sizes below.
    if (size.width < 0 || size.height < 0 || source[1].size() != source[2].size())
        return ResultCode::BadParameters;
    Lane chroma = Lane::of(destination[1]);
    // The division rounds down: a common width of 5 gives 2 chroma pairs, while the luma copy
    // still covers all 5 columns.
    chroma.width = std::min<int64_t>(chroma.width, size.width / b.to.xDivisor);
    chroma.height = std::min(chroma.height, size.height / b.to.yDivisor);
    const ResultCode result = b.run(kChromaKernel, b.chromaInputs(source), {chroma});
    // If the chroma failed, the luma is not copied and the chroma's code is returned; if only the
    // copy failed, the answer is BadParameters.
    if (result != ResultCode::Ok || !copyPlaneRect(source[0], {}, destination[0], {}, size))
        return both(result, ResultCode::BadParameters);
    return result;
}

ResultCode planar16ToRgba(const Binding& b, Planes source, Planes destination)
{
    return b.from.xDivisor == 1 ? clipped<&KernelSet::ycbcr444Planar16ToRGBA>(b, source, destination)
                                : clipped<&KernelSet::ycbcr42xPlanar16ToRGBA>(b, source, destination);
}

// Handles two different rows of the class, for instance of different depth, where the shifts in
// the settings align the samples.
ResultCode copyPlanar16(const Binding& b, Planes source, Planes destination)
{
    // All three planes are checked before the first is written, so a size mismatch leaves the
    // destination untouched.
    for (size_t i = 0; i < 3; ++i) {
        if (source[i].size() != destination[i].size())
            return ResultCode::BadParameters;
    }
    ResultCode result = ResultCode::Ok;
    for (size_t i = 0; i < 3; ++i)
        result = both(result, b.run(&KernelSet::copyPlane16, {Lane::of(source[i])}, {Lane::of(destination[i])}));
    return result;
}

/// Only the way into 8 bits averages rows of chroma.
template <KernelName kLumaKernel, KernelName kChromaKernel>
ResultCode planar16ToBiplanar(const Binding& b, Planes source, Planes destination)
{
    // For 4:2:2 into 8-bit 4:2:0, 1080 source chroma rows must meet 540 in the destination. With a
    // step of 1 the chroma sizes must be equal.
    const int32_t rowStep = b.to.bitsPerComponent == 8 && b.from.yDivisor < b.to.yDivisor ? 2 : 1;
    if (source[0].size() != destination[0].size() || source[1].size() != source[2].size() ||
        Video::Size{source[1].width, source[1].height / rowStep} != destination[1].size())
        return ResultCode::BadParameters;
    // Luma and chroma are separate runs, and both happen whatever the other returns, so after a
    // failure one plane may already be written.
    return both(b.run(kLumaKernel, {Lane::of(source[0])}, {Lane::of(destination[0])}),
                b.run(kChromaKernel, b.chromaInputs(source), {Lane::of(destination[1])}));
}

/// One transfer, and what it answers for planes whose elements are not those of their layout.
struct Route {
    LayoutClass source;
    LayoutClass destination;
    Transfer transfer;
    ResultCode onWrongSource = ResultCode::BadParameters;
    // A route that names a single code uses it for both sides; Rgba to Rgba names two because its
    // sides answer differently.
    ResultCode onWrongDestination = onWrongSource;
};

using enum LayoutClass;
using K = KernelSet;
constexpr ResultCode kMismatch = ResultCode::ElementSizeMismatch;

// Each pair of classes appears once, so the order of the entries does not matter. An entry within
// one class, such as Rgba to Rgba, serves two different rows of it.
constexpr Route kRoutes[] = {
    {Rgba, Rgba, clipped<&K::copyRGBA>, ResultCode::BadParameters, kMismatch},
    {Rgba, Packed422, clipped<&K::rgbaToYCbCr422Packed>, kMismatch},
    {Rgba, Bi, toBiplanar<&K::rgbaToYCbCr422Bi, &K::rgbaToYCbCr420Bi>, kMismatch},
    {Rgba, Planar, notImplemented, ResultCode::NotImplemented},
    {Packed422, Rgba, clipped<&K::ycbcr422PackedToRGBA>, kMismatch},
    {Packed422, Packed422, clipped<&K::copyYCbCr422Packed>, kMismatch},
    {Packed422, Bi, toBiplanar<&K::copy422PackedTo422Bi, &K::copy422PackedTo420Bi>, kMismatch},
    {Bi, Rgba, clipped<&K::ycbcr42xBiToRGBA>, kMismatch},
    {Bi, Packed422, clipped<&K::copy42xBiTo422YCbCr>, kMismatch},
    {Planar, Rgba, clipped<&K::ycbcr42xPlanarToRGBA>, kMismatch},
    {Planar, Packed422, clipped<&K::copy42xPlanarTo422YCbCr>, kMismatch},
    {Planar, Bi, planarToBiplanar<&K::interleaveChroma>},
    {Planar411, Rgba, clipped<&K::ycbcr411PlanarToRGBA>, kMismatch},
    {Planar411, Packed422, clipped<&K::copy411PlanarTo422YCbCr>, kMismatch},
    {Planar411, Bi, planarToBiplanar<&K::interleaveChroma411>},
    {Packed10, Bi16, sameSize<&K::copy422Packed10To42xBiYCbCr16>},
    {Packed10, YCbCr10A2, clipped<&K::copy422Packed10To444YCbCr10A2>},
    {Packed16, Bi16, sameSize<&K::copy422Packed16To42xBiYCbCr16>},
    {Packed16, YCbCr10A2, clipped<&K::copy422Packed16To444YCbCr10A2>},
    {Bi16, Rgba, clipped<&K::ycbcr42xBi16ToRGBA>},
    {Bi16, Packed10, sameSize<&K::copy42xBi16To422Packed10>},
    {Bi16, Packed16, sameSize<&K::copy42xBi16To422Packed16>},
    {Bi16, YCbCr10A2, sameSize<&K::copy42xBi16To444YCbCr10A2>},
    {Planar16, Rgba, planar16ToRgba},
    {Planar16, Planar16, copyPlanar16},
    {Planar16, Bi16, planar16ToBiplanar<&K::copyPlane16, &K::interleaveChroma16>},
    {Planar16, Bi, planar16ToBiplanar<&K::copyPlane16To8, &K::interleaveChroma16To8>},
    {Planar16, YCbCr10A2, sameSize<&K::copyPlanar16To444YCbCr10A2>},
};

/// The bits of a sample as the kernels pass it on: the 10-bit packings are read into and written from 16.
int32_t workingBits(const PixelLayout& layout)
{
    // Samples in the low bits keep their own depth, and 8-bit samples count as 8. So low 10-bit
    // samples going to a 16-bit layout are shifted left by 6, and going to 8 bits right by 2.
    return layout.has(LayoutFlag::LowBits) || layout.bitsPerComponent == 8 ? layout.bitsPerComponent : 16;
}

Binding bind(const MemPlaneTransfer::Params& params, CpuFeatures features)
{
    Binding b{{features}, Video::pixelLayout(params.sourceRow), Video::pixelLayout(params.destinationRow)};
    KernelSettings& s = b.settings;
    const bool fromRgba = classOf(params.sourceRow) == Rgba;
    // A matrix is needed only if exactly one side is RGBA, and it is then the matrix of the other
    // side.
    if (fromRgba != (classOf(params.destinationRow) == Rgba))
        setColorMatrix(s, fromRgba ? params.destinationMatrix : params.sourceMatrix);
    s.order = Video::channelOrderForRow(fromRgba ? params.sourceRow : params.destinationRow);
    s.alpha = params.alpha;

    const ChannelOffsets from = kChannelOffsets[static_cast<size_t>(Video::channelOrderForRow(params.sourceRow))];
    const ChannelOffsets to = kChannelOffsets[static_cast<size_t>(Video::channelOrderForRow(params.destinationRow))];
    // The index is the destination byte and the value is the source byte: if red is at offset 2 in
    // the source and 0 in the destination, permutation[0] becomes 2.
    for (const auto channel : {&ChannelOffsets::r, &ChannelOffsets::g, &ChannelOffsets::b, &ChannelOffsets::a})
        s.permutation[to.*channel] = from.*channel;

    s.sourceChromaFirst = params.sourceRow != PixelRow::Yuy2;
    s.destinationChromaFirst = params.destinationRow != PixelRow::Yuy2;
    s.sourceSwapped = b.from.has(LayoutFlag::ByteSwapped);
    s.destinationSwapped = b.to.has(LayoutFlag::ByteSwapped);
    // At most one of the two shifts is above zero, since the differences have opposite signs.
    s.leftShift = std::max(workingBits(b.to) - workingBits(b.from), 0);
    s.rightShift = std::max(workingBits(b.from) - workingBits(b.to), 0);
    return b;
}

// Indexes planes up to the layout's count, so the caller must have checked the list's count first.
// An element size of 0 in the layout leaves that plane unchecked.
bool hasElementsOf(Planes planes, const PixelLayout& layout)
{
    for (uint32_t i = 0; i < layout.planeCount; ++i) {
        if (layout.elementBytes(i) != 0 && planes[i].bytesPerElement != layout.elementBytes(i))
            return false;
    }
    return true;
}

} // namespace

// The alpha is not taken from the images and stays at its default of 255.
MemPlaneTransfer::Params MemPlaneTransfer::paramsFor(Video::IVideoImage& source, Video::IVideoImage& destination)
{
    return {Video::pixelFormatRowForCode(source.pixelFormat()), Video::colorMatrixForImage(source),
            Video::pixelFormatRowForCode(destination.pixelFormat()), Video::colorMatrixForImage(destination)};
}

TransferFunction MemPlaneTransfer::select(const Params& params, CpuFeatures features)
{
    const Binding binding = bind(params, features);
    // Must come before the lookup: two Planar420 pictures, for example, have no route, since the
    // table has no Planar to Planar entry.
    if (params.sourceRow == params.destinationRow)
        return std::bind_front(copyPlanes, binding);

    const auto route = std::ranges::find_if(kRoutes, [&](const Route& candidate) {
        return candidate.source == classOf(params.sourceRow) && candidate.destination == classOf(params.destinationRow);
    });
    if (route == std::end(kRoutes))
        return {};
    // The binding is captured by value, so the callable outlives the params. The route points into
    // a constexpr table of static lifetime.
    return [binding, route](Planes source, Planes destination) {
        if (source.count < binding.from.planeCount || destination.count < binding.to.planeCount)
            return ResultCode::BadParameters;
        if (!hasElementsOf(source, binding.from))
            return route->onWrongSource;
        if (!hasElementsOf(destination, binding.to))
            return route->onWrongDestination;
        return route->transfer(binding, source, destination);
    };
}

} // namespace Tollerwyn::Graphics::YCbCr
