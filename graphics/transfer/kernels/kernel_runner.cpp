/*
 * Runs a row kernel over whole planes without letting it leave them. The lanes are first clipped
 * to the part that they have in common and checked for memory; then a build is chosen for the
 * width, since builds differ in block size and accepted widths. In each row the kernel works
 * directly on the planes for as many whole blocks as all lanes can fill. The rest goes through
 * blocks on the stack, where missing input is made up and surplus output dropped.
 */
#include "graphics/transfer/kernels/kernel_runner.h"

#include <algorithm>
#include <cstring>

namespace Tollerwyn::Graphics::YCbCr {

namespace {

/// What one run covers.
struct Extent {
    int64_t width = INT32_MAX;
    int64_t height = INT32_MAX;
    // The width of the shortest lane, stretching ones included: up to here a kernel may read the
    // planes directly.
    int64_t unstretchedWidth = INT32_MAX;

    void clipTo(const Lanes& lanes)
    {
        for (const Lane& lane : lanes) {
            if (lane.unitBytes == 0)
                continue;
            unstretchedWidth = std::min(unstretchedWidth, lane.width);
            if (!lane.stretches) {
                // A lane that ends short may lack its last unit, so the picture can be up to
                // unitPixels - 1 wider than the lane.
                width = std::min(width, lane.width + (lane.endsShort ? lane.unitPixels - 1 : 0));
                height = std::min(height, int64_t{lane.height} * lane.rowDivisor);
            }
        }
    }
};

// Rounds up, because a unit that is partly used must still be there: 7 pixels in units of 6 take 2
// units.
int64_t unitsFor(const Lane& lane, int64_t pixels)
{
    return (pixels + lane.unitPixels - 1) / lane.unitPixels;
}

bool haveMemoryFor(const Lanes& lanes, int64_t width)
{
    return std::ranges::all_of(lanes, [width](const Lane& lane) {
        // A used lane without any units passes only if it may end short; a stretching one needs at
        // least one unit to repeat.
        const bool hasUnits = lane.width > 0 ? lane.data != nullptr : lane.endsShort;
        return lane.unitBytes == 0 || (hasUnits && lane.height > 0 &&
                                       unitsFor(lane, std::min(width, lane.width)) * lane.unitBytes <= lane.rowBytes);
    });
}

/// Null for a lane that is not in use, or has no units.
uint8_t* rowOf(const Lane& lane, int32_t y)
{
    if (lane.unitBytes == 0 || !lane.data)
        return nullptr;
    // Past its last row a lane goes on with that row: with two rows of chroma for five of luma, y
    // = 4 gives row 2, which is held at 1.
    const ptrdiff_t row = std::min(y / lane.rowDivisor, lane.height - 1);
    return lane.data + (lane.firstRow + row * lane.rowStep) * lane.rowBytes;
}

/// Copies the units for `count` pixels from `x` on to the start of a block. Where the row ends, its last unit is
/// repeated.
void stage(uint8_t* block, const Lane& lane, const uint8_t* row, int64_t x, int64_t count)
{
    // The division drops any remainder, so x must be at the start of a unit. It is a multiple of
    // the block, hence a block has to cover whole units of each lane.
    const int64_t first = x / lane.unitPixels;
    const int64_t wanted = unitsFor(lane, count);
    const int64_t stored = std::min<int64_t>(unitsFor(lane, lane.width), lane.rowBytes / lane.unitBytes);
    const int64_t present = std::clamp<int64_t>(stored - first, 0, wanted);
    if (present > 0)
        std::memcpy(block, row + first * lane.unitBytes, present * lane.unitBytes);
    for (int64_t unit = present; unit < wanted; ++unit)
        std::memcpy(block + unit * lane.unitBytes, row + (stored - 1) * lane.unitBytes, lane.unitBytes);
}

/// Converts up to one block, and stores `count` pixels of it. A last pixel that is not part of a pair pairs with
/// itself; what lies beyond the pair reads as zero.
void runStaged(const Kernel& kernel, const KernelSettings& settings, const Lanes& inputs, const Lanes& outputs,
               const KernelRows& rows, int64_t x, int64_t count)
{
    // The copies below do not check this size, so no kernel may have a block that needs more bytes
    // in one lane.
    uint8_t in[4][kMostBytesPerBlock];
    uint8_t out[4][kMostBytesPerBlock];
    KernelRows staged{};
    for (size_t i = 0; i < 4; ++i) {
        if (rows.in[i]) {
            std::memset(in[i], 0, sizeof in[i]);
            // An odd count is rounded up to complete the pair. For the last pixel of 1919, two
            // luma units are wanted, one is present, and it is stored twice.
            stage(in[i], inputs[i], rows.in[i], x, count + count % 2);
            staged.in[i] = in[i];
        }
        if (outputs[i].unitBytes != 0)
            staged.out[i] = out[i];
    }
    kernel.run(staged, kernel.blockPixels, settings);
    for (size_t i = 0; i < 4; ++i) {
        const Lane& lane = outputs[i];
        const int64_t first = x / lane.unitPixels;
        // The kernel has written a full block, but the lane may end earlier. For an output that
        // ends short this can come to 0, and the last unit is then not stored.
        const int64_t units =
            lane.unitBytes == 0 ? 0 : std::min(unitsFor(lane, count), unitsFor(lane, lane.width) - first);
        if (units > 0)
            std::memcpy(rows.out[i] + first * lane.unitBytes, out[i], units * lane.unitBytes);
    }
}

} // namespace

Lane Lane::of(const MemPlane& plane, int32_t xDivisor, int32_t yDivisor)
{
    return {plane.data,
            plane.rowBytes,
            static_cast<int32_t>(plane.bytesPerElement),
            xDivisor,
            int64_t{plane.width} * xDivisor,
            plane.height,
            yDivisor};
}

Lane Lane::chromaOf(const MemPlane& plane, int32_t xDivisor, int32_t yDivisor)
{
    Lane lane = of(plane, xDivisor, yDivisor);
    lane.stretches = true;
    return lane;
}

Lane Lane::chromaOfPacked(const MemPlane& plane)
{
    // V216 is stored in whole blocks, so a last odd pixel has chroma of its own.
    const uint32_t pairBytes = 2 * plane.bytesPerElement;
    // An odd width of 5 at 16 bits has three pairs if the row has 24 bytes for them, and otherwise
    // two. At 8 bits it has two, and the lane stretches over the last pixel.
    const bool keepsLastBlock =
        pairBytes == 8 && plane.width % 2 == 1 && int64_t{plane.width / 2 + 1} * 8 <= plane.rowBytes;
    return chromaOf({plane.data, plane.rowBytes, pairBytes, plane.width / 2 + keepsLastBlock, plane.height}, 2, 1);
}

Lane Lane::ofV210(const MemPlane& plane)
{
    const Video::PixelLayout& layout = Video::pixelLayout(Video::PixelRow::V210);
    return {plane.data, plane.rowBytes, layout.bytesPerBlock, layout.pixelsPerBlock, plane.width, plane.height};
}

Lane Lane::ofSamples(const MemPlane& plane, int32_t sampleBytes)
{
    return {plane.data,  plane.rowBytes, sampleBytes, 1, int64_t{plane.width} * plane.bytesPerElement / sampleBytes,
            plane.height};
}

// Sets firstRow and rowStep afresh, so it must come before onlyRow(), which builds on them. An odd
// last row is left out.
Lane Lane::rowOfPairs(int32_t which) const
{
    Lane lane = *this;
    lane.height /= 2;
    lane.firstRow = which;
    lane.rowStep = 2;
    return lane;
}

Lane Lane::onlyRow(int32_t y) const
{
    Lane lane = *this;
    lane.firstRow += y * rowStep;
    // For a y just past the end the height is 0, which run() accepts as nothing to do; further out
    // it is negative, and run() refuses it.
    lane.height = std::min(lane.height - y, 1);
    return lane;
}

Kernel chooseKernel(KernelName name, CpuFeatures features, int64_t width)
{
    const bool avx2 = features.has(CpuLevel::Avx2);
    const bool ssse3 = avx2 || features.has(CpuLevel::Ssse3);
    for (const auto& [allowed, set] : {std::pair{avx2, &kAvx2Kernels}, std::pair{ssse3, &kSsse3Kernels}}) {
        Kernel kernel = set->*name;
        // `kernel` is a copy, so the shared table stays as it is. If there is no narrow version
        // either, the null sends the choice on to the next build.
        if (width < kernel.leastWidth || width % kernel.widthMultiple != 0)
            kernel.run = kernel.runNarrow;
        if (allowed && kernel.run)
            return kernel;
    }
    return kPlainKernels.*name;
}

ResultCode KernelRunner::run(KernelName name, const Lanes& inputs, const Lanes& outputs) const
{
    Extent extent;
    extent.clipTo(inputs);
    extent.clipTo(outputs);
    if (extent.width < 0 || extent.height < 0)
        return ResultCode::BadParameters;
    const int64_t width = extent.width;
    // Comes before the memory check, so that an empty picture may have null planes.
    if (width == 0 || extent.height == 0)
        return ResultCode::Ok;
    if (!haveMemoryFor(inputs, width) || !haveMemoryFor(outputs, width))
        return ResultCode::BadParameters;

    const Kernel kernel = chooseKernel(name, features, width);
    const int64_t block = kernel.blockPixels;
    // With a width of 1919, chroma for 1918 and blocks of 16, the direct part is 1904 pixels, and
    // one staged block converts the last 15.
    const int64_t direct = std::min(width, extent.unstretchedWidth) / block * block;
    for (int32_t y = 0; y < extent.height; ++y) {
        KernelRows rows;
        for (size_t i = 0; i < 4; ++i) {
            rows.in[i] = rowOf(inputs[i], y);
            rows.out[i] = rowOf(outputs[i], y);
        }
        if (direct > 0)
            kernel.run(rows, direct, settings);
        for (int64_t x = direct; x < width; x += block)
            runStaged(kernel, settings, inputs, outputs, rows, x, std::min(block, width - x));
    }
    return ResultCode::Ok;
}

// Sets the matrices alone; order, alpha and the other settings are left to the caller. The plain
// build gets 32-bit copies because a factor of 1 or more does not fit into 16 bits as Q15.
void setColorMatrix(KernelSettings& settings, const Video::ColorMatrix& matrix)
{
    settings.forward = Video::makeYCbCrMatrix(matrix);
    settings.inverse = Video::makeYCbCrInverseMatrix(matrix);
    const auto q15 = [](float value) { return Video::toFixedPoint(value, 15); };
    const Video::YCbCrInverseMatrix& m = settings.inverse;
    settings.wide = {q15(matrix.lumaScale), q15(m.inverseLumaScale), q15(m.cbToB), q15(m.crToR), q15(m.cbToG),
                     q15(m.crToG)};
}

} // namespace Tollerwyn::Graphics::YCbCr
